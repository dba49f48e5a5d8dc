// Running a program of the project as a user runs it from a shell: its
// exit status and what it wrote to stdout and stderr.
#pragma once

#include <string>
#include <vector>

namespace quillon::testing {

struct CliRun {
    int status = -1;  // the exit status; -1 when it did not exit (a signal)
    std::string out;
    std::string err;
    double seconds = 0;  // wall time of the whole run
};

// `text` as one word for sh, in single quotes.
std::string Quote(const std::string& text);

// Runs `program` with `args`, each one word; `environment` holds NAME=value
// words set for the run only.
CliRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                  const std::vector<std::string>& environment = {});

// A whole file as bytes in a string; empty when it cannot be read.
std::string Slurp(const std::string& path);
void WriteText(const std::string& path, const std::string& text);

bool Contains(const std::string& text, const std::string& part);

}  // namespace quillon::testing
