// Following a link: the desktop's handler for the address, and when there
// is none a browser started directly, without a shell.
#pragma once

#include <QStringList>
#include <QUrl>
#include <functional>

namespace quillon::dialogs {

struct LinkLaunchers {
    // Hands the address to the desktop's handler.
    std::function<bool(const QUrl& target)> openUrl;
    // Starts `program`, looked up on PATH, with exactly these arguments;
    // true when it came up and did not say it failed.
    std::function<bool(const QString& program, const QStringList& arguments)> startDetached;
};

// The programs themselves, each taken as started only when it did not
// report failure (a launcher that found no browser exits non-zero).
LinkLaunchers SystemLaunchers();

// The browsers tried, in order, when the desktop has no handler.
const QStringList& FallbackBrowsers();

// true when the desktop's handler or one of the browsers took `target`.
// The address always travels as one argument of its own, so nothing in it
// can be read as a command.
bool FollowLink(const QString& target, const LinkLaunchers& launchers);

}  // namespace quillon::dialogs
