// quillon [FILE]: the desktop viewer.
#include <QApplication>
#include <filesystem>
#include <string>
#include <system_error>

#include "folderbar/FolderBar.h"
#include "platform/QtSettingsStore.h"
#include "shell/MainFrame.h"
#include "shell/ViewRules.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Quillon");
    QApplication::setApplicationVersion(QUILLON_VERSION);
    QApplication::setOrganizationName("Brindlecot");
    QApplication::setDesktopFileName("quillon");

    // The whole command line after the program's name is one path, as
    // bytes. Qt has taken its own options (-style, ...) out of argv by now.
    const std::string path = quillon::shell::PathFromArguments(argc, argv);

    auto frame = std::make_unique<quillon::shell::MainFrame>(std::make_unique<quillon::platform::QtSettingsStore>());
    if (!frame) return 1;
    // A folder on the command line opens in the folder bar.
    std::error_code error;
    if (!path.empty() && std::filesystem::is_directory(path, error)) {
        frame->OpenFolder(path);
    } else if (!path.empty()) {
        frame->OpenInView(path);
    }
    frame->showMaximized();
    return QApplication::exec() == 0 ? 0 : 1;
}
