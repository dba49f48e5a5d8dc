/*
 * Spawns the program with this process's environment and blocks in waitpid until that child ends.
 */
#include "platform/RunProgram.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

extern char** environ;

namespace quillon::platform {

bool RunProgram(const std::vector<std::string>& arguments) {
    if (arguments.empty() || arguments[0].empty()) return false;
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    // posix_spawnp finds the end of the list by this null.
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    for (;;) {
        if (waitpid(child, &status, 0) == child) return true;
        // A signal can interrupt the wait; only then is it retried.
        if (errno != EINTR) return false;
    }
}

}  // namespace quillon::platform
