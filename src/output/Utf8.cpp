/*
 * Text is decoded into code points, filtered and encoded again, with ICU macros doing the byte
 * work. displayText() passes what is not plain ASCII through decodeUtf8(), isDroppedControl() and
 * appendUtf8(), and oneLineText() works on its result. No state is kept between calls.
 */
#include "output/Utf8.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>

namespace dorvane {

std::u32string decodeUtf8(std::string_view text) {
    std::u32string result;
    // Each step of the loop consumes at least one byte, so there are never more code points than
    // bytes.
    result.reserve(text.size());
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const std::size_t length = text.size();
    std::size_t i = 0;
    while (i < length) {
        UChar32 codePoint = 0;
        U8_NEXT_OR_FFFD(bytes, i, length, codePoint);
        result.push_back(static_cast<char32_t>(codePoint));
    }
    return result;
}

void appendUtf8(std::string& out, char32_t codePoint) {
    char bytes[U8_MAX_LENGTH];
    std::size_t length = 0;
    // The macro does not check the value, so the caller must pass a scalar value; four bytes hold
    // the longest form.
    U8_APPEND_UNSAFE(bytes, length, codePoint);
    out.append(bytes, length);
}

bool isDroppedControl(char32_t codePoint) {
    if (codePoint == U'\t' || codePoint == U'\n' || codePoint == U'\r') return false;
    return codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F);
}

std::string displayText(std::string_view text) {
    // Most texts are printable ASCII and come back unchanged.
    const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
        // A carriage return is not plain, so "a\r\nb" goes the long way and comes back as "a\nb".
        return (c >= 0x20 && c < 0x7F) || c == '\t' || c == '\n';
    });
    if (plain) return std::string(text);
    std::string result;
    result.reserve(text.size());
    const std::u32string decoded = decodeUtf8(text);
    for (std::size_t i = 0; i < decoded.size(); ++i) {
        const char32_t c = decoded[i];
        if (c == U'\r') {
            result.push_back('\n');
            if (i + 1 < decoded.size() && decoded[i + 1] == U'\n') ++i;
        } else if (!isDroppedControl(c)) {
            appendUtf8(result, c);
        }
    }
    return result;
}

std::string oneLineText(std::string_view text) {
    std::string result = displayText(text);
    // Replacing single bytes cannot split a character: every byte of a multi-byte UTF-8 sequence
    // is 0x80 or above.
    std::replace_if(
        result.begin(), result.end(), [](char c) { return c == '\t' || c == '\n'; }, ' ');
    return result;
}

}  // namespace dorvane
