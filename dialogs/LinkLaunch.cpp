#include "dialogs/LinkLaunch.h"

#include <QProcess>

namespace quillon::dialogs {

namespace {

// How long a program may take to say whether it brought a browser up.
constexpr int kStartMs = 3000;
constexpr int kAnswerMs = 2000;

// Starts `program` and waits a moment for its answer: a launcher such as
// xdg-open exits non-zero when it found no browser, though it started
// well. One still running after the wait is taken as the browser itself,
// or a launcher waiting on it, and is left to run past this program.
bool StartAndConfirm(const QString& program, const QStringList& arguments) {
    auto* process = new QProcess;
    process->setProgram(program);
    process->setArguments(arguments);
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start();
    if (!process->waitForStarted(kStartMs)) {
        delete process;
        return false;
    }
    if (process->waitForFinished(kAnswerMs)) {
        const bool worked = process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
        delete process;
        return worked;
    }
    // Not deleted with the window, which would end the browser.
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    return true;
}

}  // namespace

// The desktop's own handler is xdg-open, the first of the browsers tried.
// Qt's URL handler starts it detached, so it would report success even
// when xdg-open then finds no browser; it is left out for that reason.
LinkLaunchers SystemLaunchers() {
    return {[](const QUrl&) { return false; }, StartAndConfirm};
}

const QStringList& FallbackBrowsers() {
    static const QStringList browsers = {"xdg-open", "sensible-browser", "x-www-browser", "firefox", "chromium"};
    return browsers;
}

bool FollowLink(const QString& target, const LinkLaunchers& launchers) {
    // An empty target fails before either launcher is called.
    if (target.isEmpty()) return false;
    if (launchers.openUrl(QUrl(target))) return true;
    for (const QString& browser : FallbackBrowsers()) {
        // With the system launchers, success means only that the program started, not that the
        // page opened.
        if (launchers.startDetached(browser, {target})) return true;
    }
    return false;
}

}  // namespace quillon::dialogs
