/*
 * Answers questions about a fax family from its row in the constant table, and merges the rows'
 * names into one ordered extension list. The static assertions test the table during compilation,
 * so the functions below rely on its rules without checking them again. Queries by kind go through
 * FamilyOf, which falls back to the raw data row.
 */
#include "document/FaxFamilies.h"

#include <algorithm>
#include <utility>

namespace quillon {

namespace {

// Every family has a row of its own.
constexpr bool KindsAreDistinct() {
    for (const FaxFamily& a : kFaxFamilies) {
        int rows = 0;
        // The inner loop also meets row a itself, so a distinct kind counts 1, not 0.
        for (const FaxFamily& b : kFaxFamilies) rows += a.kind == b.kind ? 1 : 0;
        if (rows != 1) return false;
    }
    return true;
}

// ClassifyFile lowers a name's letters before it compares.
constexpr bool ExtensionsAreLowerCase() {
    for (const FaxFamily& family : kFaxFamilies) {
        for (const std::string_view& extension : family.extensions) {
            for (const char& c : extension) {
                if (c >= 'A' && c <= 'Z') return false;
            }
        }
    }
    return true;
}

// The parts of "Known fax files" have an order of their own.
constexpr bool KnownRanksAreDistinct() {
    for (const FaxFamily& a : kFaxFamilies) {
        // A family without known names adds nothing to the list, so its rank may repeat another's.
        if (a.knownExtensions[0].empty()) continue;
        for (const FaxFamily& b : kFaxFamilies) {
            if (a.kind != b.kind && !b.knownExtensions[0].empty() && a.knownRank == b.knownRank) return false;
        }
    }
    return true;
}

constexpr const FaxFamily* FindFamily(FaxFileKind kind) {
    for (const FaxFamily& family : kFaxFamilies) {
        if (family.kind == kind) return &family;
    }
    return nullptr;
}

static_assert(KindsAreDistinct(), "two rows of kFaxFamilies describe the same kind");
static_assert(ExtensionsAreLowerCase(), "an extension of kFaxFamilies has a capital letter");
static_assert(KnownRanksAreDistinct(), "two families of kFaxFamilies share a knownRank");
// FamilyOf dereferences this row without a null test; removing the row stops the build here.
static_assert(FindFamily(kKindRaw)->kind == kKindRaw, "kFaxFamilies has no row for raw data");

}  // namespace

const FaxFamily& FamilyOf(FaxFileKind kind) {
    const FaxFamily* family = FindFamily(kind);
    // The reference points into the table, which has static storage, so it stays valid.
    return family != nullptr ? *family : *FindFamily(kKindRaw);
}

bool CanSplitPages(FaxFileKind kind) { return FamilyOf(kind).canSplit; }

std::string_view FaxFileKindName(FaxFileKind kind) { return FamilyOf(kind).name; }

std::vector<std::string_view> KnownFaxExtensions() {
    std::vector<std::pair<int, const FaxFamily*>> parts;
    for (const FaxFamily& family : kFaxFamilies) parts.emplace_back(family.knownRank, &family);
    // Table order differs from rank order: APF is the fourth row but has rank 9.
    std::stable_sort(parts.begin(), parts.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string_view> extensions;
    for (const auto& part : parts) {
        for (std::string_view extension : part.second->knownExtensions) {
            // Names fill the array from the front, so a name after a gap would be lost.
            if (extension.empty()) break;
            // DIGI-FAX (rank 10) lists g3f first, so Zetafax (rank 11) adds only g3n.
            if (std::find(extensions.begin(), extensions.end(), extension) == extensions.end()) {
                extensions.push_back(extension);
            }
        }
    }
    return extensions;
}

}  // namespace quillon
