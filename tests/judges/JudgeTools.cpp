#include "tests/judges/JudgeTools.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace quillon::testing {

bool HaveTool(const std::string& name) {
    return RunCommand("command -v '" + name + "' >/dev/null 2>&1");
}

bool JudgesRequired() {
#ifdef QUILLON_REQUIRE_JUDGES
    return true;
#else
    return false;
#endif
}

bool RunCommand(const std::string& command) { return std::system(command.c_str()) == 0; }

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quillon-judge-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

namespace {

// The next header token of a PBM file, skipping comments.
std::string NextToken(std::istream& in) {
    std::string token;
    for (;;) {
        const int c = in.get();
        if (c == EOF) return token;
        if (c == '#') {
            std::string comment;
            std::getline(in, comment);
            continue;
        }
        if (std::isspace(c)) {
            if (!token.empty()) return token;
            continue;
        }
        token += static_cast<char>(c);
    }
}

}  // namespace

bool ReadPbm(const std::string& path, PixelRows& rows) {
    std::ifstream in(path, std::ios::binary);
    const std::string magic = NextToken(in);
    const int width = std::atoi(NextToken(in).c_str());
    const int height = std::atoi(NextToken(in).c_str());
    if ((magic != "P4" && magic != "P1") || width <= 0 || height <= 0) return false;
    rows.assign(static_cast<size_t>(height), PixelRow(static_cast<size_t>(width), 0));
    if (magic == "P1") {
        for (auto& row : rows) {
            for (auto& pixel : row) pixel = NextToken(in) == "1" ? 1 : 0;
        }
        return static_cast<bool>(in) || in.eof();
    }
    const size_t stride = (static_cast<size_t>(width) + 7) / 8;
    std::vector<char> packed(stride);
    for (auto& row : rows) {
        if (!in.read(packed.data(), static_cast<std::streamsize>(stride))) return false;
        for (int x = 0; x < width; ++x) row[x] = (packed[x / 8] >> (7 - x % 8)) & 1;
    }
    return true;
}

std::string FixturePath(const std::string& name) {
    return std::string(QUILLON_FIXTURE_DIR) + "/" + name;
}

}  // namespace quillon::testing
