// quillon-cli: batch work on fax files from the command line.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/Messages.h"
#include "cli/Options.h"
#include "cli/SignalCleanup.h"
#include "cli/Streams.h"

namespace {

using namespace quillon::cli;

// A usage error: what is wrong, in one line, and where to read more.
int UsageError(const std::string& what) {
    const std::string text = "quillon-cli: " + what + "\nTry 'quillon-cli --help'.\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
    return 2;
}

// Help or the version on standard output; 1 when it cannot be written.
int Print(const std::string& text) {
    const std::string why = WriteToStandardOutput(text);
    return why.empty() ? 0 : Fail(kStandardOutputName, why);
}

bool ReadsStandardInput(const Options& options) {
    return std::find(options.files.begin(), options.files.end(), kStandardStream) != options.files.end();
}

int RunCommand(const Options& options) {
    switch (options.command) {
        case Command::kInfo: return RunInfo(options);
        case Command::kRender: return RunRender(options);
        case Command::kConvert: return RunConvert(options);
        case Command::kDecode: return RunDecode(options);
        case Command::kEncode: return RunEncode(options);
        case Command::kThumbnail: return RunThumbnail(options);
        default: return UsageError("no command given");
    }
}

}  // namespace

int main(int argc, char** argv) {
    RemoveScratchOnSignals();
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    Options options;
    const std::string error = ParseOptions(arguments, options);
    if (!error.empty()) return UsageError(error);
    if (options.command == Command::kHelp) return Print(CommandHelp(options.helpTopic));
    if (options.command == Command::kVersion) return Print("quillon-cli " QUILLON_VERSION "\n");
    // The readers seek, so standard input is read whole before any of them.
    StandardInputCopy input;
    if (ReadsStandardInput(options)) {
        const std::string why = input.Read();
        if (!why.empty()) return Fail(kStandardInputName, why);
        options.standardInputCopy = input.path();
    }
    return RunCommand(options);
}
