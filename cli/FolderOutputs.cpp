#include "cli/FolderOutputs.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <unordered_map>
#include <utility>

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

// `path` absolute, without "." and "..", and without a final "/".
fs::path Lexical(const std::string& path) {
    std::error_code error;
    fs::path whole = fs::absolute(path, error).lexically_normal();
    if (!whole.has_filename() && whole.has_relative_path()) whole = whole.parent_path();
    return whole;
}

// `path` relative to `root` ("" for the root itself) when it lies below
// it; both absolute and normal.
std::optional<fs::path> Below(const fs::path& root, const fs::path& path) {
    if (root.empty() || path.empty()) return std::nullopt;
    const fs::path relative = path.lexically_relative(root);
    if (relative.empty()) return std::nullopt;
    if (relative == ".") return fs::path();
    if (*relative.begin() == "..") return std::nullopt;
    return relative;
}

size_t HashOf(const std::string& text) { return std::hash<std::string>{}(text); }

}  // namespace

FolderOutputs::FolderOutputs(std::string folder, const std::vector<std::string>& inputs, std::string extension,
                             const std::string& treeRoot)
    : folder_(std::move(folder)), extension_(std::move(extension)), inputs_(inputs) {
    if (!treeRoot.empty()) {
        treeRoot_ = Lexical(treeRoot).string();
        std::error_code error;
        realRoot_ = fs::canonical(treeRoot, error).string();
    }
    naming_.assign(inputs.size(), Naming::kStem);
    // The inputs of each folder that share a stem, by a hash of the two:
    // two that meet by chance both take their whole names, which is
    // harmless, where a set of the names would hold a copy of every one.
    std::unordered_map<size_t, uint32_t> stems;
    std::string subfolder;
    for (size_t i = 0; i < inputs.size(); ++i) {
        if (!SubfolderOf(inputs[i], subfolder)) {
            naming_[i] = Naming::kOutsideRoot;
            continue;
        }
        ++stems[HashOf(subfolder + '\0' + StemOf(inputs[i]))];
    }
    // Outputs already given, by a hash of the name, each checked against
    // the name itself made again, so only a true match is refused.
    std::unordered_multimap<size_t, size_t> taken;
    for (size_t i = 0; i < inputs.size(); ++i) {
        if (naming_[i] == Naming::kOutsideRoot) continue;
        SubfolderOf(inputs[i], subfolder);
        const bool shared = stems[HashOf(subfolder + '\0' + StemOf(inputs[i]))] > 1;
        naming_[i] = shared ? Naming::kWholeName : Naming::kStem;
        const std::string output = NameIn(subfolder, inputs[i], naming_[i]);
        const size_t hash = HashOf(output);
        const auto [first, last] = taken.equal_range(hash);
        for (auto it = first; it != last; ++it) {
            std::string earlier;
            OutputOf(it->second, earlier);
            if (earlier == output) naming_[i] = Naming::kShared;
        }
        if (naming_[i] != Naming::kShared) taken.emplace(hash, i);
    }
}

bool FolderOutputs::SubfolderOf(const std::string& input, std::string& subfolder) const {
    subfolder.clear();
    if (treeRoot_.empty() || input == kStandardStream) return true;
    const fs::path folder = Lexical(input).parent_path();
    std::optional<fs::path> below = Below(fs::path(treeRoot_), folder);
    if (!below && !realRoot_.empty()) {
        std::error_code error;
        const fs::path real = fs::canonical(folder, error);
        if (!error) below = Below(fs::path(realRoot_), real);
    }
    if (!below) return false;
    subfolder = below->string();
    return true;
}

std::string FolderOutputs::NameIn(const std::string& subfolder, const std::string& input, Naming naming) const {
    fs::path path(folder_);
    if (!subfolder.empty()) path /= subfolder;
    path /= naming == Naming::kWholeName ? FileNameOf(input) : StemOf(input);
    return path.string() + extension_;
}

std::string FolderOutputs::OutputOf(size_t index, std::string& output) const {
    output.clear();
    const Naming naming = naming_[index];
    if (naming == Naming::kOutsideRoot) return "is not under " + treeRoot_ + " (--tree); it is not converted";
    if (naming == Naming::kShared) return "has the same name as another file to convert; convert it on its own";
    std::string subfolder;
    SubfolderOf(inputs_[index], subfolder);
    output = NameIn(subfolder, inputs_[index], naming);
    return {};
}

std::string FolderOutputs::MakeFolderOf(const std::string& output) const {
    const fs::path folder = fs::path(output).parent_path();
    std::error_code error;
    if (!fs::is_directory(folder, error)) {
        fs::create_directories(folder, error);
        if (error) return "its output folder " + folder.string() + " cannot be made: " + error.message();
    }
    // A link inside the output folder would take the output elsewhere.
    const fs::path real = fs::canonical(folder, error);
    std::error_code rootError;
    const fs::path top = fs::canonical(folder_, rootError);
    if (error || rootError || !Below(top, real)) {
        return "its output folder " + folder.string() + " leads outside " + folder_ + "; it is not converted";
    }
    return {};
}

std::vector<std::string> OutputsInFolder(const std::string& folder, const std::vector<std::string>& inputs,
                                         const std::string& extension) {
    const FolderOutputs named(folder, inputs, extension);
    std::vector<std::string> outputs(inputs.size());
    for (size_t i = 0; i < inputs.size(); ++i) named.OutputOf(i, outputs[i]);
    return outputs;
}

}  // namespace quillon::cli
