// How quillon-cli reports the lines a decoder dropped as damaged: in the
// words of `info`, and as one note on stderr per damaged page for the
// commands that write pages. Damage is reported, not failed: the exit
// status stays what the rest of the command makes it.
#pragma once

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "cli/OpenedFile.h"
#include "cli/Options.h"
#include "codec/BilevelPage.h"

namespace quillon::cli {

// "23 lines damaged and dropped, at most 7 in a row"; empty for a clean page.
std::string DamageClause(const PageDamage& damage);

// Notes "page N: 23 damaged lines dropped (at most 7 in a row)" for page
// `index` (0-based) of `path` when it has damage.
void NoteDamage(const std::string& path, int index, const PageDamage& damage);

// The damage of every page of one open file, found by decoding each page
// again: a conversion passes coded pages out undecoded, so only a
// decoding says whether they hold damage. TIFF files, whose pages decode
// one at a time straight from the file, are checked by workers of their
// own that start at once and run beside the conversion; other families
// (whose opening decodes them, or whose pages are cheap) are checked on
// the file's own document when Report is called.
class DamageCheck {
public:
    // `workers` at most; 0 checks on `file`'s document alone.
    DamageCheck(OpenedFile& file, std::string path, const Options& options, unsigned workers);
    ~DamageCheck();
    DamageCheck(const DamageCheck&) = delete;
    DamageCheck& operator=(const DamageCheck&) = delete;

    // Waits for the check and notes each damaged page, in page order.
    // Leaves `file`'s document at some page of its own.
    void Report();

    // The damaged lines of every page together; known once Report is done.
    int64_t DamagedLines() const;

    // Workers for a check of one file when nothing else keeps the cores
    // busy: the conversion's own thread takes one of the jobs.
    static unsigned SpareWorkers(const Options& options);

private:
    void Work();
    void Join();

    OpenedFile& file_;
    std::string path_;
    const Options& options_;
    int pages_ = 0;
    std::vector<PageDamage> damage_;
    std::vector<char> checked_;
    std::atomic<int> next_{0};
    std::vector<std::thread> workers_;
};

}  // namespace quillon::cli
