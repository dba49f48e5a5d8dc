/*
 * Turns what became of each input into one line of JSON and appends it to a report file that
 * several worker threads share. The line is built before the lock is taken, so workers wait only
 * for each other's writes. Open takes no lock and has to finish before workers call Add, which
 * drops its line while no file is open. A failed write is not reported by Add but remembered, and
 * Close returns it.
 */
#include "cli/BatchReport.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cli/Json.h"

namespace quillon::cli {

namespace {

const char* StatusName(InputStatus status) {
    switch (status) {
        case InputStatus::kOk: return "ok";
        case InputStatus::kIncomplete: return "incomplete";
        case InputStatus::kSkipped: return "skipped";
        // Covers kFailed, which is also a new record's initial status.
        default: return "failed";
    }
}

// Keeps unknown apart from zero: damagedLines of 0 prints 0, an unset one prints null.
template <class T>
std::string NumberOrNull(const std::optional<T>& value) {
    return value ? std::to_string(*value) : "null";
}

// "outputs", and "outputsBytes" (each name's bytes in hexadecimal, as for
// "pathBytes") when a name is not UTF-8.
std::string OutputsJson(const std::vector<std::string>& outputs) {
    std::string names;
    std::string bytes;
    bool allUtf8 = true;
    for (const std::string& output : outputs) {
        names += (names.empty() ? "" : ", ") + JsonString(output);
        bytes += (bytes.empty() ? "" : ", ") + JsonString(HexBytes(output));
        allUtf8 = allUtf8 && IsUtf8(output);
    }
    std::string json = "\"outputs\": [" + names + "]";
    // One name that is not UTF-8 brings in the bytes of all of them, so both arrays match index by
    // index.
    if (!allUtf8) json += ", \"outputsBytes\": [" + bytes + "]";
    return json;
}

}  // namespace

std::string ReportLine(const std::string& input, const InputRecord& record) {
    std::string line = "{" + JsonPath(input);
    line += ", \"kind\": " + NumberOrNull(record.kind);
    line += ", \"family\": " + (record.kind ? JsonString(std::string(FaxFileKindName(*record.kind))) : "null");
    line += ", \"pages\": " + NumberOrNull(record.pages);
    line += ", \"pagesWritten\": " + std::to_string(record.pagesWritten);
    line += ", \"damagedLines\": " + NumberOrNull(record.damagedLines);
    line += ", " + OutputsJson(record.outputs);
    line += ", \"status\": \"" + std::string(StatusName(record.status)) + "\"";
    line += ", \"message\": " + JsonString(record.message) + "}\n";
    return line;
}

BatchReport::~BatchReport() { Close(); }

std::string BatchReport::Open(const std::string& path) {
    fd_ = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) return std::string("cannot be written: ") + std::strerror(errno);
    return {};
}

void BatchReport::Add(const std::string& input, const InputRecord& record) {
    const std::string line = ReportLine(input, record);
    const std::lock_guard<std::mutex> hold(lock_);
    if (fd_ < 0) return;
    // One write a line where the system takes it whole, as it does for a
    // file, so a run killed between lines leaves none cut.
    for (size_t at = 0; at < line.size();) {
        const ssize_t wrote = write(fd_, line.data() + at, line.size() - at);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) {
            // The first error is kept; a write of 0 bytes sets no errno, so EIO stands in.
            if (error_ == 0) error_ = wrote < 0 ? errno : EIO;
            return;
        }
        // After a short write, say 100 of 300 bytes, the loop sends the remaining 200 under the
        // same lock.
        at += static_cast<size_t>(wrote);
    }
}

std::string BatchReport::Close() {
    const std::lock_guard<std::mutex> hold(lock_);
    if (fd_ < 0) return {};
    if (close(fd_) != 0 && error_ == 0) error_ = errno;
    // Makes a later Close, such as the destructor's, return empty without closing the descriptor
    // twice.
    fd_ = -1;
    return error_ == 0 ? "" : std::string("cannot be written: ") + std::strerror(error_);
}

}  // namespace quillon::cli
