#include "document/FaxFamilies.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace quillon {
namespace {

std::set<std::string> Listed(const NameList& names) {
    std::set<std::string> listed;
    for (std::string_view name : names) {
        if (!name.empty()) listed.emplace(name);
    }
    return listed;
}

// A name is the family's whatever the order of the rows: no extension
// that classifies one family begins with another's, and *.g3f, which the
// first bytes decide, is no family's by name.
TEST(FaxFamilies, EachExtensionNamesOneFamily) {
    for (const FaxFamily& a : kFaxFamilies) {
        for (const std::string& mine : Listed(a.extensions)) {
            EXPECT_NE(mine.rfind("g3f", 0), 0u) << a.name;
            for (const FaxFamily& b : kFaxFamilies) {
                if (a.kind == b.kind) continue;
                for (const std::string& theirs : Listed(b.extensions)) {
                    EXPECT_NE(theirs.rfind(mine, 0), 0u) << a.name << " " << mine << ", " << b.name << " " << theirs;
                }
            }
        }
    }
}

// Kinds no row has (15 and 19 are unused) are raw data, not a family
// without a reader.
TEST(FaxFamilies, UnknownKindsAreRawData) {
    for (FaxFileKind kind : {15, 19, 1000, -1}) {
        EXPECT_EQ(FamilyOf(kind).kind, kKindRaw) << kind;
        EXPECT_EQ(FaxFileKindName(kind), "raw CCITT fax data") << kind;
        EXPECT_FALSE(CanSplitPages(kind)) << kind;
    }
    EXPECT_EQ(FaxFileKindName(kKindNeverFax), "not a fax file");
}

// type -> its glob patterns, from the <mime-type> elements of the file.
std::map<std::string, std::set<std::string>> MimeTypesIn(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    const std::string xml = text.str();
    std::map<std::string, std::set<std::string>> types;
    const std::string open = "<mime-type type=\"";
    for (size_t at = xml.find(open); at != std::string::npos; at = xml.find(open, at + 1)) {
        const size_t nameEnd = xml.find('"', at + open.size());
        const size_t end = xml.find("</mime-type>", at);
        if (nameEnd == std::string::npos || end == std::string::npos) break;
        std::set<std::string>& globs = types[xml.substr(at + open.size(), nameEnd - at - open.size())];
        const std::string glob = "<glob pattern=\"";
        for (size_t g = xml.find(glob, at); g < end; g = xml.find(glob, g + 1)) {
            const size_t start = g + glob.size();
            globs.insert(xml.substr(start, xml.find('"', start) - start));
        }
    }
    return types;
}

// The desktop's file is written by hand for its comments and magic; the
// types and globs it gives each family are the table's, no more, no fewer.
TEST(FaxFamilies, MimeFileDefinesEachFamilysTypeAndGlobs) {
    std::map<std::string, std::set<std::string>> expected;
    for (const FaxFamily& family : kFaxFamilies) {
        if (!family.mimeType.empty()) expected[std::string(family.mimeType)] = Listed(family.mimeGlobs);
    }
    const auto defined = MimeTypesIn(std::string(QUILLON_SOURCE_DIR) + "/resources/quillon-mime.xml");
    ASSERT_FALSE(defined.empty());
    EXPECT_EQ(defined, expected);
}

}  // namespace
}  // namespace quillon
