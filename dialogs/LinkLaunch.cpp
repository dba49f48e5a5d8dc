/*
 * Following a link goes through two launchers in turn, the desktop's URL handler and then the
 * fallback browsers in list order, and stops at the first that reports success.
 */
#include "dialogs/LinkLaunch.h"

#include <QDesktopServices>
#include <QProcess>

namespace quillon::dialogs {

LinkLaunchers SystemLaunchers() {
    return {[](const QUrl& target) { return QDesktopServices::openUrl(target); },
            [](const QString& program, const QStringList& arguments) {
                return QProcess::startDetached(program, arguments);
            }};
}

const QStringList& FallbackBrowsers() {
    static const QStringList browsers = {"xdg-open", "sensible-browser", "x-www-browser", "firefox",
                                         "chromium"};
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
