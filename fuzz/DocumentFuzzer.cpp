// libFuzzer harness over the whole document path: the first byte picks
// the file's kind, the rest is the file. It is opened, every page is
// loaded, and the file is converted to TIFF in a private scratch folder.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "document/FaxDocument.h"
#include "document/ScratchFolder.h"

namespace {

using namespace quillon;

// Indexed by the first byte modulo 16; seeds in corpus/document/ start
// with the index of their family.
constexpr FaxFileKind kKinds[16] = {kKindTiff,   kKindFaxwizard, kKindZetafax,  kKindRaw,
                                    kKindApf,    kKindBitware,   kKindBmp,      kKindCals,
                                    kKindDcx,    kKindKofaxDs,   kKindXeroxEd,  kKindWinFax,
                                    kKindDigiFax, kKindIg4,      kKindQuickLink, kKindQlnFax};

const ScratchFolder& Scratch() {
    static const ScratchFolder folder;
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    const FaxFileKind kind = kKinds[data[0] % 16];
    const std::string input = Scratch().File("input");
    {
        std::ofstream out(input, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    }
    FaxDocument doc;
    doc.SetTempPaths(Scratch().File("qlstmp.tmp"), Scratch().File("segtemp.tmp"), Scratch().File("qlvtif.tmp"));
    if (doc.Open(input, kind) != 0) return 0;
    const int pages = doc.pageCount < 32 ? doc.pageCount : 32;
    for (int i = 1; i < pages; ++i) doc.LoadPage(kind, i);
    doc.ConvertToTiff(Scratch().File("output.tif"), kind);
    return 0;
}
