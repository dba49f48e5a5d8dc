// Why a file gives no page or does not convert, in the words both the command-line tool and
// the viewer use, so that the two tell the user the same thing.
#pragma once

#include <string>

#include "document/FaxDocument.h"
#include "document/FaxFileKind.h"

namespace quillon {

// Why `path` is not worth opening at all ("is not a fax file", "is a
// folder"); empty when it may be opened.
std::string WhyNotOpenable(const std::string& path, FaxFileKind kind);

// "page N is ..." when the reader knows why page `index` gives no page;
// empty otherwise.
std::string PageProblemText(const FaxDocument& document, int index);

// Why the file just opened into `document` (Open gave `openResult`) shows
// no page: "cannot be opened" or "holds no decodable page (KIND)" with
// the reader's reason; empty when it has a page.
std::string WhyNoPage(const FaxDocument& document, FaxFileKind kind, int openResult);

// "cannot be written", with what the system said of the last output that
// failed.
std::string CannotBeWritten();

// Why a conversion of a file of `kind` failed with ConvertToTiff's
// `result`.
std::string ConvertReason(int result, FaxFileKind kind);

}  // namespace quillon
