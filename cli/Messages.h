// How quillon-cli tells the user about a file: one line on stderr, naming
// the file, safe to call from the workers of a parallel run.
#pragma once

#include <mutex>
#include <string>

namespace quillon::cli {

// Reports that `file` failed for `reason`; returns 1, the failing status.
int Fail(const std::string& file, const std::string& reason);

// Something the user should know about a file that did not stop the command.
void Note(const std::string& file, const std::string& what);

// Held by the two above while they write; hold it for any other line on
// stderr (a progress line) so lines of different workers do not mix.
std::mutex& StderrLock();

// While it lives, the reasons and notes its thread gives Fail and Note are
// also kept, joined by "; ", for a record of the one file the thread works
// on (a line of a batch report). Captures do not nest.
class MessageCapture {
public:
    MessageCapture();
    ~MessageCapture();
    MessageCapture(const MessageCapture&) = delete;
    MessageCapture& operator=(const MessageCapture&) = delete;
    const std::string& text() const { return text_; }
    void Add(const std::string& what);

private:
    std::string text_;
};

}  // namespace quillon::cli
