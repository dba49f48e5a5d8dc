/*
 * Writes TIFF files through TiffWriter and reads the bytes back with a small parser of its own, so
 * that layout, entry values and refusals are checked against the file itself. The normal order of
 * calls is Create, WriteHeader, SetFixedEntries, the setters for a page, AppendPage or
 * AppendPageStrips, WriteDirectory with the offset just returned, and at the end Close. Start and
 * WritePage wrap those steps, while AllDirectories goes the other way and follows the links from
 * the header. The expected offsets rest on one layout per page: data, strip tables if there are
 * several strips, trailer, directory.
 */
#include "container/TiffWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "codec/BilevelPage.h"
#include "codec/ByteOrder.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// The trailer holds two 8-byte resolutions, 22 bytes of software name and 20 of date, 58 in all.
// The directory is a 2-byte count, 20 entries of 12 bytes and a 4-byte link, 246 in all.
constexpr uint32_t kPageOverhead = kTiffPageTrailerBytes + kTiffDirectoryBytes;  // 58 + 246

// One 12-byte directory entry as stored. `value` is the raw last four bytes read as one
// little-endian number, so a single SHORT reads as itself, and data too big for the field shows up
// as its file offset.
struct Entry {
    uint16_t tag;
    uint16_t type;
    uint32_t count;
    uint32_t value;
    bool operator==(const Entry&) const = default;
};

// GoogleTest picks this up to print entries when a comparison fails; without it the message would
// show raw bytes.
std::ostream& operator<<(std::ostream& out, const Entry& e) {
    return out << "{" << e.tag << ", " << e.type << ", " << e.count << ", " << e.value << "}";
}

struct Directory {
    std::vector<Entry> entries;
    uint32_t next = 0;

    // The entry with `tag`; a tag of 0 when it is missing.
    Entry Find(uint16_t tag) const {
        for (const Entry& e : entries) {
            if (e.tag == tag) return e;
        }
        // All four fields are zero, so comparing with Entry{} proves an entry absent. Reading only
        // `.value` of the result can't tell a missing entry from one that holds 0.
        return {};
    }
};

// A file that can't be opened gives an empty vector, the same as a file of no bytes.
Bytes ReadWholeFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The directory at `offset`, or an empty one when it does not fit the file.
Directory DirectoryAt(const Bytes& file, uint32_t offset) {
    Directory d;
    // The sum is made in 64 bits because a 32-bit one could wrap for an offset near 4 GiB and pass
    // the check. The full 246 bytes must be there even if the directory has fewer entries, since
    // the writer keeps that room for each page.
    if (uint64_t{offset} + kTiffDirectoryBytes > file.size()) return d;
    const uint8_t* p = file.data() + offset;
    const uint16_t count = GetLe16(p);
    // Entries that do not fit a page are left out, never added.
    if (count == 0 || count > kTiffEntryCount) return d;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* e = p + 2 + 12 * i;
        d.entries.push_back({GetLe16(e), GetLe16(e + 2), GetLe32(e + 4), GetLe32(e + 8)});
    }
    // The link follows the last entry in use, not the end of the room: with 18 entries it is at
    // byte 2 + 12 * 18 = 218, with 20 at byte 242.
    d.next = GetLe32(p + 2 + 12 * count);
    return d;
}

// The directories of the file in link order, from the header on.
std::vector<Directory> AllDirectories(const Bytes& file) {
    std::vector<Directory> all;
    if (file.size() < 8) return all;
    // The limit of 100 ends the walk when links form a circle. A test that expects more pages than
    // that would need a higher limit.
    for (uint32_t offset = GetLe32(file.data() + 4); offset != 0 && all.size() < 100;) {
        all.push_back(DirectoryAt(file, offset));
        // The empty directory stays in the list, so a broken link shows as one directory too many
        // or as one without entries, not as a clean end.
        if (all.back().entries.empty()) break;
        offset = all.back().next;
    }
    return all;
}

// The fields count years from 1900 and months from 0, so 104 and 2 give March 2004. WriteHeader
// and the entries then lead to the text "2004:03:07 09:05:00" that the layout test expects.
std::tm SeventhOfMarch2004() {
    std::tm t{};
    t.tm_year = 104;
    t.tm_mon = 2;
    t.tm_mday = 7;
    t.tm_hour = 9;
    t.tm_min = 5;
    t.tm_sec = 0;
    return t;
}

// The sequence of mt19937 is fixed by the C++ standard, so a seed gives the same bytes on every
// run and platform.
Bytes SomeData(size_t n, uint32_t seed) {
    std::mt19937 random(seed);
    Bytes out(n);
    for (uint8_t& b : out) b = static_cast<uint8_t>(random());
    return out;
}

class TiffWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The random part keeps two runs of the same test at the same time out of each other's
        // folder.
        dir_ = fs::temp_directory_path() /
               ("quillon-writer-" + std::string(info->name()) + "-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir_);
        path_ = (dir_ / "out.tif").string();
    }
    void TearDown() override {
        // With an error code the removal reports failure instead of throwing, so a folder that
        // can't be deleted does not fail the test.
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    // Create, header and fixed entries, with the clock stopped.
    void Start(TiffWriter& writer, uint16_t mark = kByteOrderIntel) {
        // A failed ASSERT returns from this helper only; the calling test goes on with a writer
        // that is not open.
        ASSERT_TRUE(writer.Create(path_, mark));
        writer.SetClock(SeventhOfMarch2004);
        writer.WriteHeader();
        writer.SetFixedEntries();
    }

    // AppendPage returns the offset where the directory belongs, and WriteDirectory must get that
    // same offset before the next page is appended. The offset is returned so that tests can check
    // links against it. The final 2 is the resolution unit, found again in entry 296.
    static uint32_t WritePage(TiffWriter& writer, const Bytes& data, uint32_t x = 204, uint32_t y = 196) {
        const uint32_t directory = writer.AppendPage(data.data(), static_cast<uint32_t>(data.size()), x, y, 2);
        writer.WriteDirectory(directory);
        return directory;
    }

    fs::path dir_;
    std::string path_;
};

// Checks each byte range of the smallest normal file. The data ends at e = 8 + 37 = 45, the
// directory starts at 45 + 58 = 103, and the file ends at 103 + 246 = 349.
TEST_F(TiffWriterTest, OnePageLayoutAndEveryEntry) {
    const Bytes data = SomeData(37, 1);  // odd, so the pieces after it start at odd offsets
    const uint32_t e = 8 + 37;
    TiffWriter writer;
    Start(writer);
    writer.SetCoding(kCodingG4, 0);
    writer.SetFillOrder(2);
    writer.SetSize(1728, 2200);
    writer.SetPageNumber(0, 1);
    EXPECT_EQ(WritePage(writer, data), e + 58);
    writer.Close();
    EXPECT_TRUE(writer.ok());

    const Bytes file = ReadWholeFile(path_);
    ASSERT_EQ(file.size(), 8 + data.size() + kPageOverhead);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 4), (Bytes{'I', 'I', 42, 0}));
    // The link in the header is only known once the page has been placed, so this also shows that
    // it was filled in afterwards.
    EXPECT_EQ(GetLe32(&file[4]), e + 58);
    EXPECT_EQ(Bytes(file.begin() + 8, file.begin() + e), data);
    // A resolution is a RATIONAL, numerator then denominator, so 204 is stored as 204 / 1.
    EXPECT_EQ(GetLe32(&file[e]), 204u);
    EXPECT_EQ(GetLe32(&file[e + 4]), 1u);
    EXPECT_EQ(GetLe32(&file[e + 8]), 196u);
    EXPECT_EQ(GetLe32(&file[e + 12]), 1u);
    // The length is passed because the text holds zero bytes, at which a plain C string would end.
    // The name takes 16 characters and its terminator, hence the count of 17 in entry 305, and
    // zeros fill the rest of its 22 bytes.
    EXPECT_EQ(std::string(file.begin() + e + 16, file.begin() + e + 38),
              std::string("Brindlecot Works\0\0\0\0\0\0", 22));
    EXPECT_EQ(std::string(file.begin() + e + 38, file.begin() + e + 58), std::string("2004:03:07 09:05:00\0", 20));

    const Directory d = DirectoryAt(file, e + 58);
    // Tags rise through the list, as TIFF requires. Entries 282, 283, 305 and 306 hold offsets
    // into the trailer, which is why they are written in terms of e.
    const std::vector<Entry> expected = {
        {254, 4, 1, 2},    {256, 4, 1, 1728}, {257, 4, 1, 2200},    {258, 3, 1, 1},       {259, 3, 1, 4},
        {262, 3, 1, 0},    {266, 3, 1, 2},    {273, 4, 1, 8},       {274, 3, 1, 1},       {277, 3, 1, 1},
        {278, 4, 1, 2200}, {279, 4, 1, 37},   {282, 5, 1, e},       {283, 5, 1, e + 8},   {284, 3, 1, 1},
        {293, 4, 1, 0},    {296, 3, 1, 2},    {297, 3, 2, 0x10000}, {305, 2, 17, e + 16}, {306, 2, 20, e + 38},
    };
    EXPECT_EQ(d.entries, expected);
    EXPECT_EQ(d.next, 0u);
    // Two SHORTs: the index in the first two bytes of the value, the count after.
    const size_t pageNumberValue = e + 58 + 2 + 12 * 17 + 8;
    EXPECT_EQ(Bytes(file.begin() + pageNumberValue, file.begin() + pageNumberValue + 4), (Bytes{0, 0, 1, 0}));
}

// Only size and page number are set again for the second page, so the other settings have to come
// from the first. The offsets run d1 = 8 + 100 + 58 = 166, second data at 166 + 246 = 412, and d2
// = 412 + 51 + 58 = 521.
TEST_F(TiffWriterTest, PagesAreLinkedAndEntriesCarryOver) {
    const Bytes first = SomeData(100, 2);
    const Bytes second = SomeData(51, 3);
    TiffWriter writer;
    Start(writer);
    writer.SetCoding(kCodingG3TwoD, 1);
    writer.SetFillOrder(2);
    writer.SetOrientation(4);
    writer.SetSize(1728, 1100);
    writer.SetPageNumber(0, 2);
    const uint32_t d1 = WritePage(writer, first, 204, 98);
    writer.SetSize(2048, 1200);
    writer.SetPageNumber(1, 2);
    const uint32_t d2 = WritePage(writer, second, 204, 196);
    writer.Close();
    ASSERT_TRUE(writer.ok());

    const Bytes file = ReadWholeFile(path_);
    EXPECT_EQ(file.size(), 8 + first.size() + second.size() + 2 * kPageOverhead);
    EXPECT_EQ(GetLe32(&file[4]), d1);
    const std::vector<Directory> dirs = AllDirectories(file);
    ASSERT_EQ(dirs.size(), 2u);
    EXPECT_EQ(dirs[0].next, d2);
    EXPECT_EQ(dirs[1].next, 0u);

    const uint32_t secondData = d1 + kTiffDirectoryBytes;
    EXPECT_EQ(dirs[1].Find(273).value, secondData);
    EXPECT_EQ(Bytes(file.begin() + secondData, file.begin() + secondData + 51), second);
    EXPECT_EQ(d2, secondData + 51 + 58);
    for (uint16_t tag : {uint16_t{259}, uint16_t{262}, uint16_t{266}, uint16_t{274}, uint16_t{292}}) {
        EXPECT_EQ(dirs[1].Find(tag), dirs[0].Find(tag)) << "tag " << tag << " should carry over";
    }
    EXPECT_EQ(dirs[1].Find(259).value, 3u);
    // In T4Options bit 0 means two-dimensional coding and bit 2 means fill bits before the EOL, so
    // 1 + 4 = 5.
    EXPECT_EQ(dirs[1].Find(292).value, 5u);
    EXPECT_EQ(dirs[1].Find(274).value, 4u);
    // The index is in the low half and the count in the high half, so page 1 of 2 reads as
    // 0x20001.
    EXPECT_EQ(dirs[1].Find(297).value, 1u | (2u << 16));
    EXPECT_EQ(dirs[1].Find(278).value, 1200u);
    // Entry 283 holds an offset, so the resolution itself is read from where it points. The two
    // pages differ, 98 and 196, which shows that each has a trailer of its own.
    EXPECT_EQ(GetLe32(&file[dirs[0].Find(283).value]), 98u);
    EXPECT_EQ(GetLe32(&file[dirs[1].Find(283).value]), 196u);
}

// Writes one page for each coding into a single file. The order of the cases matters, because a
// coding outside the table keeps the values of the page before it; moving a row can change what
// the next one should expect.
TEST_F(TiffWriterTest, CodingsGiveCompressionAndOptions) {
    struct Case {
        int coding;
        int photometric;
        uint16_t compression;
        uint16_t optionsTag;
        uint32_t options;
    };
    // Options tag 0: the page has none, as only Group 3 pages take
    // T4Options and only Group 4 pages T6Options.
    const Case cases[] = {
        // A coding outside the table on the first page: the file stays a
        // valid uncompressed TIFF.
        {kCodingUnknown, 0, 1, 0, 0},       {kCodingUncompressed, 0, 1, 0, 0},
        {kCodingMhByteAligned, 1, 2, 0, 0}, {kCodingMhWordAligned, 0, 32771, 0, 0},
        {kCodingG3OneD, 0x101, 3, 292, 4},  // only the low byte of the photometric value
        {kCodingG3TwoD, 0, 3, 292, 5},      {kCodingG4, 0, 4, 293, 0},
        {kCodingRle, 1, 4, 293, 0},  // outside the table: the previous page's values stay
        {kCodingPackBits, 0, 32773, 0, 0},  {9, 0, 32773, 0, 0},
    };
    TiffWriter writer;
    Start(writer);
    // Eight pixels in one row make one uncompressed byte, which matches the single byte of data
    // given to each page.
    writer.SetSize(8, 1);
    for (const Case& c : cases) {
        writer.SetCoding(c.coding, c.photometric);
        WritePage(writer, {0});
    }
    writer.Close();
    const std::vector<Directory> dirs = AllDirectories(ReadWholeFile(path_));
    // This has to be fatal, since the loop below uses the same index for both lists.
    ASSERT_EQ(dirs.size(), std::size(cases));
    for (size_t i = 0; i < dirs.size(); ++i) {
        const Case& c = cases[i];
        const Directory& d = dirs[i];
        // The compression can be read by position, because the entries that may be absent all have
        // higher tags and so come after index 4 and 5.
        EXPECT_EQ(d.entries[4], (Entry{259, 3, 1, c.compression})) << "coding " << c.coding;
        const Entry options = c.optionsTag == 0 ? Entry{} : Entry{c.optionsTag, 4, 1, c.options};
        // Both option tags are looked up for every case: the one expected must match in full, and
        // the other must be absent.
        EXPECT_EQ(d.Find(292), options.tag == 292 ? options : Entry{}) << "coding " << c.coding;
        EXPECT_EQ(d.Find(293), options.tag == 293 ? options : Entry{}) << "coding " << c.coding;
        // The photometric value is taken even when the coding is unknown: the kCodingRle case
        // keeps compression 4 but still writes its own 1. For 0x101 the low byte gives 1.
        EXPECT_EQ(d.entries[5].value, static_cast<uint32_t>(c.photometric & 0xFF)) << "coding " << c.coding;
    }
}

// Each case passes both option values, but only the one that fits the compression may be written:
// t6 for 4, t4 for 3, neither for the others. The values differ in the first two cases, so a
// mix-up would show.
TEST_F(TiffWriterTest, SourceCompressionChoosesTheOptionsTag) {
    struct Case {
        uint16_t compression;
        uint32_t t4;
        uint32_t t6;
        Entry options;
    };
    // An options entry of tag 0: none is written.
    const Case cases[] = {
        {4, 5, 2, {293, 4, 1, 2}}, {3, 1, 9, {292, 4, 1, 1}}, {2, 0, 0, {}}, {32773, 7, 7, {}}, {1, 4, 0, {}},
    };
    TiffWriter writer;
    Start(writer);
    for (const Case& c : cases) {
        writer.SetSourceCompression(c.compression, c.t4, c.t6);
        WritePage(writer, {0});
    }
    writer.Close();
    const std::vector<Directory> dirs = AllDirectories(ReadWholeFile(path_));
    ASSERT_EQ(dirs.size(), std::size(cases));
    for (size_t i = 0; i < dirs.size(); ++i) {
        EXPECT_EQ(dirs[i].entries[4].value, cases[i].compression);
        const Entry options = cases[i].options;
        EXPECT_EQ(dirs[i].Find(292), options.tag == 292 ? options : Entry{}) << "compression " << cases[i].compression;
        EXPECT_EQ(dirs[i].Find(293), options.tag == 293 ? options : Entry{}) << "compression " << cases[i].compression;
        EXPECT_EQ(dirs[i].entries[5].value, 0u);
    }
}

// Three pages with different strip settings in one file. The first starts its tables at 8 + 175 =
// 183 and its trailer at 183 + 24 = 207, which puts its directory at 265.
TEST_F(TiffWriterTest, StripsKeepTheirTablesForOnePageOnly) {
    const Bytes strips = SomeData(175, 4);
    const uint32_t counts[] = {100, 50, 25};
    TiffWriter writer;
    Start(writer);
    writer.SetSourceCompression(4, 0, 0);
    writer.SetSize(1728, 20);
    writer.SetStrips(3, 8, counts);
    const uint32_t d = 8;
    const uint32_t tables = d + 175;
    // Three offsets and three byte counts of 4 bytes each make 24 bytes of tables between the data
    // and the trailer.
    const uint32_t f = tables + 24;
    const uint32_t dir1 = writer.AppendPageStrips(strips.data(), 175, 200, 200, 2);
    EXPECT_EQ(dir1, f + 58);
    writer.WriteDirectory(dir1);

    // The next page has one strip; nothing of the table above may leak in.
    const Bytes single = SomeData(10, 5);
    writer.SetSize(1728, 30);
    const uint32_t dir2 = WritePage(writer, single);

    // One strip through AppendPageStrips: the entries hold offset and count
    // themselves, as TIFF requires when they fit the value field, and the
    // strip holds every row whatever rows per strip was given.
    const uint32_t one[] = {10};
    // 16 rows per strip is given for a page of 30 rows, and the check on entry 278 below expects
    // 30.
    writer.SetStrips(1, 16, one);
    writer.SetSize(1728, 30);
    const uint32_t dir3 = writer.AppendPageStrips(single.data(), 10, 200, 200, 2);
    writer.WriteDirectory(dir3);
    writer.Close();
    ASSERT_TRUE(writer.ok());

    const Bytes file = ReadWholeFile(path_);
    EXPECT_EQ(file.size(), 8 + 175 + 24 + 10 + 10 + 3 * kPageOverhead);
    const uint32_t expectedOffsets[] = {d, d + 100, d + 150};
    for (size_t i = 0; i < 3; ++i) {
        // The offset table comes first, then the counts 12 bytes later. Each offset is the one
        // before plus its strip's length: 8, 108, 158.
        EXPECT_EQ(GetLe32(&file[tables + 4 * i]), expectedOffsets[i]);
        EXPECT_EQ(GetLe32(&file[tables + 12 + 4 * i]), counts[i]);
    }
    const std::vector<Directory> dirs = AllDirectories(file);
    ASSERT_EQ(dirs.size(), 3u);
    // With several strips the value is the offset of the table; with a count of 1, as on the later
    // pages, it is the strip offset itself.
    EXPECT_EQ(dirs[0].Find(273), (Entry{273, 4, 3, tables}));
    EXPECT_EQ(dirs[0].Find(279), (Entry{279, 4, 3, tables + 12}));
    EXPECT_EQ(dirs[0].Find(278).value, 8u);
    EXPECT_EQ(dirs[0].Find(282).value, f);
    EXPECT_EQ(dirs[0].Find(306).value, f + 38);

    const uint32_t secondData = dir1 + kTiffDirectoryBytes;
    EXPECT_EQ(dirs[1].Find(273), (Entry{273, 4, 1, secondData}));
    EXPECT_EQ(dirs[1].Find(279), (Entry{279, 4, 1, 10}));
    EXPECT_EQ(dirs[1].Find(278).value, 30u);
    EXPECT_EQ(dir2, secondData + 10 + 58);

    const uint32_t thirdData = dir2 + kTiffDirectoryBytes;
    EXPECT_EQ(dirs[2].Find(273), (Entry{273, 4, 1, thirdData}));
    EXPECT_EQ(dirs[2].Find(279), (Entry{279, 4, 1, 10}));
    EXPECT_EQ(dirs[2].Find(278).value, 30u);
}

// What a copied page says of itself is kept where it can exceed what the
// old entries held: RowsPerStrip past 16 bits, a min-is-black
// photometric. Resolutions of 0 are left out, and the directory then
// shorter than its room still links on to the next page.
TEST_F(TiffWriterTest, CopiedPagesKeepRowsPerStripPhotometricAndKnownResolutions) {
    const Bytes strips = SomeData(30, 6);
    const uint32_t counts[] = {20, 10};
    struct Case {
        uint16_t photometric;
        uint32_t x, y;
        uint16_t written;  // photometric written
    };
    // The last case gives a photometric value of 5, which is neither 0 nor 1, and expects 0 to be
    // written. The first three cover one resolution missing on either side, then both.
    const Case cases[] = {{1, 204, 0, 1}, {0, 0, 196, 0}, {1, 0, 0, 1}, {5, 200, 200, 0}};
    TiffWriter writer;
    Start(writer);
    writer.SetSourceCompression(4, 0, 0);
    for (const Case& c : cases) {
        // Two strips of 70000 rows make up 140000. Both numbers are above 65535, so a 16-bit field
        // would cut them.
        writer.SetSize(64, 140000);
        writer.SetPhotometric(c.photometric);
        writer.SetStrips(2, 70000, counts);
        writer.WriteDirectory(writer.AppendPageStrips(strips.data(), 30, c.x, c.y, 2));
    }
    writer.Close();
    ASSERT_TRUE(writer.ok());
    const std::vector<Directory> dirs = AllDirectories(ReadWholeFile(path_));
    ASSERT_EQ(dirs.size(), std::size(cases));
    for (size_t i = 0; i < dirs.size(); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(dirs[i].Find(278), (Entry{278, 4, 1, 70000})) << i;
        EXPECT_EQ(dirs[i].Find(262).value, c.written) << i;
        // Find gives tag 0 for a missing entry, so comparing the tag tests presence alone.
        EXPECT_EQ(dirs[i].Find(282).tag, c.x != 0 ? 282 : 0) << i;
        EXPECT_EQ(dirs[i].Find(283).tag, c.y != 0 ? 283 : 0) << i;
    }
}

TEST_F(TiffWriterTest, ByteOrderMarks) {
    const std::pair<uint16_t, Bytes> cases[] = {
        {kByteOrderIntel, {'I', 'I'}},
        {kByteOrderFaxwizard, {'F', 'F'}},
        {kByteOrderMotorola, {'I', 'I'}},  // the numbers are little-endian whatever the source was
    };
    for (const auto& [mark, expected] : cases) {
        TiffWriter writer;
        Start(writer, mark);
        writer.Close();
        Bytes header = expected;
        // Magic number 42 and a first link of 8, both little-endian, follow the two mark bytes;
        // the whole file is 8 bytes.
        header.insert(header.end(), {42, 0, 8, 0, 0, 0});
        // With no page the header's link points just past itself.
        EXPECT_EQ(ReadWholeFile(path_), header) << mark;
        EXPECT_TRUE(writer.ok());
    }
}

TEST_F(TiffWriterTest, UncreatableFileMakesEveryStepDoNothing) {
    // The parent folder does not exist, and Create is expected to fail rather than make it.
    const std::string path = (dir_ / "no-such-folder" / "out.tif").string();
    TiffWriter writer;
    EXPECT_FALSE(writer.Create(path, kByteOrderIntel));
    EXPECT_FALSE(writer.IsOpen());
    EXPECT_FALSE(writer.ok());
    writer.WriteHeader();
    writer.SetFixedEntries();
    writer.SetCoding(kCodingG4, 0);
    writer.SetSize(1728, 10);
    const Bytes data(10, 0);
    const uint32_t counts[] = {5, 5};
    writer.SetStrips(2, 5, counts);
    // An offset of 0 stands for a refused page. It can't be mistaken for a real one, since the
    // header takes the first 8 bytes.
    EXPECT_EQ(writer.AppendPageStrips(data.data(), 10, 200, 200, 2), 0u);
    EXPECT_EQ(writer.AppendPage(data.data(), 10, 200, 200, 2), 0u);
    writer.WriteDirectory(0);
    writer.Close();
    // Closing does not clear the failure, so a caller may check ok() once at the end.
    EXPECT_FALSE(writer.ok());
    EXPECT_FALSE(fs::exists(path));
}

// Each refusal leaves the file as it was before the step: a valid file of
// the pages written so far.
TEST_F(TiffWriterTest, RefusedPagesFailTheWriter) {
    const Bytes data(100, 0);
    struct Case {
        const char* name;
        std::function<uint32_t(TiffWriter&)> step;
    };
    const Case cases[] = {
        {"offsets would pass 4 GiB",
         [&](TiffWriter& w) {
             // One byte more than fits: the data is never read.
             const uint32_t length = 0xFFFFFFFFu - 8 - kPageOverhead + 1;
             return w.AppendPage(data.data(), length, 200, 200, 2);
         }},
        {"strip tables would pass 4 GiB",
         [&](TiffWriter& w) {
             const uint32_t counts[] = {1, 1};
             w.SetStrips(2, 1, counts);
             // Two strips need 16 bytes of tables. This length leaves room for only 15, so the
             // page would fit without its tables and is refused because of them.
             return w.AppendPageStrips(data.data(), 0xFFFFFFFFu - 8 - kPageOverhead - 15, 200, 200, 2);
         }},
        {"strips longer than the data",
         [&](TiffWriter& w) {
             // The counts add up to 101, one more than the 100 bytes of data.
             const uint32_t counts[] = {60, 41};
             w.SetStrips(2, 8, counts);
             return w.AppendPageStrips(data.data(), 100, 200, 200, 2);
         }},
        {"no data", [&](TiffWriter& w) { return w.AppendPage(nullptr, 100, 200, 200, 2); }},
        {"directory of the last page not written",
         [&](TiffWriter& w) {
             // The first page is accepted but its directory is still owed, so the second append
             // must return 0.
             w.AppendPage(data.data(), 100, 200, 200, 2);
             return w.AppendPage(data.data(), 100, 200, 200, 2);
         }},
    };
    for (const Case& c : cases) {
        TiffWriter writer;
        Start(writer);
        EXPECT_EQ(c.step(writer), 0u) << c.name;
        EXPECT_FALSE(writer.ok()) << c.name;
        writer.Close();
    }

    TiffWriter wrongOffset;
    Start(wrongOffset);
    const uint32_t directory = wrongOffset.AppendPage(data.data(), 100, 200, 200, 2);
    // One byte off is enough to be refused: the offset must be exactly the one AppendPage
    // returned.
    wrongOffset.WriteDirectory(directory + 1);
    EXPECT_FALSE(wrongOffset.ok());

    // The link to the page already points at the directory never written.
    TiffWriter closedEarly;
    Start(closedEarly);
    EXPECT_NE(closedEarly.AppendPage(data.data(), 100, 200, 200, 2), 0u);
    // An owed directory is no failure while the file is open; only closing without it makes the
    // writer fail.
    EXPECT_TRUE(closedEarly.ok());
    closedEarly.Close();
    EXPECT_FALSE(closedEarly.ok());

    TiffWriter noHeader;
    ASSERT_TRUE(noHeader.Create(path_, kByteOrderIntel));
    EXPECT_EQ(noHeader.AppendPage(data.data(), 100, 200, 200, 2), 0u);
    EXPECT_FALSE(noHeader.ok());
    noHeader.Close();
    // No writer in this test has finished a file under this name, so nothing can be read from it.
    EXPECT_TRUE(ReadWholeFile(path_).empty());
}

// A file that failed part way never takes its name: whatever had the
// name keeps it, and no temporary file is left beside it.
TEST_F(TiffWriterTest, RefusedPageLeavesTheNameAsItWas) {
    const Bytes older = {'o', 'l', 'd'};
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the writer starts.
    std::ofstream(path_, std::ios::binary) << "old";
    const Bytes data = SomeData(20, 6);
    TiffWriter writer;
    Start(writer);
    WritePage(writer, data);
    // The length alone is too large: 0xFFFFFF00 is 256 bytes short of 4 GiB and the file already
    // holds 332. The call must refuse before reading, as `data` has only 20 bytes.
    EXPECT_EQ(writer.AppendPage(data.data(), 0xFFFFFF00u, 200, 200, 2), 0u);
    EXPECT_FALSE(writer.Close());
    EXPECT_EQ(ReadWholeFile(path_), older);
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(path_).parent_path())) {
        files += entry.is_regular_file() ? 1 : 0;
    }
    // The folder belongs to this test alone, so one file means just the old one; a temporary file
    // left behind would make two.
    EXPECT_EQ(files, 1u);

    // The same pages without the refused one replace it whole.
    TiffWriter good;
    Start(good);
    const uint32_t d1 = WritePage(good, data);
    EXPECT_TRUE(good.Close());
    const Bytes file = ReadWholeFile(path_);
    // 8 + 20 + 304 = 332 bytes, with none of the three old bytes left.
    EXPECT_EQ(file.size(), 8 + 20 + kPageOverhead);
    const std::vector<Directory> dirs = AllDirectories(file);
    ASSERT_EQ(dirs.size(), 1u);
    EXPECT_EQ(GetLe32(&file[4]), d1);
}

}  // namespace
}  // namespace quillon
