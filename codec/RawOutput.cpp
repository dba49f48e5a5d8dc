#include "codec/RawOutput.h"
#include "codec/Limits.h"

#include <algorithm>
#include <new>

namespace quillon {

bool RawOutput::Open(const std::string& pagePath, const std::string& indexPath, bool twoDimensional) {
    indexPath_ = indexPath;
    if (!IsAcceptablePageSize(d_.width, 1)) return false;
    stride_ = (d_.width + 7) / 8;
    maxRows_ = kMaxPageFileBytes / stride_;
    try {
        row_.assign(static_cast<size_t>(stride_), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (twoDimensional && (!current.Allocate(d_.width) || !reference.Allocate(d_.width))) return false;
    if (!pageFile_.Open(pagePath, "wb") || !indexFile_.Open(indexPath, "wb")) return false;
    d_.DescribePage(header_, coding_);
    header_.height = d_.heightLimit;
    index_.width = static_cast<uint32_t>(d_.width);
    index_.bitOrder = d_.bitOrder;
    index_.coding = coding_;
    index_.paperSize = header_.paperSize;
    return WritePageHeader() && WriteIndexHeader();
}

void RawOutput::StartLine() {
    writer.Start(row_.data(), static_cast<uint32_t>(d_.width), static_cast<uint32_t>(stride_));
    current.Clear();
}

void RawOutput::WriteRow(const uint8_t* row, bool standsAlone) {
    if (rows_ >= maxRows_) return;
    if (pageFile_.Write(row, row_.size()) != row_.size()) {
        maxRows_ = rows_;
        return;
    }
    if (segment_.lines == 0) {
        segment_.flags = static_cast<uint8_t>((pageStartPending_ ? kSegmentStartsPage : 0) |
                                              (standsAlone ? kSegmentStandsAlone : 0));
        pageStartPending_ = false;
    }
    ++rows_;
    ++segment_.lines;
}

void RawOutput::DropLines(int64_t lines, int64_t later) {
    if (drops == nullptr || lines <= 0) return;
    const auto row = static_cast<uint32_t>(std::clamp<int64_t>(rows_ + later, 0, UINT32_MAX));
    const auto count = static_cast<uint32_t>(std::min<int64_t>(lines, UINT32_MAX));
    // Drops with no row between them are one run. The list is no longer
    // than the rows written, which the PageFile's limit bounds.
    if (!drops->empty() && drops->back().row == row) {
        drops->back().lines = drops->back().lines > UINT32_MAX - count ? UINT32_MAX : drops->back().lines + count;
        return;
    }
    try {
        drops->push_back({row, count});
    } catch (const std::bad_alloc&) {
        drops = nullptr;
    }
}

void RawOutput::CloseSegment() {
    if (segment_.lines == 0) return;
    const auto bytes = segment_.Bytes();
    indexFile_.Write(bytes.data(), bytes.size());
    ++index_.recordCount;
    segment_.lines = 0;
}

void RawOutput::StartPage() {
    CloseSegment();
    pageStartPending_ = true;
}

int RawOutput::Finish(int result, bool lowConfidence) {
    CloseSegment();
    index_.rowCount = static_cast<uint32_t>(rows_);
    index_.flags = static_cast<uint8_t>((eolsAligned_ && coding_ != kCodingG4 ? kIndexEolsAligned : 0) |
                                        (lowConfidence ? kIndexLowConfidence : 0));
    WriteIndexHeader();
    indexFile_.Close();
    SetResolutionFromSegments(indexPath_, header_.yResolution);
    header_.height = static_cast<int32_t>(rows_);
    WritePageHeader();
    pageFile_.Close();
    return result;
}

bool RawOutput::WritePageHeader() {
    const PageRecordBytes bytes = WritePageRecord(header_);
    const int64_t end = pageFile_.Tell();
    const bool ok = pageFile_.Seek(0) && pageFile_.Write(bytes.data(), bytes.size()) == bytes.size();
    if (end > 0) pageFile_.Seek(end);
    return ok;
}

bool RawOutput::WriteIndexHeader() {
    const auto bytes = index_.Bytes();
    const int64_t end = indexFile_.Tell();
    const bool ok = indexFile_.Seek(0) && indexFile_.Write(bytes.data(), bytes.size()) == bytes.size();
    if (end > 0) indexFile_.Seek(end);
    return ok;
}

}  // namespace quillon
