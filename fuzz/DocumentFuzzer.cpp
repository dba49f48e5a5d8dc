// libFuzzer harness over the whole document path: the first byte picks
// the file's kind, the rest is the file. It is opened, every page is
// loaded, and the file is converted to TIFF and to PDF in a private
// scratch folder.
// Raw files are then cut into pages again at another vertical resolution,
// as the resolution dialog does, and those pages are loaded and converted.
//
// First byte:
//   top bit clear: bits 0-3 index kKinds below;
//   top bit set:   bits 0-4 index kNames below, and the kind is what
//                  ClassifyFile makes of that name (for g3f files, of the
//                  written file's first bytes too), as the viewer and the
//                  command-line tool classify what they open;
//   bits 5-6, either way: the vertical resolution raw pages are cut at
//                  again (100, 200, 300 or 400 dpi, the dialog's choices);
//                  bit 6 also re-encodes Group 3 pages of the PDF as Group
//                  4, bit 5 splits it into one file per page.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "container/ScratchFolder.h"
#include "document/FaxDocument.h"

namespace {

using namespace quillon;

constexpr int kMostPagesLoaded = 32;

// Seeds in corpus/document/ start with the index of their family.
constexpr FaxFileKind kKinds[16] = {
    kKindTiff, kKindFaxwizard, kKindZetafax, kKindRaw,    kKindApf,     kKindBitware, kKindBmp,       kKindCals,
    kKindDcx,  kKindKofaxDs,   kKindXeroxEd, kKindWinFax, kKindDigiFax, kKindIg4,     kKindQuickLink, kKindQlnFax};

// The first sixteen name the families of kKinds in the same order (the
// g3f name leaves DIGI-FAX, Zetafax or raw to the file's first bytes);
// the rest are the other spellings ClassifyFile knows: letter case,
// longer extensions that begin with a known one, the other CALS and
// WinFax extensions, AWD, and names whose last two characters stand in
// for a missing extension.
constexpr const char* kNames[32] = {
    "input.tif",  "input.fmf", "input.g3n", "input.raw", "input.apf", "input.bfx", "input.bmp", "input.cal",
    "input.dcx",  "input.ds",  "input.ed",  "input.fxs", "input.g3f", "input.ig4", "input.qfx", "input.qln",
    "input.TIFF", "input.fxd", "input.FXM", "input.fxr", "input.cg4", "input.gp4", "input.img", "input.mil",
    "input.oda",  "input.ras", "input.G3F", "input.dsx", "input-ds",  "input.awd", "input.Fmf", "input"};

constexpr uint16_t kVerticalResolutions[4] = {100, 200, 300, 400};

const ScratchFolder& Scratch() {
    static const ScratchFolder folder;
    return folder;
}

// Stands in for the outside AWD converter: its "output" is the source
// itself, so AWD names put TIFF data through the AWD path (and its copy
// of the converted file) without starting any program.
bool CopyInsteadOfConverting(const std::vector<std::string>& arguments) {
    if (arguments.size() != 4) return false;
    std::error_code error;
    return std::filesystem::copy_file(arguments[2], arguments[3], std::filesystem::copy_options::overwrite_existing,
                                      error);
}

void LoadPages(FaxDocument& doc, FaxFileKind kind, int first) {
    const int pages = doc.pageCount < kMostPagesLoaded ? doc.pageCount : kMostPagesLoaded;
    for (int i = first; i < pages; ++i) doc.LoadPage(kind, i);
}

void Run(const std::string& input, FaxFileKind kind, uint16_t yResolution) {
    FaxDocument doc;
    doc.SetScratchFolder(Scratch());
    doc.SetProgramRunner(CopyInsteadOfConverting);
    if (doc.Open(input, kind) != 0) return;
    LoadPages(doc, kind, 1);  // Open loads the first
    const std::string output = Scratch().File("output.tif");
    doc.ConvertToTiff(output, kind);
    const PdfOptions pdf{yResolution >= 300, yResolution == 200 || yResolution == 400};
    doc.ConvertToPdf(Scratch().File("output.pdf"), kind, pdf);
    // The dialog changes the resolution of a shown page only.
    if (kind != kKindRaw || doc.page.width <= 0) return;
    doc.page.yResolution = yResolution;
    doc.ResegmentRawPages();
    LoadPages(doc, kind, 0);
    doc.ConvertToTiff(output, kind);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    const uint8_t choice = data[0];
    const bool named = (choice & 0x80) != 0;
    const std::string input = Scratch().File(named ? kNames[choice & 31] : "input");
    {
        std::ofstream out(input, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    }
    const FaxFileKind kind = named ? ClassifyFile(input) : kKinds[choice % 16];
    Run(input, kind, kVerticalResolutions[(choice >> 5) & 3]);
    // Nothing of one input is left for the next to read: not the input
    // under its name, nor a scratch or output file.
    std::vector<std::filesystem::path> left;
    std::error_code error;
    for (std::filesystem::directory_iterator it(Scratch().path(), error), end; !error && it != end;
         it.increment(error)) {
        left.push_back(it->path());
    }
    for (const auto& path : left) std::filesystem::remove(path, error);
    return 0;
}
