// The table decoder against the tree decoder it must equal: the same page
// results, rows and reader state for clean, damaged and random data in
// every coding and both bit orders, and the same line results, runs, rows
// and bit positions line by line.
#include <gtest/gtest.h>

#include <array>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "codec/Detection.h"
#include "codec/FaxDecoder.h"
#include "codec/RunList.h"
#include "formats/RawScratchFiles.h"
#include "tests/encoder/FaxEncoder.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

namespace quillon {
namespace {

using testing::EncodeOptions;
using testing::Scheme;

// The name goes into the failure messages, and the detection test also looks for "clean" to pick
// the stream that must be recognised, so that name cannot be changed in one place only.
struct Stream {
    std::string name;
    std::vector<uint8_t> bytes;
};

// Clean data of one scheme, then the same data damaged: flipped bits,
// cut short, zeros and ones spliced in; and noise. Group 3 and Group 4
// data comes once more with stretches of uncompressed mode, clean and
// damaged.
std::vector<Stream> StreamsFor(Scheme scheme, int bitOrder, int width, uint32_t seed) {
    // All the randomness here comes from the seed, so a failing stream can be made again from its
    // name and seed. The generator is shared by the steps below: adding or moving a random() call
    // changes all the damage that follows it.
    EncodeOptions options;
    options.scheme = scheme;
    options.bitOrder = bitOrder;
    options.k = 3;
    const std::vector<uint8_t> clean = testing::Encode(testing::PatternRows(width, 40, seed), options);
    std::vector<Stream> out{{"clean", clean}};
    std::mt19937 random(seed);
    for (int i = 0; i < 12; ++i) {
        std::vector<uint8_t> damaged = clean;
        // Gives 1 to 6 flips, twice over: i = 0 flips one bit, i = 5 six, and i = 6 one again. The
        // same bit may be drawn twice and so end up as it was.
        const int flips = 1 + i % 6;
        for (int f = 0; f < flips; ++f) {
            const size_t bit = random() % (damaged.size() * 8);
            damaged[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
        }
        out.push_back({"flipped " + std::to_string(i), damaged});
    }
    for (int i = 0; i < 6; ++i) {
        // The length runs from 0 to one less than the full size, so a cut stream can be empty but
        // is never whole.
        const size_t length = random() % clean.size();
        out.push_back({"cut at " + std::to_string(length),
                       std::vector<uint8_t>(clean.begin(), clean.begin() + static_cast<long>(length))});
    }
    for (uint8_t fill : {uint8_t{0x00}, uint8_t{0xFF}}) {
        std::vector<uint8_t> spliced = clean;
        const size_t at = random() % clean.size();
        // The 24 bytes are put in between, not written over data, so 192 equal bits interrupt the
        // code and everything after them keeps its place within its byte.
        spliced.insert(spliced.begin() + static_cast<long>(at), 24, fill);
        out.push_back({"spliced " + std::to_string(fill), spliced});
    }
    std::vector<uint8_t> noise(3000);
    for (uint8_t& b : noise) b = static_cast<uint8_t>(random());
    out.push_back({"noise", noise});
    // The two byte and word aligned schemes stop at 22 streams. The others get 12 more with
    // uncompressed stretches, which makes 34 for Group 4, and the Group 3 schemes a further 5 with
    // filled EOLs, which makes 39.
    if (scheme != Scheme::kMhByteAligned && scheme != Scheme::kMhWordAligned) {
        EncodeOptions mixed = options;
        mixed.stretches = testing::MixedStretches(width, 40, seed);
        const std::vector<uint8_t> stretched = testing::Encode(testing::PatternRows(width, 40, seed + 2), mixed);
        out.push_back({"uncompressed", stretched});
        for (int i = 0; i < 8; ++i) {
            std::vector<uint8_t> damaged = stretched;
            // One to three flips, fewer than above: i = 0 flips one bit and i = 2 three.
            for (int f = 0; f <= i % 3; ++f) {
                const size_t bit = random() % (damaged.size() * 8);
                damaged[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
            }
            out.push_back({"uncompressed, flipped " + std::to_string(i), damaged});
        }
        for (int i = 0; i < 3; ++i) {
            const size_t length = random() % stretched.size();
            out.push_back({"uncompressed, cut at " + std::to_string(length),
                           std::vector<uint8_t>(stretched.begin(), stretched.begin() + static_cast<long>(length))});
        }
    }
    if (scheme == Scheme::kG3OneD || scheme == Scheme::kG3TwoD) {
        // Fill before each EOL so that it ends on a byte: EOLs after every
        // number of zeros, read by the trees in either of their step forms.
        options.byteAlignedEol = true;
        std::vector<uint8_t> filled = testing::Encode(testing::PatternRows(width, 40, seed + 1), options);
        out.push_back({"filled", filled});
        for (int i = 0; i < 4; ++i) {
            std::vector<uint8_t> damaged = filled;
            const size_t bit = random() % (damaged.size() * 8);
            damaged[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
            out.push_back({"filled, flipped " + std::to_string(i), damaged});
        }
    }
    return out;
}

// Where a decoder's reader stands after a call. Equal rows are not enough for the two decoders to
// agree: if one stopped a bit further on, the next line or page read from there would differ. The
// defaulted comparison covers each field, so a field added here is compared without further
// changes.
struct ReaderState {
    int32_t position, mark, savedFlagPosition;
    int16_t currentByte;
    uint8_t bitPosition;
    bool operator==(const ReaderState&) const = default;
};

ReaderState StateOf(const FaxDecoder& d) {
    // The order must follow the fields of ReaderState. The first three share a type, so swapping
    // two of them would still compile and would only mislabel the failure messages.
    return {d.position, d.mark, d.savedFlagPosition, d.currentByte, d.bitPosition};
}

std::string Describe(const ReaderState& s) {
    return "byte " + std::to_string(s.position) + " bit " + std::to_string(s.bitPosition) + " current " +
           std::to_string(s.currentByte) + " mark " + std::to_string(s.mark) + " flag " +
           std::to_string(s.savedFlagPosition);
}

// Every way of decoding a page, as the document and formats call them.
enum class PageCall { kMhByte, kMhWord, kG3OneD, kG3TwoD, kLinePrefixed, kLineComplete, kG4 };
// The tests loop over this list, so a new PageCall is compared only once it is added here as well.
// It also needs its entry in kCodings in DecodeWith.
constexpr PageCall kPageCalls[] = {PageCall::kMhByte, PageCall::kMhWord,       PageCall::kG3OneD,
                                   PageCall::kG3TwoD, PageCall::kLinePrefixed, PageCall::kLineComplete,
                                   PageCall::kG4};

// All that a page decoding leaves behind, copied out so that it can be compared after the decoder
// and its page are gone.
struct PageOutcome {
    int result = 0;
    int32_t height = 0;
    std::vector<uint8_t> raster;
    ReaderState state{};
    // The damage report: lines, longest run, first row.
    std::array<int32_t, 3> damage{};
};

PageOutcome DecodeWith(const std::vector<uint8_t>& data, PageCall call, int bitOrder, int width, bool reference) {
    // Indexed by the value of the PageCall, so the entries must stay in the order of the
    // enumerators. The line-prefixed and line-complete calls both start from the one-dimensional
    // Group 3 coding and differ only in the flag given to DecodeG3LinePrefixed.
    static const uint8_t kCodings[] = {kCodingMhByteAligned, kCodingMhWordAligned, kCodingG3OneD, kCodingG3TwoD,
                                       kCodingG3OneD,        kCodingG3OneD,        kCodingG4};
    FaxDecoder d;
    const int32_t size = static_cast<int32_t>(data.size());
    if (call == PageCall::kG4) {
        d.InitG4(data.data(), size, static_cast<uint8_t>(bitOrder), kG4NoOptions, 0, 3);
    } else {
        d.Init(data.data(), size, static_cast<uint8_t>(bitOrder), kCodings[static_cast<int>(call)], 1);
    }
    // The only difference between the two decodings of a comparison: 1 picks the tree decoder, 0
    // the table decoder. Data, coding, order and dimensions are the same for both.
    d.referenceDecoding = reference ? 1 : 0;
    d.SetDimensions(width, 30);
    BilevelPage page;
    PageOutcome out;
    switch (call) {
        case PageCall::kG4: out.result = d.DecodeG4Page(page); break;
        case PageCall::kLinePrefixed: out.result = d.DecodeG3LinePrefixed(page, true); break;
        case PageCall::kLineComplete: out.result = d.DecodeG3LinePrefixed(page, false); break;
        default: out.result = d.DecodePage(page); break;
    }
    out.height = page.height;
    out.damage = {page.damage.lines, page.damage.longestRun, page.damage.firstRow};
    // A decoding that made no pixels leaves the raster empty, so two such outcomes compare equal,
    // and one with pixels against one without does not.
    if (page.pixels) out.raster.assign(page.pixels.data(), page.pixels.data() + page.pixels.size());
    out.state = StateOf(d);
    return out;
}

// The fast build draws a whole row from its run list at once.
TEST(TableDecoder, DrawingARowFromItsRunsEqualsDrawingEachRun) {
    std::mt19937 random(5);
    // Widths at, around and far past a 64-pixel word, and one that needs
    // more edge words than the drawing keeps on the stack.
    for (uint32_t width : {1u, 7u, 63u, 64u, 65u, 128u, 1728u, 2432u, 9000u}) {
        for (int sense : {0, 1}) {
            for (int trial = 0; trial < 40; ++trial) {
                std::vector<uint32_t> runs;
                uint64_t sum = 0;
                // Short and long runs, empty ones, and often more pixels
                // than the row holds.
                const uint64_t target = width + (trial % 3 == 0 ? random() % 300 : 0);
                // The second condition bounds the list when many runs are empty: at width 1 it
                // stops at 12 runs, whatever their sum.
                while (sum < target && runs.size() < 4 * width + 8) {
                    // Trials 1, 5, 9 and so on draw runs of 0 to 2 pixels, the other odd trials 0
                    // to 8, and the even ones 0 to 199. A run of 0 matters because it still
                    // changes the colour of the next one.
                    const auto run =
                        static_cast<uint32_t>(trial % 4 == 1 ? random() % 3 : random() % (trial % 2 ? 9 : 200));
                    runs.push_back(run);
                    sum += run;
                }
                // At width 1728 this is 216 + 3 = 219 bytes. The spare bytes are compared with the
                // rest, so a word written past the row by only one of the two drawings shows up.
                const uint32_t bytes = (width + 7) / 8 + 3;  // stride past the row's own bytes
                std::vector<uint8_t> one(bytes), each(bytes);
                RowWriter a;
                a.Point(one.data(), width, bytes);
                a.PutRuns(runs.data(), static_cast<uint32_t>(runs.size()), sense);
                RowWriter b;
                b.Point(each.data(), width, bytes);
                // PutRuns alternates the colours by itself, while here each colour is worked out:
                // with sense 0 the runs go 0, 1, 0, 1, and with sense 1 they go 1, 0, 1, 0.
                for (size_t i = 0; i < runs.size(); ++i) b.PutRun(runs[i], static_cast<int>(i & 1) ^ sense);
                ASSERT_EQ(one, each) << "width " << width << ", sense " << sense << ", trial " << trial;
                // Both writers must also end at the same position, including after runs that ask
                // for more pixels than the row has.
                ASSERT_EQ(a.position, b.position);
            }
        }
    }
}

TEST(TableDecoder, PagesEqualTheTreeDecoder) {
    const Scheme schemes[] = {Scheme::kMhByteAligned, Scheme::kMhWordAligned, Scheme::kG3OneD, Scheme::kG3TwoD,
                              Scheme::kG4};
    int compared = 0;
    // 203 pixels fill 25 bytes and 3 bits, so that rows ending inside a byte are covered next to
    // the 216 whole bytes of 1728.
    for (int width : {1728, 203}) {
        for (Scheme scheme : schemes) {
            for (int bitOrder : {1, 2}) {
                const uint32_t seed = static_cast<uint32_t>(width * 31 + static_cast<int>(scheme) * 7 + bitOrder);
                for (const Stream& stream : StreamsFor(scheme, bitOrder, width, seed)) {
                    // Every call on every stream: data in the wrong coding is
                    // damage of the hardest kind.
                    for (PageCall call : kPageCalls) {
                        const PageOutcome table = DecodeWith(stream.bytes, call, bitOrder, width, false);
                        const PageOutcome tree = DecodeWith(stream.bytes, call, bitOrder, width, true);
                        const std::string where = "width " + std::to_string(width) + ", scheme " +
                                                  std::to_string(static_cast<int>(scheme)) + ", order " +
                                                  std::to_string(bitOrder) + ", " + stream.name + ", call " +
                                                  std::to_string(static_cast<int>(call));
                        ASSERT_EQ(table.result, tree.result) << where;
                        ASSERT_EQ(table.height, tree.height) << where;
                        ASSERT_EQ(table.damage, tree.damage) << where;
                        // Compared inside ASSERT_TRUE so that a failure names the case and does
                        // not print raster bytes.
                        ASSERT_TRUE(table.raster == tree.raster) << where;
                        ASSERT_EQ(table.state, tree.state)
                            << where << ": table at " << Describe(table.state) << ", tree at " << Describe(tree.state);
                        ++compared;
                    }
                }
            }
        }
    }
    // Guards against loops that quietly compare little. Each width and order has 22 + 22 + 39 + 39
    // + 34 = 156 streams, so 4 such pairs with 7 calls each make 4368 comparisons.
    EXPECT_GT(compared, 1000);
}

// White lines across the page are taken whole, as their codes, and lines
// that end well are decoded as change lists; both give way to the line
// decoders near the end of the data. Pages of white lines and text, with
// and without RTC or EOFB, cut at each of their last bytes, at widths with
// one make-up code per white line, none, and two.
TEST(TableDecoder, WhiteLinesAndTheLastBytesEqualTheTreeDecoder) {
    const Scheme schemes[] = {Scheme::kMhByteAligned, Scheme::kMhWordAligned, Scheme::kG3OneD, Scheme::kG3TwoD,
                              Scheme::kG4};
    // Make-up codes reach 2560 and the closing code 63, so 2623 is the longest white line with a
    // single make-up code. 2700 needs two, 2560 and 128, with 12 left over; 40 needs none.
    for (int width : {1728, 2432, 40, 64, 2623, 2700}) {
        testing::PixelRows rows = testing::BlankRows(width, 5);
        const testing::PixelRows text = testing::PatternRows(width, 4, static_cast<uint32_t>(width));
        rows.insert(rows.end(), text.begin(), text.end());
        // Adds three white rows after the text, 12 rows in all, so the cuts below fall in or close
        // to white lines at the end of the data.
        rows.resize(rows.size() + 3, testing::PixelRow(static_cast<size_t>(width), 0));
        for (Scheme scheme : schemes) {
            for (int bitOrder : {1, 2}) {
                for (bool ending : {false, true}) {
                    EncodeOptions options;
                    options.scheme = scheme;
                    options.bitOrder = bitOrder;
                    options.k = 2;
                    options.rtc = ending;
                    options.eofb = ending;
                    const std::vector<uint8_t> coded = testing::Encode(rows, options);
                    // Tries 13 lengths, from 12 bytes short up to the whole: 100 coded bytes give
                    // cuts at 88 to 100. The test on the size keeps the unsigned subtraction from
                    // wrapping around for very short data.
                    for (size_t cut = coded.size() > 12 ? coded.size() - 12 : 0; cut <= coded.size(); ++cut) {
                        // Each cut gets a vector of its own, so the bytes after it are really
                        // absent and not merely beyond the stated size.
                        const std::vector<uint8_t> bytes(coded.begin(), coded.begin() + static_cast<long>(cut));
                        for (PageCall call : kPageCalls) {
                            const PageOutcome table = DecodeWith(bytes, call, bitOrder, width, false);
                            const PageOutcome tree = DecodeWith(bytes, call, bitOrder, width, true);
                            const std::string where = "width " + std::to_string(width) + ", scheme " +
                                                      std::to_string(static_cast<int>(scheme)) + ", order " +
                                                      std::to_string(bitOrder) + ", cut at " + std::to_string(cut) +
                                                      " of " + std::to_string(coded.size()) + ", call " +
                                                      std::to_string(static_cast<int>(call));
                            ASSERT_EQ(table.result, tree.result) << where;
                            ASSERT_EQ(table.height, tree.height) << where;
                            ASSERT_EQ(table.damage, tree.damage) << where;
                            ASSERT_TRUE(table.raster == tree.raster) << where;
                            ASSERT_EQ(table.state, tree.state) << where;
                        }
                    }
                }
            }
        }
    }
}

// Two decoders on the same data, one line at a time.
struct LineRun {
    // The decoder is given a pointer to the caller's bytes, so the stream has to outlive the
    // LineRun.
    FaxDecoder d;
    std::vector<uint8_t> row;
    RowWriter writer;
    RunList current;
    RunList reference;

    LineRun(const std::vector<uint8_t>& data, int bitOrder, int width, bool referenceDecoding)
        : row(static_cast<size_t>((width + 7) / 8)) {
        // The Group 4 set-up serves streams of every scheme here, because Line calls the line
        // decoders directly and chooses the coding by its kind argument.
        d.InitG4(data.data(), static_cast<int32_t>(data.size()), static_cast<uint8_t>(bitOrder), kG4NoOptions, 0, 3);
        d.referenceDecoding = referenceDecoding ? 1 : 0;
        d.SetDimensions(width, 1);
        current.Allocate(width);
        reference.Allocate(width);
        // The first two-dimensional line has no line above it to refer to; the standards take an
        // all-white one in its place.
        reference.SetAllWhite(width);
    }
    int Line(int kind) {
        writer.Start(row.data(), static_cast<uint32_t>(d.width), static_cast<uint32_t>(row.size()));
        current.Clear();
        int32_t total = 0;
        int result = 0;
        switch (kind) {
            case 0: result = d.DecodeMhLine(writer, &current); break;
            case 1: result = d.Decode2dLine(writer, current, reference); break;
            default: result = d.DecodeG4Line(writer, current, reference, total); break;
        }
        // Only a line with a positive result becomes the reference for the next. After a failed
        // line the last good one stays, so a partly filled run list is not used as a reference.
        if (result > 0) reference.CopyFrom(current);
        return result;
    }
    std::vector<uint32_t> Runs() const {
        // Only the first size items belong to the line. Whatever lies beyond them in the list is
        // left out of the comparison.
        return std::vector<uint32_t>(current.items.begin(), current.items.begin() + current.size);
    }
};

TEST(TableDecoder, LinesEqualTheTreeDecoderLineByLine) {
    for (Scheme scheme : {Scheme::kG3OneD, Scheme::kG3TwoD, Scheme::kG4}) {
        for (int bitOrder : {1, 2}) {
            const int width = 1728;
            for (const Stream& stream : StreamsFor(scheme, bitOrder, width, 99 + static_cast<uint32_t>(scheme))) {
                LineRun table(stream.bytes, bitOrder, width, false);
                LineRun tree(stream.bytes, bitOrder, width, true);
                // Line kinds in a fixed mixed order, so each reader meets
                // each line decoder at every kind of position.
                for (int line = 0; line < 200; ++line) {
                    // Group 4 streams use kind 2 throughout. Group 3 streams repeat the kinds 0,
                    // 1, 1 whatever their real coding, so a line is often read by the wrong
                    // decoder, which must then fail in the same way on both sides.
                    const int kind = scheme == Scheme::kG4 ? 2 : (line % 3 == 0 ? 0 : 1);
                    const int a = table.Line(kind);
                    const int b = tree.Line(kind);
                    const std::string where =
                        stream.name + ", order " + std::to_string(bitOrder) + ", line " + std::to_string(line);
                    ASSERT_EQ(a, b) << where;
                    ASSERT_EQ(StateOf(table.d), StateOf(tree.d)) << where;
                    ASSERT_EQ(table.Runs(), tree.Runs()) << where;
                    ASSERT_EQ(table.row, tree.row) << where;
                    // Nothing is left to read after these two results, so the remaining lines of
                    // the 200 are skipped.
                    if (a == kLineOutOfData || a == kLineEndOfData) break;
                    // Both decoders look for the next flag or EOL after bad data, so that the
                    // following lines start from a fresh place. Where the search left each reader
                    // is compared through the state after the next line.
                    if (a == kLineInvalidCode || a == kLineUnexpectedEol) {
                        if (scheme == Scheme::kG4) {
                            ASSERT_EQ(table.d.FindFlag(2), tree.d.FindFlag(2)) << where;
                        } else {
                            ASSERT_EQ(table.d.FindEol(), tree.d.FindEol()) << where;
                        }
                    }
                }
            }
        }
    }
}

TEST(TableDecoder, DetectionAndRawStreamsEqualTheTreeDecoder) {
    testing::TempDir dir;
    for (Scheme scheme : {Scheme::kG3OneD, Scheme::kG3TwoD, Scheme::kG4}) {
        for (int bitOrder : {1, 2}) {
            for (const Stream& stream : StreamsFor(scheme, bitOrder, 1728, 7 + static_cast<uint32_t>(scheme))) {
                // The first index is the decoder, 0 for table and 1 for tree, and the second the
                // file, 0 for the page and 1 for the index.
                std::vector<uint8_t> files[2][2];
                int results[2];
                DetectionRecord records[2];
                int detected[2];
                for (int reference = 0; reference < 2; ++reference) {
                    FaxDecoder d;
                    d.Init(stream.bytes.data(), static_cast<int32_t>(stream.bytes.size()), 2, 0, 0);
                    d.referenceDecoding = static_cast<uint8_t>(reference);
                    records[reference].threshold = 10;
                    // The encoder writes no flag runs before its Group 4 data.
                    records[reference].flagCount = 0;
                    // Detection and the raw decoding below run on the same decoder object, in this
                    // order, so a difference in what detection leaves behind can also show in the
                    // files.
                    detected[reference] = scheme == Scheme::kG4 ? DetectG4Width(d, records[reference])
                                                                : DetectG3Coding(d, records[reference]);
                    const std::string page = dir.File("page" + std::to_string(reference));
                    const std::string index = dir.File("index" + std::to_string(reference));
                    results[reference] =
                        scheme == Scheme::kG4
                            ? DecodeRawG4ToFiles(d, page, index, 10, 0, static_cast<uint8_t>(bitOrder), 0, 0)
                            : DecodeRawG3ToFiles(d, page, index, 10, static_cast<uint8_t>(bitOrder), 0, 0);
                    // Read back at once, because the next stream uses the same file names again.
                    files[reference][0] = testing::ReadFileBytes(page);
                    files[reference][1] = testing::ReadFileBytes(index);
                }
                const std::string where = stream.name + ", order " + std::to_string(bitOrder) + ", scheme " +
                                          std::to_string(static_cast<int>(scheme));
                EXPECT_EQ(detected[0], detected[1]) << where;
                // Only the clean stream must be detected, with result 0. For damaged data and
                // noise it is enough that both decoders come to the same answer, whatever it is.
                if (stream.name == "clean") {
                    EXPECT_EQ(detected[0], 0) << where;
                }
                EXPECT_EQ(records[0].width, records[1].width) << where;
                EXPECT_EQ(records[0].coding, records[1].coding) << where;
                EXPECT_EQ(records[0].bitOrder, records[1].bitOrder) << where;
                EXPECT_EQ(records[0].start, records[1].start) << where;
                EXPECT_EQ(results[0], results[1]) << where;
                EXPECT_TRUE(files[0][0] == files[1][0]) << where;
                EXPECT_TRUE(files[0][1] == files[1][1]) << where;
            }
        }
    }
}

}  // namespace
}  // namespace quillon
