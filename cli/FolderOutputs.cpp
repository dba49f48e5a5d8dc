#include "cli/FolderOutputs.h"

#include <filesystem>
#include <map>
#include <set>

#include "cli/Options.h"

namespace quillon::cli {

namespace {

namespace fs = std::filesystem;

// A name of its own for standard input, which has none; "-.tif" would be
// a name that looks like an option to every other tool.
const char* const kStandardInputStem = "stdin";

std::string StemOf(const std::string& input) {
    return input == kStandardStream ? kStandardInputStem : fs::path(input).stem().string();
}

std::string FileNameOf(const std::string& input) {
    return input == kStandardStream ? kStandardInputStem : fs::path(input).filename().string();
}

}  // namespace

std::vector<std::string> OutputsInFolder(const std::string& folder, const std::vector<std::string>& inputs,
                                         const std::string& extension) {
    std::map<std::string, int> stems;
    for (const std::string& input : inputs) ++stems[StemOf(input)];
    std::vector<std::string> outputs;
    std::set<std::string> taken;
    for (const std::string& input : inputs) {
        const std::string base = stems[StemOf(input)] > 1 ? FileNameOf(input) : StemOf(input);
        std::string output = (fs::path(folder) / base).string() + extension;
        if (!taken.insert(output).second) output.clear();
        outputs.push_back(std::move(output));
    }
    return outputs;
}

}  // namespace quillon::cli
