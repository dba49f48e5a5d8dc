// The contract between the document and a family's reader, as concepts:
// what the document calls on every reader, and the parts only some
// readers have, which it calls where they are. Each reader's header
// checks its class against FaxReader, so a reader that lacks a member, or
// has it under another name or type, fails to build there and says why.
#pragma once

#include <concepts>
#include <cstdint>
#include <string>

#include "codec/BilevelPage.h"
#include "container/FaxFormatReader.h"
#include "container/TiffOutput.h"

namespace quillon {

// Every reader: it opens and closes a file (FaxFormatReader), counts the
// file's pages once opened, loads page `index` into a page (left empty
// when the page cannot be had) and says why a page or the walk fell short.
template <class R>
concept FaxReader = std::derived_from<R, FaxFormatReader> &&
    requires(R reader, const R& held, const std::string& path, int index, BilevelPage& page) {
    reader.OpenFile(path);
    { held.IsOpen() } -> std::same_as<bool>;
    reader.CloseFile();
    { reader.CountPages() } -> std::same_as<uint16_t>;
    reader.LoadPage(index, page);
    { held.PageProblem(index) } -> std::same_as<std::string>;
    { held.WalkProblem() } -> std::same_as<std::string>;
};

// A reader of files with a header to check before the pages: 0 when it
// fits; otherwise the file is left without pages.
template <class R>
concept ChecksFileSignature = FaxReader<R> && requires(R reader) {
    { reader.CheckSignature() } -> std::same_as<int>;
};

// A reader that converts by writing each of the file's pages, as it has
// counted them, to a TIFF output.
template <class R>
concept WritesTiffPages = FaxReader<R> && requires(R reader, TiffOutput& output, uint16_t pageCount) {
    reader.WriteTiff(output, pageCount);
};

// Raw data: the conversion writes every page, laid out as the page shown.
template <class R>
concept WritesTiffLikePage = FaxReader<R> && requires(R reader, TiffOutput& output, const BilevelPage& page) {
    reader.WriteTiff(output, page);
};

// A reader that finds each page's coding by trial: the document gives it
// its detection settings before every page load.
template <class R>
concept DetectsPageCoding = FaxReader<R> && R::detectsPages && requires(R reader) {
    reader.threshold = uint16_t{};
    reader.flagNum = uint8_t{};
};

// A reader that unpacks pages into a TIFF file of the document's scratch
// space, whose path the document gives it before opening.
template <class R>
concept UnpacksToScratchTiff = FaxReader<R> && requires(R reader, const std::string& path) {
    reader.scratchTiffPath = path;
};

}  // namespace quillon
