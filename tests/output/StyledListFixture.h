#pragma once

#include <string>
#include <vector>

#include "platform/StyledText.h"

namespace dorvane::test {

// A small dated list as the output formatter builds it: headings in the date font and colour,
// lines in the detail font and a half-transparent colour, line feeds without attributes, one
// line without any attribute and one with a colour alone.
inline StyledText smallStyledList() {
    const TextAttributes heading{Font{"Helvetica", 16}, Color{0x1f, 0x6f, 0xeb, 255}};
    const TextAttributes line{Font{"Garamond", 11}, Color{0xb0, 0x20, 0x20, 0x80}};
    StyledText list;
    list.append("Sunday, 21 May 1961", heading);
    list.append("\n");
    list.append("Gastroscopy [10:00 - 11:30] (No Location)", line);
    list.append("\n");
    list.append("Dr. Pellow working [All Day] (Caf\u00e9 \u201cNord\u201d)", line);
    list.append("\n\n");
    list.append("Monday, 22 May 1961", heading);
    list.append("\n");
    list.append("Gastroscopy  (No Location)", {});
    list.append("\n");
    list.append("Lunch [12:00 - 13:00] ", TextAttributes{std::nullopt, Color{0, 0x80, 0, 255}});
    list.append("\n\n");
    return list;
}

}  // namespace dorvane::test

namespace dorvane::test {

// A hostile text and the characters a reader must get back from the written document.
struct HostileText {
    const char* label;
    std::string text;
    std::u32string shown;
};

// Texts that try to break out of the markup, or that are not clean UTF-8.
inline std::vector<HostileText> hostileTexts() {
    using namespace std::string_literals;
    return {
        {"markup", "<script>alert(1)</script></p><p>", U"<script>alert(1)</script></p><p>"},
        {"entities", "&amp; & &#60; &lt", U"&amp; & &#60; &lt"},
        {"quotes", "He said \"hi\" & 'bye'", U"He said \"hi\" & 'bye'"},
        {"css", "}body{color:red} a;b:c /* x */", U"}body{color:red} a;b:c /* x */"},
        {"rtf control words", "\\par \\b bold {\\rtf1 x}} \\u65?",
         U"\\par \\b bold {\\rtf1 x}} \\u65?"},
        {"control characters",
         "a\x01"
         "b\x1b"
         "c\x7f"
         "d\xc2\x85"
         "e\x00"
         "f\tg"s,
         U"abcdef\tg"},
        {"line breaks", "one\r\ntwo\rthree\nfour", U"one\ntwo\nthree\nfour"},
        {"spaces", "  two  spaces ", U"  two  spaces "},
        {"invalid utf-8",
         "ok\xff"
         "bad\xc3(",
         U"ok\uFFFDbad\uFFFD("},
        {"overlong and surrogate", "\xc0\xaf|\xed\xa0\x80|", U"\uFFFD\uFFFD|\uFFFD\uFFFD\uFFFD|"},
        {"cut-off sequence", "end\xf0\x9f\x98", U"end\uFFFD"},
        {"non-BMP",
         "\xf0\x9f\x98\x80 \xf0\x9d\x84\x9e \xe2\x82\xac"
         "5",
         U"\U0001F600 \U0001D11E \u20AC5"},
        {"latin and greek", "Caf\xc3\xa9 \xce\xa9mega \xef\xbf\xbd",
         U"Caf\u00e9 \u03A9mega \uFFFD"},
    };
}

}  // namespace dorvane::test
