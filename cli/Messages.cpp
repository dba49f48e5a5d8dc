#include "cli/Messages.h"

#include <iostream>

namespace quillon::cli {

std::mutex& StderrLock() {
    static std::mutex lock;
    return lock;
}

int Fail(const std::string& file, const std::string& reason) {
    std::lock_guard<std::mutex> lock(StderrLock());
    std::cerr << "quillon-cli: " << file << ": " << reason << "\n";
    return 1;
}

void Note(const std::string& file, const std::string& what) {
    std::lock_guard<std::mutex> lock(StderrLock());
    std::cerr << "quillon-cli: " << file << ": " << what << "\n";
}

}  // namespace quillon::cli
