/*
 * Composes one sh command line out of quoted words, runs it with std::system and reads back the
 * two streams the shell redirected into a temporary folder. The folder lives only as long as the
 * call, so both outputs are copied into the result before it goes.
 */
#include "tests/support/CliRun.h"

#include <sys/wait.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>

#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

namespace quillon::testing {

std::string Quote(const std::string& text) {
    std::string quoted = "'";
    // A single quote cannot stand inside single quotes, so the word is closed, an escaped quote
    // added and the word reopened: it's becomes 'it'\''s'.
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

CliRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                  const std::vector<std::string>& environment) {
    TempDir io;
    // env applies the NAME=value words in front of the program to that program alone, so this
    // process's environment stays unchanged.
    std::string command = "env";
    for (const std::string& e : environment) command += " " + Quote(e);
    command += " " + Quote(program);
    for (const std::string& a : args) command += " " + Quote(a);
    command += " >" + io.File("out") + " 2>" + io.File("err");
    CliRun run;
    const auto start = std::chrono::steady_clock::now();
    const int raw = std::system(command.c_str());
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = Slurp(io.File("out"));
    run.err = Slurp(io.File("err"));
    return run;
}

std::string Slurp(const std::string& path) {
    const std::vector<uint8_t> bytes = ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

void WriteText(const std::string& path, const std::string& text) {
    WriteFileBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace quillon::testing
