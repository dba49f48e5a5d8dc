#include "cli/BatchReport.h"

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
        default: return "failed";
    }
}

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
    file_ = std::fopen(path.c_str(), "w");
    if (file_ == nullptr) return std::string("cannot be written: ") + std::strerror(errno);
    return {};
}

void BatchReport::Add(const std::string& input, const InputRecord& record) {
    const std::string line = ReportLine(input, record);
    const std::lock_guard<std::mutex> hold(lock_);
    if (file_ == nullptr) return;
    const bool written = std::fwrite(line.data(), 1, line.size(), file_) == line.size();
    if ((!written || std::fflush(file_) != 0) && error_ == 0) error_ = errno != 0 ? errno : EIO;
}

std::string BatchReport::Close() {
    const std::lock_guard<std::mutex> hold(lock_);
    if (file_ == nullptr) return {};
    const bool closed = std::fclose(file_) == 0;
    if (!closed && error_ == 0) error_ = errno != 0 ? errno : EIO;
    file_ = nullptr;
    return error_ == 0 ? "" : std::string("cannot be written: ") + std::strerror(error_);
}

}  // namespace quillon::cli
