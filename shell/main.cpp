// quillon [FILE|FOLDER]: the desktop viewer.
#include <QApplication>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "folderbar/FolderBar.h"
#include "platform/QtSettingsStore.h"
#include "shell/MainFrame.h"
#include "shell/Translation.h"
#include "shell/ViewRules.h"

namespace {

const char* const kViewerUsage =
    "usage: quillon [FILE|FOLDER]\n"
    "       quillon --help | --version\n"
    "\n"
    "Opens the fax FILE in the viewer, or FOLDER in the folder bar; with neither, an\n"
    "empty window. The whole command line after the program's name is one path, so a\n"
    "name with spaces needs no quotes. Qt's own options (-style, ...) are taken too.\n";

// Prints `text` on standard output; 0, or 1 when it cannot be written.
int Print(const std::string& text) {
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    return written && std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // Answered before Qt starts, so they work without a display.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) return Print("quillon " QUILLON_VERSION "\n");
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) return Print(kViewerUsage);
    QApplication app(argc, argv);
    QApplication::setApplicationName("Quillon");
    QApplication::setApplicationVersion(QUILLON_VERSION);
    QApplication::setOrganizationName("Brindlecot");
    QApplication::setDesktopFileName("quillon");
    // English is the source texts; any other language of the user's
    // locale that the viewer was translated to is shown in it.
    quillon::shell::InstallTranslations(app, QLocale::system());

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
    } else {
        frame->OpenLastFolder();
    }
    frame->ShowMaximizedOrLarge();
    return QApplication::exec() == 0 ? 0 : 1;
}
