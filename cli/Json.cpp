/*
 * Escapes text for JSON output and gives file names that are not UTF-8 a hexadecimal form beside
 * the repaired one. Utf8SequenceAt decides for IsUtf8 and JsonString alike, so a path gets
 * "pathBytes" exactly when its "path" had a byte replaced.
 */
#include "cli/Json.h"

#include <cstdio>

namespace quillon::cli {

namespace {

// The length of the valid UTF-8 sequence at `at` (1 to 4), or 0 where the
// bytes there are no such sequence: overlong forms, surrogates and code
// points past U+10FFFF are invalid too.
size_t Utf8SequenceAt(const std::string& text, size_t at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return 1;
    size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // C0 and C1 could begin nothing but overlong forms of one-byte characters, so two-byte leads
    // start at C2.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // The second byte is enough to tell the invalid ranges: ED A0 80 would be the surrogate
        // U+D800, and A0 is above the limit 9F set for ED.
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // Needs `at` below the size. A sequence cut off by the end of the text is invalid.
    if (text.size() - at < length) return 0;
    if (byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (size_t i = 2; i < length; ++i) {
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
    }
    return length;
}

}  // namespace

bool IsUtf8(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        const size_t n = Utf8SequenceAt(text, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (size_t i = 0; i < text.size();) {
        const size_t n = Utf8SequenceAt(text, i);
        const auto c = static_cast<unsigned char>(text[i]);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            // Moves on by one byte, so a broken sequence cannot swallow what follows it: E2 82 41
            // gives two U+FFFD and then A.
            ++i;
            continue;
        }
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
            out += buffer;
        } else {
            out.append(text, i, n);
        }
        i += n;
    }
    return out + "\"";
}

std::string HexBytes(const std::string& text) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : text) {
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

std::string JsonPath(const std::string& path) {
    std::string out = "\"path\": " + JsonString(path);
    if (!IsUtf8(path)) out += ", \"pathBytes\": " + JsonString(HexBytes(path));
    return out;
}

}  // namespace quillon::cli
