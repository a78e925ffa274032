// Hostile calendar texts and settings, from the files through `dorvane list` to every output
// form: each document must be well-formed in its own format and read back as exactly the
// characters of the plain list, so no calendar text can turn into markup or control words.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "app/cli/CommandLine.h"
#include "output/Utf8.h"
#include "support/TestSupport.h"

namespace dorvane {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// What each written document must read back as: the plain list with the characters a document
// leaves out (controls) dropped, bad UTF-8 as U+FFFD and every line break a line feed.
std::u32string expectedCharacters(const std::string& plain) {
    std::u32string result;
    const std::u32string decoded = decodeUtf8(plain);
    for (std::size_t i = 0; i < decoded.size(); ++i) {
        const char32_t c = decoded[i];
        if (c == U'\r') {
            result += U'\n';
            if (i + 1 < decoded.size() && decoded[i + 1] == U'\n') ++i;
        } else if (!isDroppedControl(c)) {
            result += c;
        }
    }
    return result;
}

// Resolves the character references `allowed` lets through; any other '&' or any '<', '>' in
// text fails the test.
std::string resolveReferences(const std::string& text,
                              const std::vector<std::pair<std::string, std::string>>& allowed) {
    std::string result;
    for (std::size_t i = 0; i < text.size();) {
        EXPECT_TRUE(text[i] != '<' && text[i] != '>') << "markup in text: " << text;
        if (text[i] != '&') {
            result += text[i++];
            continue;
        }
        bool known = false;
        for (const auto& [reference, character] : allowed) {
            if (text.compare(i, reference.size(), reference) == 0) {
                result += character;
                i += reference.size();
                known = true;
                break;
            }
        }
        EXPECT_TRUE(known) << "bare or unknown reference at " << text.substr(i, 10);
        if (!known) result += text[i++];
    }
    return result;
}

// The HTML fragment: only the pieces the fragment is made of, text escaping only &, < and >
// (a line break inside a title stays a raw line break). Returns the plain list it stands for.
std::string readHtmlFragment(const std::string& html) {
    static const std::string dateOpen = "<p class = \"eventdate\">",
                             itemOpen = "<p class = \"eventitem\">", close = "</p>\n",
                             lineBreak = "<br />\n";
    const std::vector<std::pair<std::string, std::string>> references = {
        {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}};
    std::string plain;
    for (std::size_t at = 0; at < html.size();) {
        if (html.compare(at, close.size(), close) == 0) {  // closes the date's group
            at += close.size();
        } else if (html.compare(at, lineBreak.size(), lineBreak) == 0) {
            plain += '\n';
            at += lineBreak.size();
        } else if (html.compare(at, dateOpen.size(), dateOpen) == 0 ||
                   html.compare(at, itemOpen.size(), itemOpen) == 0) {
            const std::size_t textStart = at + dateOpen.size();
            const std::size_t textEnd = html.find(close, textStart);
            if (textEnd == std::string::npos) {
                ADD_FAILURE() << "unclosed paragraph";
                break;
            }
            plain += resolveReferences(html.substr(textStart, textEnd - textStart), references);
            plain += '\n';
            at = textEnd + close.size();
        } else {
            ADD_FAILURE() << "not a piece of the fragment: " << html.substr(at, 40);
            break;
        }
    }
    return plain;
}

// A strict reader of the styled HTML document: only the writer's elements and attributes, every
// attribute value double-quoted without markup characters, every element closed in order.
// Returns the text, a line feed after each paragraph.
std::string readStyledHtml(const std::string& html) {
    const std::vector<std::pair<std::string, std::string>> references = {
        {"&amp;", "&"},   {"&lt;", "<"},  {"&gt;", ">"},
        {"&quot;", "\""}, {"&#39;", "'"}, {"&#160;", " "}};
    std::vector<std::string> open;
    std::string text;
    std::size_t i = 0;
    auto flushText = [&](std::size_t end) {
        const std::string raw = html.substr(i, end - i);
        const bool inParagraph = !open.empty() && (open.back() == "p" || open.back() == "span");
        if (inParagraph) {
            text += resolveReferences(raw, references);
        } else {
            EXPECT_EQ(raw.find_first_not_of("\n"), std::string::npos) << "text outside a paragraph";
        }
    };
    while (i < html.size()) {
        const std::size_t tagStart = html.find('<', i);
        if (tagStart == std::string::npos) {
            flushText(html.size());
            break;
        }
        flushText(tagStart);
        const std::size_t tagEnd = html.find('>', tagStart);
        if (tagEnd == std::string::npos) {
            ADD_FAILURE() << "unclosed tag";
            return text;
        }
        const std::string tag = html.substr(tagStart + 1, tagEnd - tagStart - 1);
        i = tagEnd + 1;
        if (tag == "!DOCTYPE html" || tag == "br" || tag == "meta charset=\"utf-8\"") continue;
        if (tag.front() == '/') {
            const std::string name = tag.substr(1);
            EXPECT_TRUE(!open.empty() && open.back() == name) << "misnested </" << name << ">";
            if (!open.empty()) open.pop_back();
            if (name == "p") text += '\n';
            continue;
        }
        const std::size_t space = tag.find(' ');
        const std::string name = tag.substr(0, space);
        const bool known =
            name == "html" || name == "head" || name == "body" || name == "p" || name == "span";
        EXPECT_TRUE(known) << "unexpected element <" << tag << ">";
        if (space != std::string::npos) {
            const std::string attribute = tag.substr(space + 1);
            EXPECT_TRUE(attribute.rfind("style=\"", 0) == 0 && attribute.back() == '"' &&
                        attribute.find_first_of("\"<>", 7) == attribute.size() - 1)
                << "attribute: " << attribute;
            // Inside the CSS: the family name's string cannot end early or open a comment.
            const std::string css = attribute.substr(7, attribute.size() - 8);
            EXPECT_EQ(css.find_first_of("{}\\"), std::string::npos) << css;
            EXPECT_EQ(std::count(css.begin(), css.end(), '\'') % 2, 0) << css;
        }
        open.push_back(name);
    }
    EXPECT_TRUE(open.empty()) << "unclosed <" << (open.empty() ? "" : open.back()) << ">";
    return text;
}

// A strict reader of the RTF the writer makes: balanced groups, only its control words, the
// font and colour tables skipped. Returns the body text, "\par" read as a line feed.
std::u32string readRtf(const std::string& rtf) {
    static const std::vector<std::string> words = {
        "rtf",   "ansi", "ansicpg", "uc",    "fonttbl", "f",  "fnil", "fcharset", "colortbl", "red",
        "green", "blue", "pard",    "plain", "fs",      "cf", "par",  "tab",      "u"};
    std::u32string text;
    std::u16string units;
    int depth = 0;
    int tableDepth = 0;  // the depth of the font or colour table being skipped, 0 outside
    auto flushUnits = [&] {
        for (std::size_t k = 0; k < units.size(); ++k) {
            const char16_t unit = units[k];
            if (unit >= 0xD800 && unit < 0xDC00 && k + 1 < units.size()) {
                text += static_cast<char32_t>(0x10000 + ((unit - 0xD800) << 10) +
                                              (units[++k] - 0xDC00));
            } else {
                text += unit;
            }
        }
        units.clear();
    };
    auto emit = [&](char32_t c) {
        if (tableDepth) return;
        flushUnits();
        text += c;
    };
    for (std::size_t i = 0; i < rtf.size();) {
        const unsigned char c = static_cast<unsigned char>(rtf[i]);
        EXPECT_LT(c, 0x80) << "a raw byte past ASCII in RTF";
        if (c == '{') {
            ++depth;
            ++i;
        } else if (c == '}') {
            EXPECT_GT(depth, 0) << "unbalanced }";
            if (depth == tableDepth) tableDepth = 0;
            --depth;
            ++i;
        } else if (c == '\n' || c == '\r') {
            ++i;
        } else if (c == '\\') {
            const char next = i + 1 < rtf.size() ? rtf[i + 1] : '\0';
            if (next == '\\' || next == '{' || next == '}') {
                emit(static_cast<char32_t>(next));
                i += 2;
                continue;
            }
            std::size_t end = i + 1;
            while (end < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[end]))) ++end;
            const std::string word = rtf.substr(i + 1, end - i - 1);
            EXPECT_NE(std::find(words.begin(), words.end(), word), words.end())
                << "unexpected control \\" << rtf.substr(i + 1, 8);
            std::size_t numberEnd = end;
            if (numberEnd < rtf.size() && rtf[numberEnd] == '-') ++numberEnd;
            while (numberEnd < rtf.size() &&
                   std::isdigit(static_cast<unsigned char>(rtf[numberEnd])))
                ++numberEnd;
            const std::string number = rtf.substr(end, numberEnd - end);
            i = numberEnd;
            if (i < rtf.size() && rtf[i] == ' ') ++i;  // the delimiter belongs to the word
            if (word == "fonttbl" || word == "colortbl") tableDepth = depth;
            if (word == "par") emit(U'\n');
            if (word == "tab") emit(U'\t');
            if (word == "u" && !tableDepth) {
                const int value = std::stoi(number);
                units += static_cast<char16_t>(value < 0 ? value + 65536 : value);
                EXPECT_EQ(i < rtf.size() ? rtf[i] : '\0', '?') << "\\uN without its fallback";
                ++i;
            }
        } else {
            emit(static_cast<char32_t>(c));
            ++i;
        }
    }
    flushUnits();
    EXPECT_EQ(depth, 0) << "unbalanced {";
    return text;
}

class OutputEscapingTest : public ::testing::Test {
protected:
    test::PinnedLocaleAndZone pinned{"en_GB.UTF-8", "Europe/Berlin"};
    test::TemporaryFolder folder;

    std::string list(const std::string& format) {
        std::ostringstream out, err;
        const auto status = cli::runCommand(
            {"list", "--settings", (folder / "settings.json").string(), "--source",
             (folder / "hostile.ics").string(), "--source", (folder / "bytes.ics").string(),
             "--from", "2026-03-01", "--to", "2026-03-31", "--format", format},
            out, err);
        EXPECT_EQ(status, cli::kSuccess) << err.str();
        return out.str();
    }
};

TEST_F(OutputEscapingTest, HostileCalendarTextsAndSettingsStayLiteralInEveryForm) {
    // Titles and locations as iCalendar writes them (\, \; \\ \n are its own escapes).
    test::writeFile(
        folder / "hostile.ics",
        test::calendarText(
            test::eventText("1",
                            "DTSTART:20260302T090000Z\r\nDTEND:20260302T100000Z\r\n"
                            "LOCATION:Caf\xc3\xa9 <b>Nord</b> \"S\xc3\xbc\x64\"\\, 'x'\r\n",
                            "<script>alert(1)</script></p><p class=\"x\"> &amp; & &#60; 'q'") +
            test::eventText("2",
                            "DTSTART:20260303T090000Z\r\nDTEND:20260303T100000Z\r\n"
                            "LOCATION:line\\none\\nline two \xf0\x9f\x98\x80 \\\\'41\r\n",
                            "{\\\\rtf1 \\\\par \\\\b x}} \\\\u65? \\; }body{color:red} /* x */") +
            test::eventText("3", "DTSTART;VALUE=DATE:20260304\r\n", "]]><!-- -->&#x3c;\\t\ttab")));
    // Bytes a careless exporter may leave: controls and text that is not UTF-8.
    test::writeFile(folder / "bytes.ics",
                    test::calendarText(test::eventText(
                        "4", "DTSTART:20260305T090000Z\r\nDTEND:20260305T100000Z\r\n",
                        "bell\x07 esc\x1b del\x7f c1\xc2\x85 bad\xff\xfe cut\xe2\x82")));
    // Colour texts and font names that try to break out of a style; neither names an installed
    // font nor is colour data, so the list is written without them.
    test::writeFile(folder / "settings.json", R"({
        "dateFont": "Helvetica'; color:red; x:'",
        "detailsFont": "}</style><script>",
        "dateColor": "#1f6feb\"><script>",
        "eventColor": "red;}body{x:y"
    })");

    const std::string plain = list("text");
    for (const char* literal :
         {"<script>alert(1)</script></p><p class=\"x\"> &amp; & &#60;",
          "{\\rtf1 \\par \\b x}} \\u65? ; }body{color:red} /* x */",
          "Caf\xc3\xa9 <b>Nord</b> \"S\xc3\xbc\x64\", 'x'", "]]><!-- -->&#x3c;"}) {
        EXPECT_NE(plain.find(literal), std::string::npos)
            << "the list shows the calendar text as written: " << literal << "\n"
            << plain;
    }
    // Every form, the plain list and the fragment included, holds UTF-8 only, U+FFFD for each
    // bad sequence, and no control character a terminal or editor would act on.
    const std::string cleaned = "bell esc del c1 bad\uFFFD\uFFFD cut\uFFFD";
    const std::string html = list("html");
    for (const std::string* form : {&plain, &html}) {
        EXPECT_NE(form->find(cleaned), std::string::npos) << *form;
        for (const char32_t c : decodeUtf8(*form)) {
            EXPECT_TRUE(c == U'\t' || c == U'\n' || !isDroppedControl(c))
                << "control U+" << std::hex << static_cast<std::uint32_t>(c) << " in " << *form;
        }
        std::string reencoded;
        for (const char32_t c : decodeUtf8(*form)) appendUtf8(reencoded, c);
        EXPECT_EQ(reencoded, *form) << "not UTF-8";
    }

    EXPECT_EQ(readHtmlFragment(html), plain) << "the fragment escapes &, < and >";
    EXPECT_EQ(decodeUtf8(readStyledHtml(list("styled-html"))), expectedCharacters(plain));
    const std::string rtf = list("rtf");
    EXPECT_EQ(readRtf(rtf), expectedCharacters(plain));
    EXPECT_EQ(rtf.find("\\cf"), std::string::npos) << "no colour came from the colour texts";
}

}  // namespace
}  // namespace dorvane
