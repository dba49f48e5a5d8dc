#include "codec/RawLineSink.h"

#include <gtest/gtest.h>

#include "codec/RawStream.h"
#include "tests/encoder/FaxEncoder.h"
#include "tests/support/PageTools.h"

namespace quillon {
namespace {

using testing::PatternRows;
using testing::PixelRows;

// What a raw decoding told its sink, kept in lists; `keepRows` rows at
// most, and Begin refused with `refuse`.
struct RecordingSink final : RawLineSink {
    size_t keepRows = SIZE_MAX;
    bool refuse = false;
    int begun = 0;
    uint8_t coding = 0;
    int32_t width = 0;
    std::vector<std::vector<uint8_t>> rows;
    std::vector<RawSegment> segments;
    int64_t dropped = 0;
    int finished = 0;
    RawStreamEnd end;

    bool Begin(const BilevelPage& description, uint8_t streamCoding) override {
        ++begun;
        coding = streamCoding;
        width = description.width;
        return !refuse;
    }
    bool Row(const uint8_t* row, size_t bytes) override {
        if (rows.size() >= keepRows) return false;
        rows.emplace_back(row, row + bytes);
        return true;
    }
    void Segment(const RawSegment& segment) override { segments.push_back(segment); }
    void Dropped(int64_t, int64_t lines) override { dropped += lines; }
    void Finish(const RawStreamEnd& e) override {
        ++finished;
        end = e;
    }
    uint64_t SegmentLines() const {
        uint64_t sum = 0;
        for (const RawSegment& s : segments) sum += s.lines;
        return sum;
    }
};

std::vector<uint8_t> TwoPages(testing::Scheme scheme) {
    std::vector<uint8_t> out;
    for (uint32_t seed : {1u, 2u}) {
        testing::EncodeOptions o;
        o.scheme = scheme;
        const auto bytes = testing::Encode(PatternRows(1728, 40, seed), o);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
}

int Decode(const std::vector<uint8_t>& data, RecordingSink& sink, CodingGuess* guess = nullptr) {
    RawStreamSettings settings;
    settings.bitOrder = kMsbFirst;
    return DecodeRawStream(data.data(), static_cast<int32_t>(data.size()), settings, sink, guess);
}

// Every coding tells the sink the same story: one Begin, the rows, the
// segments that hold exactly those rows (a page start at each page), one
// Finish with the count.
TEST(RawLineSink, HearsEveryRowAndSegmentOfEachCoding) {
    for (testing::Scheme scheme : {testing::Scheme::kG3OneD, testing::Scheme::kG3TwoD, testing::Scheme::kG4}) {
        RecordingSink sink;
        CodingGuess guess;
        ASSERT_GE(Decode(TwoPages(scheme), sink, &guess), 0) << static_cast<int>(scheme);
        EXPECT_EQ(sink.begun, 1);
        EXPECT_EQ(sink.finished, 1);
        EXPECT_EQ(sink.coding, guess.coding);
        EXPECT_EQ(sink.width, 1728);
        EXPECT_EQ(sink.rows.size(), 80u);
        EXPECT_EQ(sink.end.rows, 80);
        EXPECT_EQ(sink.SegmentLines(), 80u);
        EXPECT_EQ(sink.dropped, 0);
        int pageStarts = 0;
        for (const RawSegment& s : sink.segments) {
            pageStarts += s.startsPage ? 1 : 0;
            EXPECT_LE(s.start, s.last);
        }
        EXPECT_EQ(pageStarts, 2) << static_cast<int>(scheme);
        ASSERT_FALSE(sink.segments.empty());
        EXPECT_TRUE(sink.segments.front().standsAlone);
    }
}

// A sink that keeps no more rows stops the rows, not the decoding: the
// result is the same, and the segments hold only the rows it kept.
TEST(RawLineSink, AFullSinkGetsNoMoreRowsAndARefusedOneNothing) {
    const auto data = TwoPages(testing::Scheme::kG3OneD);
    RecordingSink all;
    const int whole = Decode(data, all);
    RecordingSink some;
    some.keepRows = 25;
    EXPECT_EQ(Decode(data, some), whole);
    EXPECT_EQ(some.rows.size(), 25u);
    EXPECT_EQ(some.end.rows, 25);
    EXPECT_EQ(some.SegmentLines(), 25u);
    EXPECT_EQ(some.finished, 1);

    RecordingSink refusing;
    refusing.refuse = true;
    EXPECT_EQ(Decode(data, refusing), -1);
    EXPECT_EQ(refusing.begun, 1);
    EXPECT_TRUE(refusing.rows.empty());
    EXPECT_EQ(refusing.finished, 0);
}

}  // namespace
}  // namespace quillon
