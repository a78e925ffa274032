#pragma once

#include <string>
#include <string_view>

namespace dorvane {

// The code points of `text`; each maximal ill-formed part (a stray byte, a cut-off sequence, an
// overlong form, a surrogate or a value past U+10FFFF) becomes one U+FFFD.
std::u32string decodeUtf8(std::string_view text);

// Appends the UTF-8 form of `codePoint` (a scalar value) to `out`.
void appendUtf8(std::string& out, char32_t codePoint);

// Whether `codePoint` is a control character (C0 but tab, line feed and carriage return, DEL, C1)
// that a written document should leave out.
bool isDroppedControl(char32_t codePoint);

// `text` made safe to show and write in any form: UTF-8, with one U+FFFD for each ill-formed
// part, line breaks (CR LF, a lone CR) as one line feed, and no other control character (C0 but
// tab and line feed, DEL, C1), which a terminal or editor would act on.
std::string displayText(std::string_view text);

// displayText() of `text` with each tab and line break as one space: a field of a line that
// must stay one line (a calendar's title in a table, a server's message in a one-line report).
std::string oneLineText(std::string_view text);

}  // namespace dorvane
