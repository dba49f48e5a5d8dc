// quillon [FILE]: the desktop viewer.
#include <QApplication>
#include <QFileInfo>
#include <QStringList>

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

    // The whole command line after the program's name is one path.
    QStringList words = QApplication::arguments();
    words.removeFirst();
    const std::string path = quillon::shell::PathFromCommandLine(words.join(' ').toStdString());

    auto frame = std::make_unique<quillon::shell::MainFrame>(std::make_unique<quillon::platform::QtSettingsStore>());
    if (!frame) return 1;
    // A folder on the command line opens in the folder bar.
    const QFileInfo info(QString::fromStdString(path));
    if (!path.empty() && info.isDir()) {
        frame->folderBar()->SelectFolder(info.absoluteFilePath());
    } else if (!path.empty()) {
        frame->OpenInView(path);
    }
    frame->showMaximized();
    return QApplication::exec() == 0 ? 0 : 1;
}
