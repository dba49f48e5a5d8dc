// What the whole-job benchmarks share: a scratch folder for the run, a
// quiet shell command, and input files made once with Ghostscript from the
// judge page.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace quillon::bench {

// A folder of its own for the run, named after `prefix`.
inline const std::string& Scratch(const char* prefix) {
    static const std::string dir = [prefix] {
        std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
        return std::string(mkdtemp(pattern.data()));
    }();
    return dir;
}

inline bool Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// The judge page `copies` times through one Ghostscript device, as A4 fine
// pages, into `folder/name` (made only once); empty when Ghostscript fails.
inline std::string JudgePages(const std::string& folder, const std::string& name, const std::string& device,
                              int copies) {
    const std::string path = folder + "/" + name;
    if (std::filesystem::exists(path)) return path;
    std::string pages;
    for (int i = 0; i < copies; ++i) pages += " " QUILLON_FIXTURE_DIR "/judge-page.ps";
    if (!Run("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=" + device + " -r204x196 -g1728x2200 -sOutputFile=" + path +
             pages)) {
        return {};
    }
    return path;
}

}  // namespace quillon::bench
