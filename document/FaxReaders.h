// The readers a document holds: the class of each reader slot the family
// table names, one reader of each, and the check that every family's row
// asks of its reader only what that reader does.
#pragma once

#include <cstddef>
#include <tuple>
#include <utility>

#include "container/FaxReader.h"
#include "container/TiffReader.h"
#include "document/FaxFamilies.h"
#include "formats/ApfReader.h"
#include "formats/BitwareReader.h"
#include "formats/BmpReader.h"
#include "formats/CalsReader.h"
#include "formats/DcxReader.h"
#include "formats/DigiFaxReader.h"
#include "formats/Ig4Reader.h"
#include "formats/KofaxDsReader.h"
#include "formats/QlnFaxReader.h"
#include "formats/QuickLinkReader.h"
#include "formats/RawFaxReader.h"
#include "formats/WinFaxReader.h"
#include "formats/XeroxEdReader.h"

namespace quillon {

template <ReaderSlot>
struct ReaderOf;
template <>
struct ReaderOf<ReaderSlot::kRaw> {
    using type = RawFaxReader;
};
template <>
struct ReaderOf<ReaderSlot::kTiff> {
    using type = TiffReader;
};
template <>
struct ReaderOf<ReaderSlot::kApf> {
    using type = ApfReader;
};
template <>
struct ReaderOf<ReaderSlot::kBitware> {
    using type = BitwareReader;
};
template <>
struct ReaderOf<ReaderSlot::kBmp> {
    using type = BmpReader;
};
template <>
struct ReaderOf<ReaderSlot::kCals> {
    using type = CalsReader;
};
template <>
struct ReaderOf<ReaderSlot::kDcx> {
    using type = DcxReader;
};
template <>
struct ReaderOf<ReaderSlot::kKofaxDs> {
    using type = KofaxDsReader;
};
template <>
struct ReaderOf<ReaderSlot::kXeroxEd> {
    using type = XeroxEdReader;
};
template <>
struct ReaderOf<ReaderSlot::kWinFax> {
    using type = WinFaxReader;
};
template <>
struct ReaderOf<ReaderSlot::kDigiFax> {
    using type = DigiFaxReader;
};
template <>
struct ReaderOf<ReaderSlot::kIg4> {
    using type = Ig4Reader;
};
template <>
struct ReaderOf<ReaderSlot::kQuickLink> {
    using type = QuickLinkReader;
};
template <>
struct ReaderOf<ReaderSlot::kQlnFax> {
    using type = QlnFaxReader;
};

template <ReaderSlot S>
using ReaderIn = typename ReaderOf<S>::type;

namespace detail {

template <class>
struct ReaderTuple;
template <size_t... places>
struct ReaderTuple<std::index_sequence<places...>> {
    using type = std::tuple<ReaderIn<static_cast<ReaderSlot>(places)>...>;
};

// A family whose reader opens its files has a reader that checks the
// signature where the row says so, and that converts its pages unless the
// file is a TIFF file already (which the document copies).
template <size_t row>
consteval bool RowFitsItsReader() {
    using Reader = ReaderIn<kFaxFamilies[row].reader>;
    static_assert(FaxReader<Reader>, "a reader slot's class does not keep the reader contract");
    static_assert(!kFaxFamilies[row].checksSignature || ChecksFileSignature<Reader>,
                  "a row of kFaxFamilies checks a signature, and its reader has no CheckSignature()");
    static_assert(kFaxFamilies[row].opening != FamilyOpening::kReader ||
                      kFaxFamilies[row].reader == ReaderSlot::kTiff || WritesTiffPages<Reader>,
                  "a row of kFaxFamilies opens with a reader that has no WriteTiff(output, pageCount)");
    return true;
}

template <size_t... rows>
consteval bool RowsFitTheirReaders(std::index_sequence<rows...>) {
    return (RowFitsItsReader<rows>() && ...);
}

}  // namespace detail

// One reader of each slot, in slot order.
using FaxReaders = detail::ReaderTuple<std::make_index_sequence<kReaderSlots>>::type;

static_assert(detail::RowsFitTheirReaders(std::make_index_sequence<std::size(kFaxFamilies)>()));
static_assert(WritesTiffLikePage<ReaderIn<ReaderSlot::kRaw>>, "raw data converts through its reader");

// Calls f with the reader of slot `wanted` in `readers`.
template <size_t place = 0, class F>
decltype(auto) WithReaderIn(FaxReaders& readers, ReaderSlot wanted, F&& f) {
    if constexpr (place + 1 < kReaderSlots) {
        if (static_cast<size_t>(wanted) != place) return WithReaderIn<place + 1>(readers, wanted, std::forward<F>(f));
    }
    return f(std::get<place>(readers));
}

}  // namespace quillon
