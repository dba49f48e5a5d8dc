/*
 * Words the counts of lines a decoder dropped, and collects those counts for the pages of an open
 * file. The constructor starts workers that claim page indexes from one shared counter and fill
 * that page's slots in damage_ and checked_. Report joins them, decodes what they left unchecked
 * on the caller's document, then prints, so that document must be free by then.
 */
#include "cli/DamageNotes.h"

#include <algorithm>
#include <utility>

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

namespace {

// Pages a worker should have to itself before a worker pays for opening
// the file again.
constexpr int kPagesPerWorker = 8;

bool DecodesPagesFromTheFile(FaxFileKind kind) {
    return kind == kKindTiff || kind == kKindFaxwizard || kind == kKindZetafax;
}

}  // namespace

DamageCheck::DamageCheck(OpenedFile& file, std::string path, const Options& options, unsigned workers)
    : file_(file), path_(std::move(path)), options_(options) {
    FaxDocument& doc = file.document();
    // A document with an image but a pageCount of 0 still gets one slot.
    pages_ = std::max<int>(doc.pageCount, doc.HasImage() ? 1 : 0);
    damage_.resize(static_cast<size_t>(pages_));
    // Sized before a thread starts, since workers write slots without a lock; char keeps
    // neighbouring flags in separate bytes, unlike vector<bool>.
    checked_.assign(static_cast<size_t>(pages_), 0);
    if (!DecodesPagesFromTheFile(file.kind())) return;
    // 20 pages give 20 / 8 = 2 workers at most; under 8 give none, leaving all to Report.
    const unsigned useful = static_cast<unsigned>(pages_ / kPagesPerWorker);
    for (unsigned w = 0; w < std::min(workers, useful); ++w) workers_.emplace_back([this] { Work(); });
}

// A conversion that fails returns without Report, and destroying a joinable thread would end the
// process.
DamageCheck::~DamageCheck() { Join(); }

unsigned DamageCheck::SpareWorkers(const Options& options) { return JobsOf(options) - 1; }

int64_t DamageCheck::DamagedLines() const {
    int64_t lines = 0;
    for (const PageDamage& page : damage_) lines += page.lines;
    return lines;
}

// Each worker reads the file through a document of its own; a page it
// cannot reach is left for Report to decode.
void DamageCheck::Work() {
    OpenedFile own(path_, options_);
    if (!own.Open().empty() || own.kind() != file_.kind()) return;
    FaxDocument& doc = own.document();
    for (int i = next_++; i < pages_; i = next_++) {
        // Page 0 passes even at a pageCount of 0, for the image-only case.
        if (i >= doc.pageCount && i > 0) continue;
        doc.LoadPage(own.kind(), i);
        damage_[static_cast<size_t>(i)] = doc.page.damage;
        checked_[static_cast<size_t>(i)] = 1;
    }
}

void DamageCheck::Join() {
    for (std::thread& worker : workers_) worker.join();
    // Emptied so that the destructor's Join after Report does not join a thread twice, which
    // throws.
    workers_.clear();
}

void DamageCheck::Report() {
    Join();
    FaxDocument& doc = file_.document();
    for (int i = 0; i < pages_; ++i) {
        if (!checked_[static_cast<size_t>(i)]) {
            doc.LoadPage(file_.kind(), i);
            damage_[static_cast<size_t>(i)] = doc.page.damage;
        }
        NoteDamage(path_, i, damage_[static_cast<size_t>(i)]);
    }
}

}  // namespace quillon::cli
