/*
 * Prints failures and notes on stderr under one lock and, while the calling thread has a
 * MessageCapture, hands it the same text.
 */
#include "cli/Messages.h"

#include <iostream>

namespace quillon::cli {

namespace {

// One pointer per thread, so Keep needs no lock and a worker collects the messages of its own file
// alone.
thread_local MessageCapture* capture = nullptr;

void Keep(const std::string& what) {
    if (capture != nullptr) capture->Add(what);
}

}  // namespace

void MessageCapture::Add(const std::string& what) {
    if (!text_.empty()) text_ += "; ";
    text_ += what;
}

MessageCapture::MessageCapture() { capture = this; }

MessageCapture::~MessageCapture() { capture = nullptr; }

std::mutex& StderrLock() {
    static std::mutex lock;
    return lock;
}

int Fail(const std::string& file, const std::string& reason) {
    Keep(reason);
    std::lock_guard<std::mutex> lock(StderrLock());
    std::cerr << "quillon-cli: " << file << ": " << reason << "\n";
    return 1;
}

void Note(const std::string& file, const std::string& what) {
    Keep(what);
    std::lock_guard<std::mutex> lock(StderrLock());
    std::cerr << "quillon-cli: " << file << ": " << what << "\n";
}

}  // namespace quillon::cli
