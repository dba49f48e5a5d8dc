// The record of a batch conversion: one JSON object per input, on a line
// of its own (JSON Lines), written as each input finishes so that a run
// can be watched, resumed and audited while it goes, and a run that is
// killed still leaves every finished input's line whole.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "document/FaxFileKind.h"

namespace quillon::cli {

enum class InputStatus { kOk, kIncomplete, kFailed, kSkipped };

// What became of one input of the run.
struct InputRecord {
    InputStatus status = InputStatus::kFailed;
    std::optional<FaxFileKind> kind;      // once the file was looked at
    std::optional<int> pages;             // once it was opened
    int pagesWritten = 0;                 // pages in its outputs
    std::optional<int64_t> damagedLines;  // once its pages were checked
    std::vector<std::string> outputs;     // the files this run wrote for it
    std::string message;                  // what stderr said about it, "; "-joined
};

// `record` of `input` as one line of JSON, with its newline.
std::string ReportLine(const std::string& input, const InputRecord& record);

class BatchReport {
public:
    BatchReport() = default;
    ~BatchReport();
    BatchReport(const BatchReport&) = delete;
    BatchReport& operator=(const BatchReport&) = delete;

    // Starts the report at `path`, emptied first: a resumed run writes a
    // report of its own. Empty, or why it cannot be.
    std::string Open(const std::string& path);
    bool IsOpen() const { return fd_ >= 0; }

    // Writes the line of `input` whole, straight to the file; any worker
    // may call it.
    void Add(const std::string& input, const InputRecord& record);

    // Closes the report: empty, or why some line did not reach it.
    std::string Close();

private:
    std::mutex lock_;
    int fd_ = -1;
    int error_ = 0;  // the first write's errno that failed
};

}  // namespace quillon::cli
