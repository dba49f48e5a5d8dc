// A private folder for one document's scratch files: made fresh under the
// user's runtime folder ($XDG_RUNTIME_DIR, when it is a private folder) or
// else the temporary folder ($TMPDIR or /tmp), readable and writable by its
// owner only, and removed with its contents when the object goes. A fresh
// random name per folder, created exclusively, means no other user can
// plant a file or a link where a document will write, and no two
// documents share a scratch file. While it exists it is on the list of
// paths a signal handler takes away (see RemovalList).
#pragma once

#include <string>

namespace quillon {

class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    bool ok() const { return !path_.empty(); }
    const std::string& path() const { return path_; }
    // `name` inside the folder.
    std::string File(const std::string& name) const;

private:
    std::string path_;
    int removalHandle_ = -1;
};

// `prefix` followed by `letters` random letters and digits: a name nobody
// can guess, for a file or folder that is then made exclusively (a scratch
// folder, an output file's temporary name).
std::string RandomName(const std::string& prefix, int letters);

}  // namespace quillon
