/*
 * Checks RtfWriter by comparing a small list with a stored document and by reading its output back
 * with a small RTF parser, readRtf. The parser turns a document into font and colour tables plus
 * body characters with their formatting, and fails the running test on anything outside the subset
 * it knows. The tests then compare that result with the styled text that went in, which shows
 * whether awkward texts, font names and sizes survive without changing the document's structure.
 * Font lookups are passed in where a result must not depend on the installed fonts.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <map>

#include "StyledListFixture.h"
#include "output/RtfWriter.h"
#include "output/Utf8.h"
#include "support/TestSupport.h"

namespace dorvane {
namespace {

// What a reader takes from a document: the font table, the colour table and the body's
// characters with the font, size and colour each was written in.
struct ReadDocument {
    // Keyed by the number that \f uses to select the font.
    std::map<int, std::u32string> fonts;
    std::map<int, std::u32string> alternatives;  // \falt of a font entry
    std::vector<std::string> colors;             // "r,g,b"; entry 0 is the automatic colour
    struct Character {
        char32_t c;
        int font;  // -1 when none was set
        // \fs counts half points, so an 11-point font is stored as 22. Without \fs it is 24, that
        // is 12 points.
        int halfPoints;
        // Index into `colors`; 0 means no colour was chosen.
        int color;
    };
    std::vector<Character> body;

    std::u32string text() const {
        std::u32string result;
        for (const Character& ch : body) result += ch.c;
        return result;
    }
};

// A strict reader of the RTF subset the writer may produce. Any other byte, control word or
// unbalanced group fails the current test.
ReadDocument readRtf(const std::string& rtf) {
    ReadDocument document;
    // What a group saves at { and gets back at }. Everything declared outside it, such as the font
    // number or the pending units, lives on across braces.
    struct State {
        int font = -1, halfPoints = 24, color = 0;
        // Decides where emit puts a character: into a font name, an alternative name or the body.
        // Text directly in the font table or in the colour table is an error.
        enum { Body, FontTable, FontEntry, FontAlternative, ColorTable } destination = Body;
    };
    std::vector<State> stack;
    State state;
    std::u16string pendingUnits;  // UTF-16 units of \uN escapes, joined into code points
    std::u32string fontName;
    std::u32string alternativeName;
    int fontNumber = -1;
    // Set once the entry's ; has been read. An entry must have it before its closing brace, and an
    // alternative name must come before it, as in {\f1 Nimbus Sans{\*\falt Helvetica};}.
    bool fontEntryEnded = false;
    std::string color;
    int skip = 0;

    auto emit = [&](char32_t c) {
        if (state.destination == State::FontEntry) {
            fontName += c;
        } else if (state.destination == State::FontAlternative) {
            alternativeName += c;
        } else if (state.destination == State::Body) {
            document.body.push_back({c, state.font, state.halfPoints, state.color});
        } else {
            ADD_FAILURE() << "text in a table";
        }
    };
    // Turns the collected units into characters. The pair D83D DE00 gives 0x10000 + (0x3D << 10) +
    // 0x200 = 0x1F600. It has to run before any other character is emitted or the formatting
    // changes, or the escaped text would land in the wrong place or style.
    auto flushUnits = [&] {
        for (std::size_t i = 0; i < pendingUnits.size(); ++i) {
            const char16_t unit = pendingUnits[i];
            if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < pendingUnits.size()) {
                emit(0x10000 + ((unit - 0xD800) << 10) + (pendingUnits[i + 1] - 0xDC00));
                ++i;
            } else {
                EXPECT_FALSE(unit >= 0xD800 && unit < 0xE000) << "lone surrogate";
                emit(unit);
            }
        }
        pendingUnits.clear();
    };

    bool started = false;
    for (std::size_t i = 0; i < rtf.size(); ++i) {
        const auto byte = static_cast<unsigned char>(rtf[i]);
        // The document must be plain 7-bit text; anything beyond that has to arrive as an escape.
        EXPECT_TRUE(byte == '\n' || (byte >= 0x20 && byte < 0x7F)) << "byte " << int(byte);
        // A raw line feed in the source is mere layout and carries no text; a line end in the text
        // is written as \par.
        if (byte == '\n') continue;
        if (skip > 0) {  // the fallback character after \uN
            --skip;
            EXPECT_EQ(byte, '?');
            continue;
        }
        if (byte != '\\') flushUnits();
        if (byte == '{') {
            // An empty stack after the start means that the outer group was already closed.
            EXPECT_TRUE(!started || !stack.empty()) << "text after the document's end";
            started = true;
            // Saved before the destination changes, so closing a font entry leads back to the font
            // table.
            stack.push_back(state);
            if (state.destination == State::FontTable) {
                state.destination = State::FontEntry;
                fontEntryEnded = false;
            }
        } else if (byte == '}') {
            EXPECT_FALSE(stack.empty()) << "unbalanced }";
            // There is no state left to restore, so reading stops here instead of taking from an
            // empty stack.
            if (stack.empty()) return document;
            if (state.destination == State::FontEntry) {
                EXPECT_TRUE(fontEntryEnded) << "font entry without ;";
            }
            if (state.destination == State::FontAlternative) {
                EXPECT_FALSE(fontEntryEnded) << "\\falt after the font name's ;";
                document.alternatives[fontNumber] = alternativeName;
                alternativeName.clear();
            }
            state = stack.back();
            stack.pop_back();
        } else if (byte == ';' && state.destination == State::FontEntry) {
            // The entry's number came from the \f read earlier in the same group; the name is
            // complete at the ; and is cleared for the next entry.
            document.fonts[fontNumber] = fontName;
            fontName.clear();
            fontEntryEnded = true;
        } else if (byte == ';' && state.destination == State::ColorTable) {
            // A table that opens with a bare ; stores an empty string first, which makes entry 0
            // the automatic colour.
            document.colors.push_back(color);
            color.clear();
        } else if (byte != '\\') {
            emit(byte);
        } else {
            // At the end of the input this is a null character, so a lone final backslash yields
            // an empty word and fails below.
            const char next = i + 1 < rtf.size() ? rtf[i + 1] : '\0';
            if (next == '\\' || next == '{' || next == '}') {
                flushUnits();
                emit(static_cast<unsigned char>(next));
                ++i;
                continue;
            }
            if (next == '*') {  // an optional destination: only \falt, inside a font entry
                EXPECT_EQ(rtf.compare(i, 8, "\\*\\falt "), 0) << rtf.substr(i, 12);
                EXPECT_EQ(state.destination, State::FontEntry);
                state.destination = State::FontAlternative;
                // The matched text is eight characters long; the loop's own step moves past the
                // last one.
                i += 7;
                continue;
            }
            // A control word is a run of lower-case letters, then an optional signed number, then
            // at most one space that belongs to the word. In "\f1  x" the first space is dropped
            // and the second is text.
            std::size_t end = i + 1;
            while (end < rtf.size() && std::islower(static_cast<unsigned char>(rtf[end]))) ++end;
            const std::string word = rtf.substr(i + 1, end - i - 1);
            EXPECT_FALSE(word.empty()) << "control symbol \\" << next;
            std::size_t numberEnd = end;
            if (numberEnd < rtf.size() && rtf[numberEnd] == '-') ++numberEnd;
            while (numberEnd < rtf.size() &&
                   std::isdigit(static_cast<unsigned char>(rtf[numberEnd])))
                ++numberEnd;
            const std::string digits = rtf.substr(end, numberEnd - end);
            const bool hasNumber = !digits.empty() && digits != "-";
            const int number = hasNumber ? std::stoi(digits) : 0;
            // Leaves the index on the last character of the word or number, since the loop steps
            // on by one.
            i = numberEnd - 1;
            if (numberEnd < rtf.size() && rtf[numberEnd] == ' ') ++i;  // the delimiter

            if (word != "u") flushUnits();
            if (word == "u") {
                EXPECT_TRUE(hasNumber && number >= -32768 && number <= 32767) << digits;
                pendingUnits += static_cast<char16_t>(number < 0 ? number + 65536 : number);
                // One fallback character, which must be a question mark, follows each escape.
                skip = 1;
            } else if (word == "par") {
                emit(U'\n');
            } else if (word == "tab") {
                emit(U'\t');
            } else if (word == "fonttbl") {
                state.destination = State::FontTable;
            } else if (word == "colortbl") {
                state.destination = State::ColorTable;
            } else if (word == "f" && state.destination == State::FontEntry) {
                // Inside a font entry \f declares a number; elsewhere it selects one that must
                // already be in the table.
                fontNumber = number;
            } else if (word == "f") {
                EXPECT_TRUE(document.fonts.count(number)) << "unknown font " << number;
                state.font = number;
            } else if (word == "fs") {
                EXPECT_GT(number, 0);
                state.halfPoints = number;
            } else if (word == "cf") {
                // The colour table has to come before the first use of a colour, and the index
                // must lie inside it.
                EXPECT_LT(number, static_cast<int>(document.colors.size()));
                state.color = number;
            } else if (word == "red" || word == "green" || word == "blue") {
                EXPECT_TRUE(number >= 0 && number <= 255);
                // Components are joined in the order they appear: "31", then "31,111", then
                // "31,111,235".
                color += (color.empty() ? "" : ",") + std::to_string(number);
            } else if (word == "plain") {
                // Back to the same values a fresh State starts with.
                state.font = -1;
                state.halfPoints = 24;
                state.color = 0;
            } else {
                // These words are accepted but have no effect on what is read; any word not named
                // here or above fails the test.
                const bool known = word == "rtf" || word == "ansi" || word == "ansicpg" ||
                                   word == "uc" || word == "fnil" || word == "fcharset" ||
                                   word == "pard";
                EXPECT_TRUE(known) << "unexpected control word \\" << word;
            }
        }
    }
    flushUnits();
    EXPECT_TRUE(started && stack.empty()) << "the document is one closed group";
    return document;
}

// The faces this machine would show the registered default fonts in.
std::optional<std::string> defaultFaces(const std::string& family) {
    // A fixed answer in place of the real font lookup, so that the stored document matches
    // whatever fonts are installed.
    if (family == "Helvetica") return "Nimbus Sans";
    if (family == "Garamond") return "EB Garamond";
    return std::nullopt;
}

TEST(RtfWriter, WritesTheSmallListAsTheGoldenDocument) {
    EXPECT_EQ(RtfWriter::document(test::smallStyledList(), defaultFaces),
              test::readFile(test::fixturePath("writers/styled-list.rtf")));
}

TEST(RtfWriter, ReaderGetsEachRunInItsFontSizeAndColour) {
    const StyledText list = test::smallStyledList();
    const ReadDocument read = readRtf(RtfWriter::document(list, defaultFaces));
    // Text is compared as code points, because the reader has already joined surrogate pairs.
    EXPECT_EQ(read.text(), decodeUtf8(list.string()));
    EXPECT_EQ(read.fonts,
              (std::map<int, std::u32string>{{1, U"Nimbus Sans"}, {2, U"EB Garamond"}}));
    EXPECT_EQ(read.alternatives,
              (std::map<int, std::u32string>{{1, U"Helvetica"}, {2, U"Garamond"}}));
    EXPECT_EQ(read.colors, (std::vector<std::string>{"", "31,111,235", "176,32,32", "0,128,0"}));

    // Every character carries what its run carried; line feeds and plain runs carry nothing.
    std::size_t index = 0;
    for (const TextRun& run : list.runs()) {
        for (char32_t c : decodeUtf8(run.text)) {
            ASSERT_LT(index, read.body.size());
            const auto& ch = read.body[index++];
            ASSERT_EQ(ch.c, c);
            const auto& font = run.attributes.font;
            // The run knows the stored family, such as Helvetica, while the table names the face
            // shown, Nimbus Sans. The stored one is therefore looked up among the alternative
            // names.
            EXPECT_EQ(ch.font == -1 ? std::u32string() : read.alternatives.at(ch.font),
                      font ? decodeUtf8(font->family) : std::u32string());
            EXPECT_EQ(ch.halfPoints, font ? font->points * 2 : 24);
            EXPECT_EQ(ch.color == 0 ? 0 : ch.color, run.attributes.color ? ch.color : 0);
            // Per character only the presence of a colour is checked; the values themselves are
            // covered by the colour table above.
            EXPECT_EQ(ch.color != 0, run.attributes.color.has_value());
        }
    }
    // Nothing may follow the last run, such as an extra paragraph end.
    EXPECT_EQ(index, read.body.size());
}

TEST(RtfWriter, HostileTextsStayLiteral) {
    const TextAttributes styled{Font{"Nimbus Sans", 12}, Color{1, 2, 3, 255}};
    for (const auto& hostile : test::hostileTexts()) {
        SCOPED_TRACE(hostile.label);
        // Tried once with the same attributes as its neighbours and once with none, so that both a
        // formatted and a plain run have to contain the text.
        for (const TextAttributes& attributes : {styled, TextAttributes{}}) {
            StyledText text;
            text.append("x", styled);
            text.append(hostile.text, attributes);
            text.append("y", styled);
            const std::string rtf = RtfWriter::document(text);
            const ReadDocument read = readRtf(rtf);
            EXPECT_EQ(read.text(), U"x" + hostile.shown + U"y") << rtf;
            // The closing y is back in the document's one font, so the text in the middle neither
            // closed a group early nor left one open.
            EXPECT_EQ(read.body.back().font, 1) << "the group ends where the run ends";
        }
    }
}

TEST(RtfWriter, FontNamesStayInsideTheFontTable) {
    struct Case {
        std::string family;
        std::u32string read;
    };
    // Semicolons and control characters are dropped from a name. Braces and backslashes are kept
    // and read back literally, and a byte that is not valid UTF-8 becomes U+FFFD.
    const Case cases[] = {
        {"Garamond", U"Garamond"},
        {"Semi;colon}{\\f9 x;}", U"Semicolon}{\\f9 x}"},
        {"Line\nBreak\x01", U"LineBreak"},
        {"Caf\xc3\xa9 \xf0\x9f\x98\x80 \xff", U"Caf\u00e9 \U0001F600 \uFFFD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.family);
        const std::string rtf =
            RtfWriter::document(StyledText("x", {Font{c.family, 12}, {}}), nullptr);
        const ReadDocument read = readRtf(rtf);
        EXPECT_EQ(read.fonts, (std::map<int, std::u32string>{{1, c.read}})) << rtf;
        // Had part of the name escaped from the table, it would show up here as body text.
        EXPECT_EQ(read.text(), U"x");
    }
}

// A word processor looks the font name up itself and may ignore the alternative name: the face
// this machine showed is the name, the stored name its alternative, only when the two differ.
TEST(RtfWriter, OffersTheFaceReallyUsedAsTheAlternativeName) {
    struct Case {
        const char* label;
        FaceLookup faceOf;
        std::u32string name;
        std::map<int, std::u32string> alternatives;
    };
    // Names are compared without regard to case, and on a match the stored spelling is the one
    // written. When the lookup finds nothing or there is no lookup, the stored name stands alone.
    // A face name is filtered like a stored one.
    const Case cases[] = {
        {"another face",
         [](const std::string&) { return std::optional<std::string>("EB Garamond"); },
         U"EB Garamond",
         {{1, U"Garamond"}}},
        {"the same name in other capitals",
         [](const std::string&) { return std::optional<std::string>("garamond"); },
         U"Garamond",
         {}},
        {"no installed face",
         [](const std::string&) { return std::optional<std::string>(); },
         U"Garamond",
         {}},
        {"no lookup", nullptr, U"Garamond", {}},
        {"a face name that could end the entry",
         [](const std::string&) { return std::optional<std::string>("Evil;}{\\f9 x"); },
         U"Evil}{\\f9 x",
         {{1, U"Garamond"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string rtf =
            RtfWriter::document(StyledText("x", {Font{"Garamond", 12}, {}}), c.faceOf);
        const ReadDocument read = readRtf(rtf);
        EXPECT_EQ(read.fonts, (std::map<int, std::u32string>{{1, c.name}})) << rtf;
        EXPECT_EQ(read.alternatives, c.alternatives) << rtf;
    }
    // On this machine (the fonts the setup installs) the default fonts show in these faces.
    const ReadDocument installed = readRtf(RtfWriter::document(test::smallStyledList()));
    EXPECT_EQ(installed.fonts,
              (std::map<int, std::u32string>{{1, U"Nimbus Sans"}, {2, U"EB Garamond"}}));
    EXPECT_EQ(installed.alternatives,
              (std::map<int, std::u32string>{{1, U"Helvetica"}, {2, U"Garamond"}}));
}

TEST(RtfWriter, SizesAndColoursStayInRange) {
    StyledText text;
    text.append("a", TextAttributes{Font{"Garamond", 0}, Color{9, 8, 7, 0}});
    // 100000 points would be 200000 half points; the writer stops at 32766, which is 16383 points.
    text.append("b", TextAttributes{Font{"Garamond", 100000}, Color{9, 8, 7, 255}});
    const ReadDocument read = readRtf(RtfWriter::document(text));
    ASSERT_EQ(read.body.size(), 2u);
    EXPECT_EQ(read.body[0].halfPoints, 24) << "no size for a size of zero";
    EXPECT_EQ(read.body[1].halfPoints, 32766);
    // The two colours differ only in alpha, which the table does not record, so they share one
    // entry.
    EXPECT_EQ(read.colors, (std::vector<std::string>{"", "9,8,7"})) << "one opaque entry";
    // An empty text still has to give a complete, closed document.
    EXPECT_EQ(readRtf(RtfWriter::document(StyledText())).text(), U"");
}

}  // namespace
}  // namespace dorvane
