// The names of outputs that go into a folder, one per input file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quillon::cli {

// Each input's output in a folder: its name with the extension (".tif",
// ".pdf", ".pbm") for its own, or, where two inputs would share that name
// in one folder ("fax.raw" and "fax.ds"), with the extension added to its
// whole name. Standard input ("-") is named "stdin". An output that is
// still shared (two folders' "fax.raw" into one) is given to the first
// input only: the others get none, as the files would be written over each
// other.
//
// With a tree root the outputs mirror the inputs' folders below it:
// ROOT/a/b/fax.raw goes to FOLDER/a/b/fax.pdf, so the names of different
// folders never meet. An input is below the root when its path is, as
// written (made absolute, "." and ".." taken away) or with every link
// followed; an input that is not below it gets no output.
//
// What it keeps is a byte an input: the names are made anew when asked
// for, so a run of a million files does not hold a second million names.
class FolderOutputs {
public:
    FolderOutputs(std::string folder, const std::vector<std::string>& inputs, std::string extension,
                  const std::string& treeRoot = {});

    // Empty, with `output` set to the output of input `index`; else why it
    // has none (another input's output, or not below the root).
    std::string OutputOf(size_t index, std::string& output) const;

    // The folder OutputOf's `output` goes into, made with any folders
    // above it that are missing (mode 0777 less the umask), and checked to
    // lie inside the output folder once links are followed. Empty, or why
    // it cannot be used.
    std::string MakeFolderOf(const std::string& output) const;

private:
    enum class Naming : uint8_t { kStem, kWholeName, kShared, kOutsideRoot };

    // The folder below the output folder that input `index` goes to ("" for
    // the output folder itself); false when it is not below the root.
    bool SubfolderOf(const std::string& input, std::string& subfolder) const;
    std::string NameIn(const std::string& subfolder, const std::string& input, Naming naming) const;

    std::string folder_;
    std::string extension_;
    std::string treeRoot_;  // absolute, without "." and ".."; empty without a tree
    std::string realRoot_;  // the same with links followed
    const std::vector<std::string>& inputs_;
    std::vector<Naming> naming_;
};

// The outputs of `inputs` in `folder` by the rules above, all at once; an
// input with none gets an empty name.
std::vector<std::string> OutputsInFolder(const std::string& folder, const std::vector<std::string>& inputs,
                                         const std::string& extension);

}  // namespace quillon::cli
