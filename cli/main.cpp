// quillon-cli: batch work on fax files from the command line.
#include <iostream>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/Options.h"
#include "cli/SignalCleanup.h"

int main(int argc, char** argv) {
    using namespace quillon::cli;
    RemoveScratchOnSignals();
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    Options options;
    const std::string error = ParseOptions(arguments, options);
    if (!error.empty()) {
        std::cerr << "quillon-cli: " << error << "\n" << kUsage;
        return 2;
    }
    switch (options.command) {
        case Command::kHelp: std::cout << kUsage; return 0;
        case Command::kInfo: return RunInfo(options);
        case Command::kRender: return RunRender(options);
        case Command::kConvert: return RunConvert(options);
        case Command::kDecode: return RunDecode(options);
        case Command::kEncode: return RunEncode(options);
        default: std::cerr << kUsage; return 2;
    }
}
