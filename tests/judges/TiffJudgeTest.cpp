// TIFF files made by Ghostscript and rewritten by tiffcp read through the
// fax document exactly as libtiff decodes them, and our conversions come
// back out of libtiff with the same pixels.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "container/ScratchFolder.h"
#include "document/FaxDocument.h"
#include "tests/judges/JudgeTools.h"
#include "tests/support/PageTools.h"

namespace quillon::testing {
namespace {

// Every page of a bilevel TIFF file as libtiff decodes it, 1 = black.
std::vector<PixelRows> LibtiffRowsOfPages(const std::string& path) {
    std::vector<PixelRows> pages;
    for (LibtiffPage& page : LibtiffPages(path)) pages.push_back(std::move(page.rows));
    return pages;
}

// Every page as the fax document reads it.
std::vector<PixelRows> OurPages(const std::string& path, FaxFileKind kind) {
    ScratchFolder scratch;
    FaxDocument doc;
    doc.SetScratchFolder(scratch);
    std::vector<PixelRows> pages;
    if (doc.Open(path, kind) != 0) return pages;
    for (int i = 0; i < doc.pageCount; ++i) {
        doc.LoadPage(kind, i);
        pages.push_back(RowsOf(doc.page));
    }
    return pages;
}

void ExpectSamePages(const std::vector<PixelRows>& expected, const std::vector<PixelRows>& actual,
                     const std::string& what) {
    // The loop below indexes both lists by the expected size, so unequal counts must stop here.
    // ASSERT_EQ leaves only this function; the calling test carries on.
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(FirstDifference(expected[i], actual[i]), "") << what << " page " << i;
    }
}

// One way of making the input file. The name becomes the test's suffix as well as its label in
// failures, so it must be unique and hold only letters, digits and underscores. The other two
// strings are pasted into shell commands as they stand.
struct TiffCase {
    const char* name;
    const char* device;
    const char* tiffcp;  // options for a rewrite by tiffcp, or nullptr
};

// GoogleTest finds this by argument-dependent lookup and shows the case's name instead of a dump
// of its bytes.
void PrintTo(const TiffCase& c, std::ostream* os) { *os << c.name; }

class TiffJudge : public ::testing::TestWithParam<TiffCase> {
protected:
    // Three pages of the judge page made by Ghostscript, rewritten by
    // tiffcp when the case asks.
    std::string MakeFile(const TempDir& dir) {
        const TiffCase& c = GetParam();
        const std::string page = FixturePath("judge-page.ps");
        const std::string made = dir.File("gs.tif");
        // The same drawing is named three times to get three pages. The check is EXPECT_TRUE
        // because ASSERT_TRUE can't be used in a function that returns a value; after a failed
        // command the path is still returned.
        EXPECT_TRUE(RunCommand(std::string("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=") + c.device +
                               " -r204x98 -g1728x1100 -sOutputFile=" + made + " " + page + " " + page + " " + page));
        if (c.tiffcp == nullptr) return made;
        const std::string rewritten = dir.File("tiffcp.tif");
        EXPECT_TRUE(RunCommand(std::string("tiffcp ") + c.tiffcp + " " + made + " " + rewritten));
        return rewritten;
    }
};

TEST_P(TiffJudge, PagesReadLikeLibtiff) {
    QUILLON_REQUIRE_TOOL("gs");
    QUILLON_REQUIRE_TOOL("tiffcp");
    TempDir dir;
    const std::string path = MakeFile(dir);
    const auto expected = LibtiffRowsOfPages(path);
    ASSERT_EQ(expected.size(), 3u);
    ExpectSamePages(expected, OurPages(path, kKindTiff), GetParam().name);
}

// Zetafax and Faxwizard files are TIFF files under other names (the
// Faxwizard ones with "FF" for "II"); conversion copies their pages.
TEST_P(TiffJudge, ConversionsReadBackByLibtiff) {
    QUILLON_REQUIRE_TOOL("gs");
    QUILLON_REQUIRE_TOOL("tiffcp");
    QUILLON_REQUIRE_TOOL("tiffinfo");
    TempDir dir;
    const std::string path = MakeFile(dir);
    const auto expected = LibtiffRowsOfPages(path);
    std::vector<uint8_t> bytes = ReadFileBytes(path);
    const bool littleEndian = bytes[0] == 'I';
    struct Source {
        std::string file;
        FaxFileKind kind;
    };
    std::vector<Source> sources = {{dir.File("fax.g3n"), kKindZetafax}};
    WriteFileBytes(sources[0].file, bytes);
    if (littleEndian) {
        bytes[0] = bytes[1] = 'F';
        sources.push_back({dir.File("fax.fmf"), kKindFaxwizard});
        WriteFileBytes(sources[1].file, bytes);
    }
    for (const Source& s : sources) {
        ScratchFolder scratch;
        FaxDocument doc;
        doc.SetScratchFolder(scratch);
        ASSERT_EQ(doc.Open(s.file, s.kind), 0);
        const std::string out = dir.File("out.tif");
        ASSERT_EQ(doc.ConvertToTiff(out, s.kind), 0) << s.file;
        // libtiff reads it without a word on stderr: no T4Options on pages
        // that are not Group 3, no resolution of 0.
        EXPECT_TRUE(RunCommand("tiffinfo " + out + " 2>&1 >/dev/null | grep -q . && exit 1 || exit 0")) << s.file;
        EXPECT_TRUE(RunCommand("tiffcp -c none " + out + " " + dir.File("plain.tif") + " 2>/dev/null")) << s.file;
        ExpectSamePages(expected, LibtiffRowsOfPages(out), std::string(GetParam().name) + " converted " + s.file);
        ExpectSamePages(expected, OurPages(out, kKindTiff), std::string(GetParam().name) + " reread " + s.file);
    }
}

INSTANTIATE_TEST_SUITE_P(
    GhostscriptAndTiffcp, TiffJudge,
    ::testing::Values(
        TiffCase{"g3", "tiffg3", nullptr}, TiffCase{"g3_2d", "tiffg32d", nullptr}, TiffCase{"g4", "tiffg4", nullptr},
        TiffCase{"crle", "tiffcrle", nullptr}, TiffCase{"packbits", "tiffpack", nullptr},
        TiffCase{"g4_lsb2msb", "tiffg4", "-f lsb2msb"}, TiffCase{"g3_lsb2msb", "tiffg3", "-f lsb2msb"},
        TiffCase{"g4_big_endian", "tiffg4", "-B"}, TiffCase{"g32d_big_endian_strips", "tiffg32d", "-B -r 7"},
        TiffCase{"g4_rows_per_strip_7", "tiffg4", "-r 7"}, TiffCase{"g3_rows_per_strip_64", "tiffg3", "-r 64"},
        TiffCase{"uncompressed", "tiffg4", "-c none"}, TiffCase{"uncompressed_strips", "tiffg4", "-c none -r 33"},
        TiffCase{"libtiff_g3_2d", "tiffg4", "-c g3:2d:fill -r 50"}, TiffCase{"libtiff_g4", "tiffcrle", "-c g4 -r 100"},
        TiffCase{"packbits_strips", "tiffg4", "-c packbits -r 20"}),
    [](const ::testing::TestParamInfo<TiffCase>& p) { return std::string(p.param.name); });

// --- Files of other tools that used to read or copy wrong ---

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// `pages` copies of the judge page, made by Ghostscript's `device`.
std::string GhostscriptFile(const TempDir& dir, const std::string& name, const std::string& device,
                            const std::string& geometry, int pages = 1, const std::string& resolution = "204x98") {
    const std::string page = FixturePath("judge-page.ps");
    std::string command = "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=" + device + " -r" + resolution + " -g" + geometry +
                          " -sOutputFile=" + Quoted(dir.File(name));
    for (int i = 0; i < pages; ++i) command += " " + page;
    EXPECT_TRUE(RunCommand(command)) << command;
    return dir.File(name);
}

// The entries of every directory of a classic TIFF file, to patch in place.
class TiffPatcher {
public:
    explicit TiffPatcher(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

    // Retypes every count-1 entry of `tag` as SHORT (3) or LONG (4), its
    // value kept; false when the tag is missing or its value does not fit.
    bool Retype(uint16_t tag, uint16_t type) {
        bool found = false;
        for (size_t entry : Entries(tag)) {
            if (Get(entry + 4, 4) != 1) return false;
            const uint32_t value = Get(entry + 8, Get(entry + 2, 2) == 3 ? 2 : 4);
            if (type == 3 && value > 0xFFFF) return false;
            Put(entry + 2, 2, type);
            Put(entry + 8, 4, 0);
            Put(entry + 8, type == 3 ? 2 : 4, value);
            found = true;
        }
        return found;
    }

    // Sets the denominator of every `tag` rational to 0.
    bool ZeroDenominator(uint16_t tag) {
        const std::vector<size_t> entries = Entries(tag);
        for (size_t entry : entries) Put(Get(entry + 8, 4) + 4, 4, 0);
        return !entries.empty();
    }

    const std::vector<uint8_t>& bytes() const { return bytes_; }

private:
    bool BigEndian() const { return bytes_[0] == 'M'; }

    uint32_t Get(size_t at, int size) const {
        uint32_t v = 0;
        for (int i = 0; i < size; ++i) {
            const uint32_t byte = bytes_.at(at + static_cast<size_t>(i));
            v |= BigEndian() ? byte << (8 * (size - 1 - i)) : byte << (8 * i);
        }
        return v;
    }

    void Put(size_t at, int size, uint32_t v) {
        for (int i = 0; i < size; ++i) {
            const int shift = BigEndian() ? 8 * (size - 1 - i) : 8 * i;
            bytes_.at(at + static_cast<size_t>(i)) = static_cast<uint8_t>(v >> shift);
        }
    }

    std::vector<size_t> Entries(uint16_t tag) const {
        std::vector<size_t> found;
        for (uint32_t ifd = Get(4, 4); ifd != 0 && found.size() < 100;) {
            const uint32_t count = Get(ifd, 2);
            for (uint32_t i = 0; i < count; ++i) {
                const size_t entry = ifd + 2 + 12 * size_t{i};
                if (Get(entry, 2) == tag) found.push_back(entry);
            }
            ifd = Get(ifd + 2 + 12 * size_t{count}, 4);
        }
        return found;
    }

    std::vector<uint8_t> bytes_;
};

// A TIFF file opened as a file of a family with the TIFF layout: a
// Zetafax file, a Faxwizard file (with "FF" for "II"), or an AWD file
// whose outside converter hands out the TIFF file.
class LayoutFile {
public:
    LayoutFile(const TempDir& dir, const std::string& tiff, FaxFileKind kind) : kind_(kind) {
        doc.SetScratchFolder(scratch_);
        std::vector<uint8_t> bytes = ReadFileBytes(tiff);
        if (kind == kKindFaxwizard) {
            bytes[0] = bytes[1] = 'F';
            source_ = dir.File("source.fmf");
        } else if (kind == kKindZetafax) {
            source_ = dir.File("source.g3n");
        } else {
            source_ = dir.File("source.awd");
            bytes = {1, 2, 3};
            PutConverterOnPath();
            doc.SetProgramRunner([tiff](const std::vector<std::string>& arguments) {
                std::error_code error;
                return std::filesystem::copy_file(tiff, arguments.at(3), error) && !error;
            });
        }
        WriteFileBytes(source_, bytes);
        opened = doc.Open(source_, kind) == 0;
    }

    ~LayoutFile() {
        if (!oldPath_.empty()) setenv("PATH", oldPath_.c_str(), 1);
    }
    LayoutFile(const LayoutFile&) = delete;
    LayoutFile& operator=(const LayoutFile&) = delete;

    int Convert(const std::string& out) { return doc.ConvertToTiff(out, kind_); }

    FaxDocument doc;
    bool opened = false;

private:
    // The document looks the converter up on PATH before it hands the
    // work to its runner, which here does the converter's job itself.
    void PutConverterOnPath() {
        const std::string stub = scratch_.File(kAwdConverter);
        WriteFileBytes(stub, {'#', '!', '/', 'b', 'i', 'n', '/', 's', 'h', '\n'});
        std::filesystem::permissions(stub, std::filesystem::perms::owner_all);
        oldPath_ = getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin";
        setenv("PATH", (scratch_.path() + ":" + oldPath_).c_str(), 1);
    }

    std::string oldPath_;
    ScratchFolder scratch_;
    std::string source_;
    FaxFileKind kind_;
};

struct LayoutKind {
    const char* name;
    FaxFileKind kind;
};

// Faxwizard files are little-endian only.
std::vector<LayoutKind> LayoutKinds(const std::string& tiff) {
    std::vector<LayoutKind> kinds = {{"Zetafax", kKindZetafax}, {"AWD", kKindAwd}};
    if (ReadFileBytes(tiff).at(0) == 'I') kinds.push_back({"Faxwizard", kKindFaxwizard});
    return kinds;
}

bool LibtiffIsSilentOn(const std::string& path) {
    return RunCommand("tiffinfo " + Quoted(path) + " 2>&1 >/dev/null | grep -q . && exit 1 || exit 0");
}

// tiffcp writes 100-row strips; RowsPerStrip is then taken out or made to
// claim more rows than the strips hold. The strips are still the page's,
// in order, as the file with its RowsPerStrip intact shows them.
TEST(TiffFaults, StripsWithoutATrueRowsPerStripStillMakeTheWholePage) {
    QUILLON_REQUIRE_TOOL("gs");
    QUILLON_REQUIRE_TOOL("tiffcp");
    QUILLON_REQUIRE_TOOL("tiffset");
    struct Edit {
        const char* name;
        const char* tiffset;
    };
    const Edit edits[] = {{"missing", "-u 278"}, {"past the image", "-s 278 5000"}, {"ten times", "-s 278 1000"}};
    struct Source {
        const char* device;
        const char* tiffcp;
    };
    const Source sources[] = {{"tiffg4", "-r 100"},
                              {"tiffg3", "-r 100"},
                              {"tiffg32d", "-r 100"},
                              {"tiffg4", "-c none -r 100"},
                              {"tiffg4", "-c packbits -r 100"}};
    for (const auto& [device, tiffcp] : sources) {
        TempDir dir;
        const std::string made = GhostscriptFile(dir, "gs.tif", device, "1728x2292", 1, "204x196");
        const std::string strips = dir.File("strips.tif");
        ASSERT_TRUE(RunCommand(std::string("tiffcp ") + tiffcp + " " + made + " " + strips));
        const auto expected = LibtiffRowsOfPages(strips);
        ASSERT_EQ(expected.size(), 1u);
        ASSERT_EQ(expected[0].size(), 2292u);
        for (const Edit& e : edits) {
            const std::string edited = dir.File(std::string("edited-") + e.name + ".tif");
            std::filesystem::copy_file(strips, edited);
            ASSERT_TRUE(RunCommand(std::string("tiffset ") + e.tiffset + " " + Quoted(edited)));
            const std::string what = std::string(device) + " " + tiffcp + ", RowsPerStrip " + e.name;
            ExpectSamePages(expected, OurPages(edited, kKindTiff), what);
            // The copy states the RowsPerStrip its strips have.
            TempDir work;
            LayoutFile layout(work, edited, kKindZetafax);
            const std::string out = work.File("out.tif");
            ASSERT_EQ(layout.Convert(out), 0) << what;
            ExpectSamePages(expected, LibtiffRowsOfPages(out), what + ", copied");
        }
    }
}

// Min-is-black pages from netpbm, ImageMagick and libtiff: the copy shows
// the picture libtiff shows in the source, not its negative.
TEST(TiffFaults, MinIsBlackPagesCopyAsTheSamePicture) {
    QUILLON_REQUIRE_TOOL("gs");
    QUILLON_REQUIRE_TOOL("pnmtotiff");
    QUILLON_REQUIRE_TOOL("convert-im6.q16");
    QUILLON_REQUIRE_TOOL("tiffset");
    TempDir dir;
    const std::string pbm = GhostscriptFile(dir, "page.pbm", "pbmraw", "1728x1100");
    const std::string g3 = GhostscriptFile(dir, "g3.tif", "tiffg3", "1728x1100", 2);
    struct Source {
        const char* name;
        std::string file;
        std::string command;  // writes `file`
    };
    const std::string polarity = "convert-im6.q16 " + pbm + " -define quantum:polarity=min-is-black";
    const Source sources[] = {
        {"netpbm g4", dir.File("netpbm-g4.tif"),
         "pnmtotiff -g4 -minisblack " + pbm + " > " + dir.File("netpbm-g4.tif")},
        {"netpbm g3", dir.File("netpbm-g3.tif"),
         "pnmtotiff -g3 -minisblack " + pbm + " > " + dir.File("netpbm-g3.tif")},
        {"ImageMagick g4", dir.File("im-g4.tif"), polarity + " -compress Group4 " + dir.File("im-g4.tif")},
        {"ImageMagick none", dir.File("im-none.tif"), polarity + " -compress None " + dir.File("im-none.tif")},
        // The same coded data, told to mean the other picture.
        {"libtiff g3", dir.File("libtiff-g3.tif"),
         "cp " + g3 + " " + dir.File("libtiff-g3.tif") + " && tiffset -s 262 1 " + dir.File("libtiff-g3.tif")},
    };
    for (const Source& source : sources) {
        ASSERT_TRUE(RunCommand(source.command + " 2>/dev/null")) << source.command;
        const std::string& file = source.file;
        const auto expected = LibtiffRowsOfPages(file);
        ASSERT_FALSE(expected.empty()) << source.name;
        ASSERT_TRUE(RunCommand("tiffinfo " + file + " | grep -q min-is-black")) << source.name;
        for (const LayoutKind& k : LayoutKinds(file)) {
            TempDir work;
            LayoutFile layout(work, file, k.kind);
            ASSERT_TRUE(layout.opened) << source.name << " " << k.name;
            const std::string out = work.File("out.tif");
            ASSERT_EQ(layout.Convert(out), 0) << source.name << " " << k.name;
            const std::string what = std::string(source.name) + " as " + k.name;
            ExpectSamePages(expected, LibtiffRowsOfPages(out), what + ", libtiff");
            ExpectSamePages(expected, OurPages(out, kKindTiff), what + ", reread");
        }
    }
}

// ImageMagick's 8-bit grey and 24-bit colour pages are refused by name,
// alone and after a bilevel page, which is still copied.
TEST(TiffFaults, PagesDeeperThanOneBitAreRefusedByName) {
    QUILLON_REQUIRE_TOOL("gs");
    QUILLON_REQUIRE_TOOL("convert-im6.q16");
    QUILLON_REQUIRE_TOOL("tiffcp");
    TempDir dir;
    const std::string pbm = GhostscriptFile(dir, "page.pbm", "pbmraw", "1728x1100");
    const std::string bilevel = GhostscriptFile(dir, "g4.tif", "tiffg4", "1728x1100");
    ASSERT_TRUE(
        RunCommand("convert-im6.q16 " + pbm + " -depth 8 -type Grayscale -compress None " + dir.File("grey.tif")));
    ASSERT_TRUE(RunCommand("convert-im6.q16 " + pbm + " -depth 8 -type TrueColor " + dir.File("colour.tif")));
    ASSERT_TRUE(RunCommand("tiffcp " + bilevel + " " + dir.File("grey.tif") + " " + dir.File("mixed.tif")));
    struct Case {
        const char* file;
        std::vector<std::string> problems;  // per page; empty: the page is copied
    };
    const Case cases[] = {
        {"grey.tif", {"8-bit grey, not a bilevel fax page"}},
        {"colour.tif", {"24-bit colour, not a bilevel fax page"}},
        {"mixed.tif", {"", "8-bit grey, not a bilevel fax page"}},
    };
    const auto bilevelPages = LibtiffRowsOfPages(bilevel);
    for (const Case& c : cases) {
        for (const LayoutKind& k : LayoutKinds(dir.File(c.file))) {
            TempDir work;
            LayoutFile layout(work, dir.File(c.file), k.kind);
            const std::string what = std::string(c.file) + " as " + k.name;
            const std::string out = work.File("out.tif");
            const int result = layout.Convert(out);
            std::vector<PixelRows> copied;
            for (size_t i = 0; i < c.problems.size(); ++i) {
                EXPECT_EQ(layout.doc.PageProblem(static_cast<int>(i)), c.problems[i]) << what << " page " << i;
                if (c.problems[i].empty()) copied.push_back(bilevelPages.at(0));
            }
            EXPECT_EQ(layout.doc.LastConversion().leftOut.size(), c.problems.size() - copied.size()) << what;
            if (copied.empty()) {
                // A file of no page would pass for a conversion: none is made.
                EXPECT_EQ(result, kConvertNoPage) << what;
                EXPECT_FALSE(std::filesystem::exists(out)) << what;
                continue;
            }
            EXPECT_EQ(result, 0) << what;
            ExpectSamePages(copied, LibtiffRowsOfPages(out), what);
        }
    }
}

// A bilevel LZW page is no fax page to show, but a copy keeps it as it is,
// and does not name it as left out.
TEST(TiffFaults, CopiesKeepBilevelPagesOfOtherCodings) {
    QUILLON_REQUIRE_TOOL("gs");
    QUILLON_REQUIRE_TOOL("tiffcp");
    TempDir dir;
    const std::string g4 = GhostscriptFile(dir, "g4.tif", "tiffg4", "1728x1100");
    const std::string lzw = dir.File("lzw.tif");
    const std::string mixed = dir.File("mixed.tif");
    ASSERT_TRUE(RunCommand("tiffcp -c lzw " + g4 + " " + lzw + " && tiffcp " + g4 + " " + lzw + " " + mixed));
    const auto expected = LibtiffRowsOfPages(mixed);
    ASSERT_EQ(expected.size(), 2u);
    for (const LayoutKind& k : LayoutKinds(mixed)) {
        TempDir work;
        LayoutFile layout(work, mixed, k.kind);
        layout.doc.LoadPage(k.kind, 1);
        EXPECT_FALSE(layout.doc.HasImage()) << k.name;
        EXPECT_EQ(layout.doc.PageProblem(1), "LZW-compressed, which is not a fax coding") << k.name;
        const std::string out = work.File("out.tif");
        ASSERT_EQ(layout.Convert(out), 0) << k.name;
        EXPECT_EQ(layout.doc.PageProblem(1), "") << k.name;
        ExpectSamePages(expected, LibtiffRowsOfPages(out), k.name);
    }
}

// Two strips of 70000 rows: RowsPerStrip no longer fits 16 bits.
TEST(TiffFaults, CopiesKeepRowsPerStripPast65535) {
    QUILLON_REQUIRE_TOOL("gs");
    QUILLON_REQUIRE_TOOL("tiffcp");
    TempDir dir;
    const std::string made = GhostscriptFile(dir, "tall.tif", "tiffg4", "256x140000", 1, "204x196");
    const std::string strips = dir.File("strips.tif");
    ASSERT_TRUE(RunCommand("tiffcp -r 70000 " + made + " " + strips));
    const auto expected = LibtiffRowsOfPages(strips);
    ASSERT_EQ(expected.size(), 1u);
    for (const LayoutKind& k : LayoutKinds(strips)) {
        TempDir work;
        LayoutFile layout(work, strips, k.kind);
        const std::string out = work.File("out.tif");
        ASSERT_EQ(layout.Convert(out), 0) << k.name;
        EXPECT_TRUE(LibtiffIsSilentOn(out)) << k.name;
        ExpectSamePages(expected, LibtiffRowsOfPages(out), k.name);
    }
}

// TIFF lets these tags be SHORT or LONG; libtiff reads either in both byte
// orders, and so must the reader and the copies.
TEST(TiffFaults, ShortOrLongTagsInBothByteOrders) {
    QUILLON_REQUIRE_TOOL("gs");
    QUILLON_REQUIRE_TOOL("tiffcp");
    TempDir dir;
    const std::string made = GhostscriptFile(dir, "g32d.tif", "tiffg32d", "1728x1100", 2);
    struct Order {
        const char* name;
        const char* tiffcp;
    };
    struct Retyping {
        uint16_t tag;
        uint16_t type;
    };
    const Retyping retypings[] = {{256, 3}, {256, 4}, {257, 3}, {257, 4}, {259, 4}, {262, 4},
                                  {266, 4}, {278, 3}, {278, 4}, {292, 3}, {292, 4}};
    for (const Order& order : {Order{"little-endian", "-r 300"}, Order{"big-endian", "-B -r 300"}}) {
        const std::string source = dir.File(std::string(order.name) + ".tif");
        ASSERT_TRUE(RunCommand(std::string("tiffcp -c g3:2d ") + order.tiffcp + " " + made + " " + source));
        const auto expected = LibtiffRowsOfPages(source);
        ASSERT_EQ(expected.size(), 2u);
        for (const Retyping& r : retypings) {
            const std::string what =
                std::string(order.name) + " tag " + std::to_string(r.tag) + " type " + std::to_string(r.type);
            TiffPatcher patch(ReadFileBytes(source));
            ASSERT_TRUE(patch.Retype(r.tag, r.type)) << what;
            const std::string retyped = dir.File("retyped.tif");
            WriteFileBytes(retyped, patch.bytes());
            ExpectSamePages(expected, LibtiffRowsOfPages(retyped), what + ", libtiff");
            ExpectSamePages(expected, OurPages(retyped, kKindTiff), what);
            TempDir work;
            LayoutFile layout(work, retyped, kKindZetafax);
            const std::string out = work.File("out.tif");
            ASSERT_EQ(layout.Convert(out), 0) << what;
            ExpectSamePages(expected, LibtiffRowsOfPages(out), what + ", copied");
        }
    }
}

// A resolution stated as x/0 is written as the other axis's, the way the
// page is shown; libtiff then reads the copy without a warning.
TEST(TiffFaults, CopiesOfResolutionsOverZeroTakeTheOtherAxis) {
    QUILLON_REQUIRE_TOOL("gs");
    TempDir dir;
    const std::string made = GhostscriptFile(dir, "g3.tif", "tiffg3", "1728x1100", 1, "204x196");
    for (uint16_t tag : {uint16_t{282}, uint16_t{283}}) {
        TiffPatcher patch(ReadFileBytes(made));
        ASSERT_TRUE(patch.ZeroDenominator(tag));
        const std::string source = dir.File("zero.tif");
        WriteFileBytes(source, patch.bytes());
        TempDir work;
        LayoutFile layout(work, source, kKindZetafax);
        const std::string out = work.File("out.tif");
        ASSERT_EQ(layout.Convert(out), 0) << tag;
        EXPECT_TRUE(LibtiffIsSilentOn(out)) << tag;
        const auto pages = LibtiffPages(out);
        ASSERT_EQ(pages.size(), 1u);
        const int other = tag == 282 ? 196 : 204;
        EXPECT_EQ(pages[0].xResolution, other) << tag;
        EXPECT_EQ(pages[0].yResolution, other) << tag;
    }
}

// Ghostscript writes each page's strip after its directory, so a file cut
// short by two bytes loses them from the last strip only; every row still
// coded is kept, in the reader and in the copies.
TEST(TiffFaults, AFileCutShortKeepsItsLastPage) {
    QUILLON_REQUIRE_TOOL("gs");
    TempDir dir;
    const std::string made = GhostscriptFile(dir, "g4.tif", "tiffg4", "1728x1100", 3);
    const auto whole = LibtiffRowsOfPages(made);
    ASSERT_EQ(whole.size(), 3u);
    std::vector<uint8_t> bytes = ReadFileBytes(made);
    bytes.resize(bytes.size() - 2);
    const std::string cut = dir.File("cut.tif");
    WriteFileBytes(cut, bytes);
    ExpectSamePages(whole, OurPages(cut, kKindTiff), "cut");
    for (const LayoutKind& k : LayoutKinds(cut)) {
        TempDir work;
        LayoutFile layout(work, cut, k.kind);
        const std::string out = work.File("out.tif");
        ASSERT_EQ(layout.Convert(out), 0) << k.name;
        ExpectSamePages(whole, OurPages(out, kKindTiff), std::string("cut, copied as ") + k.name);
    }
}

// Files libtiff's tools and ImageMagick write in codings and layouts that
// are no fax page: the user is told which.
TEST(TiffFaults, RefusalsSayWhy) {
    QUILLON_REQUIRE_TOOL("gs");
    QUILLON_REQUIRE_TOOL("tiffcp");
    QUILLON_REQUIRE_TOOL("convert-im6.q16");
    TempDir dir;
    const std::string g4 = GhostscriptFile(dir, "g4.tif", "tiffg4", "1728x1100");
    const std::string pbm = GhostscriptFile(dir, "page.pbm", "pbmraw", "1728x1100");
    struct Case {
        const char* name;
        std::string command;  // writes dir/<name>.tif
        const char* problem;
    };
    const auto out = [&](const char* name) { return dir.File(std::string(name) + ".tif"); };
    const Case cases[] = {
        {"lzw", "tiffcp -c lzw " + g4 + " " + out("lzw"), "LZW-compressed, which is not a fax coding"},
        {"zip", "tiffcp -c zip " + g4 + " " + out("zip"), "ZIP (Deflate)-compressed, which is not a fax coding"},
        {"jpeg", "convert-im6.q16 " + pbm + " -depth 8 -type Grayscale -compress JPEG " + out("jpeg"),
         "JPEG-compressed, which is not a fax coding"},
        {"tiles", "tiffcp -t " + g4 + " " + out("tiles"), "tiled, not in strips as fax pages are"},
        {"bigtiff", "tiffcp -8 " + g4 + " " + out("bigtiff"), "in a BigTIFF file, a layout this program does not read"},
        {"grey", "convert-im6.q16 " + pbm + " -depth 8 -type Grayscale -compress None " + out("grey"),
         "8-bit grey, not a bilevel fax page"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(RunCommand(c.command)) << c.command;
        ScratchFolder scratch;
        FaxDocument doc;
        doc.SetScratchFolder(scratch);
        ASSERT_EQ(doc.Open(out(c.name), kKindTiff), 0) << c.name;
        EXPECT_FALSE(doc.HasImage()) << c.name;
        EXPECT_EQ(doc.PageProblem(0), c.problem) << c.name;
    }
    // The command line keeps its words and adds the reason.
    const std::string said = dir.File("said.txt");
    RunCommand(std::string(QUILLON_CLI_PATH) + " info " + out("lzw") + " 2>" + said);
    std::ifstream in(said);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(),
              "quillon-cli: " + out("lzw") +
                  ": holds no decodable page (TIFF): page 1 is LZW-compressed, which is not a fax coding\n");
}

}  // namespace
}  // namespace quillon::testing
