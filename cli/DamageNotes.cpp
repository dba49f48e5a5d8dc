#include "cli/DamageNotes.h"

#include <algorithm>

#include "cli/Messages.h"

namespace quillon::cli {

namespace {

std::string Lines(int32_t count) { return std::to_string(count) + (count == 1 ? " line" : " lines"); }

}  // namespace

std::string DamageClause(const PageDamage& damage) {
    if (!damage.any()) return {};
    std::string text = Lines(damage.lines) + " damaged and dropped";
    if (damage.lines > 1) text += ", at most " + std::to_string(damage.longestRun) + " in a row";
    return text;
}

void NoteDamage(const std::string& path, int index, const PageDamage& damage) {
    if (!damage.any()) return;
    std::string text = "page " + std::to_string(index + 1) + ": " + std::to_string(damage.lines) +
                       (damage.lines == 1 ? " damaged line dropped" : " damaged lines dropped");
    if (damage.lines > 1) text += " (at most " + std::to_string(damage.longestRun) + " in a row)";
    Note(path, text);
}

void NoteDamagedPages(OpenedFile& file, const std::string& path) {
    FaxDocument& doc = file.document();
    const int pages = std::max<int>(doc.pageCount, doc.HasImage() ? 1 : 0);
    for (int i = 0; i < pages; ++i) {
        doc.LoadPage(file.kind(), i);
        NoteDamage(path, i, doc.page.damage);
    }
}

}  // namespace quillon::cli
