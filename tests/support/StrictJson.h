// A strict JSON reader for tests, enough to hold the tool's JSON output to
// the grammar and look up what it says.
#pragma once

#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quillon::testing {

// Parses one JSON value; the strings met are kept, decoded to UTF-8 bytes,
// with the key before each, so a test can look up "path".
class Json {
public:
    // Only a reference to the text is kept, so the string must outlive this object; a temporary
    // must not be passed.
    explicit Json(const std::string& text) : s_(text) {}

    // true when the whole text is one JSON value (and white space).
    bool Valid() {
        // The lookups find nothing until this has run, since parsing is what fills the lists. The
        // position is never reset, so call it once per object. After a failure the lists still
        // hold what was read up to that point.
        Space();
        if (!Value()) return false;
        Space();
        return at_ == s_.size();
    }
    // The first string value under `key`, decoded.
    std::optional<std::string> StringAt(const std::string& key) const {
        // The search goes in document order and ignores nesting, so a key matches at whatever
        // depth it stands.
        for (const auto& [k, v] : strings_) {
            if (k == key) return v;
        }
        return std::nullopt;
    }
    // Every string value under `key` (an array's too), in order.
    std::vector<std::string> StringsAt(const std::string& key) const {
        std::vector<std::string> values;
        for (const auto& [k, v] : strings_) {
            if (k == key) values.push_back(v);
        }
        return values;
    }
    // The first number, true, false or null under `key`, as written.
    std::optional<std::string> ScalarAt(const std::string& key) const {
        for (const auto& [k, v] : scalars_) {
            if (k == key) return v;
        }
        return std::nullopt;
    }

private:
    // Chooses by the first character and recurses through Object and Array. On success the
    // position is just past the value; a false result passes straight up and ends the whole parse.
    bool Value() {
        if (at_ >= s_.size()) return false;
        const char c = s_[at_];
        if (c == '{') return Object();
        if (c == '[') return Array();
        if (c == '"') {
            std::string value;
            if (!String(value)) return false;
            // The elements of "path": ["a", "b"] are both stored under path, which is how
            // StringsAt collects an array. A string met before any key gets an empty one.
            strings_.emplace_back(lastKey_, value);
            return true;
        }
        const size_t start = at_;
        bool known = false;
        for (const char* word : {"true", "false", "null"}) {
            if (!known && s_.compare(at_, std::string(word).size(), word) == 0) {
                at_ += std::string(word).size();
                known = true;
            }
        }
        if (!known && !Number()) return false;
        // The source text is kept, not a converted number, so 1.50 stays "1.50" and a test can
        // check how it was written.
        scalars_.emplace_back(lastKey_, s_.substr(start, at_ - start));
        return true;
    }
    bool Object() {
        ++at_;
        Space();
        // The empty object is accepted only here. After a comma the loop insists on another key,
        // so {"a":1,} is refused.
        if (Take('}')) return true;
        for (;;) {
            Space();
            std::string key;
            if (at_ >= s_.size() || s_[at_] != '"' || !String(key)) return false;
            Space();
            if (!Take(':')) return false;
            Space();
            // Set before the value is read, because Value stores what it finds under this key.
            lastKey_ = key;
            if (!Value()) return false;
            Space();
            if (Take('}')) return true;
            if (!Take(',')) return false;
        }
    }
    bool Array() {
        ++at_;
        Space();
        // As with objects, a closing bracket straight after a comma is refused: in [1,] Value
        // meets the bracket and fails.
        if (Take(']')) return true;
        for (;;) {
            Space();
            if (!Value()) return false;
            Space();
            if (Take(']')) return true;
            if (!Take(',')) return false;
        }
    }
    bool Number() {
        const size_t start = at_;
        Take('-');
        while (at_ < s_.size() && (std::isdigit(static_cast<unsigned char>(s_[at_])) || s_[at_] == '.' ||
                                   s_[at_] == 'e' || s_[at_] == 'E' || s_[at_] == '+' || s_[at_] == '-')) {
            ++at_;
        }
        return at_ > start && std::isdigit(static_cast<unsigned char>(s_[at_ - 1]));
    }
    bool Hex4(uint32_t& value) {
        // The position never passes the end of the text, so the subtraction cannot wrap.
        if (s_.size() - at_ < 4) return false;
        value = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = s_[at_++];
            if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
            const bool digit = std::isdigit(static_cast<unsigned char>(c)) != 0;
            // Setting bit 32 turns a capital letter into its small one, so both F and f give 15.
            value = value * 16 + static_cast<uint32_t>(digit ? c - '0' : (c | 32) - 'a' + 10);
        }
        return true;
    }
    // Writes one code point in one to four bytes, the lead byte holding the top bits and each
    // later byte six more: 0xE9 becomes C3 A9. Surrogates never get here, because String joins or
    // refuses them first.
    static void PutUtf8(std::string& out, uint32_t cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | cp >> 6);
            out += static_cast<char>(0x80 | (cp & 63));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | cp >> 12);
            out += static_cast<char>(0x80 | (cp >> 6 & 63));
            out += static_cast<char>(0x80 | (cp & 63));
        } else {
            out += static_cast<char>(0xF0 | cp >> 18);
            out += static_cast<char>(0x80 | (cp >> 12 & 63));
            out += static_cast<char>(0x80 | (cp >> 6 & 63));
            out += static_cast<char>(0x80 | (cp & 63));
        }
    }
    // Raw control characters are not allowed in a string; escapes are
    // decoded, lone surrogates refused.
    bool String(std::string& out) {
        // The caller has already seen the opening quote, so it is skipped unchecked.
        ++at_;
        while (at_ < s_.size()) {
            const auto c = static_cast<unsigned char>(s_[at_++]);
            if (c == '"') return true;
            if (c < 0x20) return false;
            if (c != '\\') {
                // Bytes from 0x80 up are copied as they are, so text already in UTF-8 comes
                // through unchanged.
                out += static_cast<char>(c);
                continue;
            }
            if (at_ >= s_.size()) return false;
            const char e = s_[at_++];
            // The two strings pair up by position: n is at index 5 in the first, and the line feed
            // is at index 5 in the second.
            const std::string simple = "\"\\/bfnrt";
            const std::string meant = "\"\\/\b\f\n\r\t";
            if (simple.find(e) != std::string::npos) {
                out += meant[simple.find(e)];
            } else if (e == 'u') {
                uint32_t cp = 0;
                if (!Hex4(cp)) return false;
                if (cp >= 0xDC00 && cp <= 0xDFFF) return false;
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    uint32_t low = 0;
                    if (!Take('\\') || !Take('u') || !Hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
                    // Each half of the pair gives ten bits: D83D and DE00 make 0x10000 + 0xF400 +
                    // 0x200 = 0x1F600.
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                }
                PutUtf8(out, cp);
            } else {
                return false;
            }
        }
        // The text ran out before a closing quote.
        return false;
    }
    // Moves on only when the character matches, so a caller can probe for an optional sign or a
    // closing bracket and lose nothing on a miss.
    bool Take(char c) {
        if (at_ < s_.size() && s_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    void Space() {
        while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\n' || s_[at_] == '\r' || s_[at_] == '\t')) ++at_;
    }

    const std::string& s_;
    size_t at_ = 0;
    std::string lastKey_;
    std::vector<std::pair<std::string, std::string>> strings_;
    std::vector<std::pair<std::string, std::string>> scalars_;
};

}  // namespace quillon::testing
