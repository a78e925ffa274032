/*
 * Checks StyledHtmlWriter, which turns styled text into HTML with inline styles, against a stored
 * document and through a strict reader. readFragment splits the output into lines and
 * readParagraph holds each against a narrow grammar of paragraph, span and style declarations,
 * then resolves the character references. The tests compare the recovered characters with the text
 * that went in, so both malformed markup and lost or altered text show up. Exact spans are
 * searched for where the written font names, sizes or colours matter.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <regex>

#include "StyledListFixture.h"
#include "output/StyledHtmlWriter.h"
#include "output/Utf8.h"
#include "support/TestSupport.h"

namespace dorvane {
namespace {

// One declaration of an inline style as the writer may write it; nothing else may appear.
const std::regex kDeclaration(
    R"re((font-family:'[^'"<>;{}\\\x00-\x1f\x7f]*'(,'[^'"<>;{}\\\x00-\x1f\x7f]*')?)|)re"
    R"re((font-size:[0-9]+pt)|)re"
    R"re((color:#[0-9a-f]{6})|(opacity:[01]\.[0-9]{2}))re");
// Text between tags: no markup characters, only the writer's character references.
const std::regex kText(R"re(([^<>&"'\x00-\x08\x0a-\x1f\x7f]|&(amp|lt|gt|quot|#39|#160);)*)re");

// Checks one line of the fragment against the writer's grammar and returns its characters with
// the references resolved (a no-break space read back as the space it stands for).
std::u32string readParagraph(const std::string& line) {
    static const std::string open = "<p style=\"margin:0pt\">", close = "</p>";
    EXPECT_EQ(line.rfind(open, 0), 0u) << line;
    EXPECT_GE(line.size(), open.size() + close.size()) << line;
    // The failed expectation above does not stop the test, and the subtractions below would wrap
    // around on a line this short.
    if (line.size() < open.size() + close.size()) return {};
    EXPECT_EQ(line.substr(line.size() - close.size()), close) << line;
    std::string inner = line.substr(open.size(), line.size() - open.size() - close.size());
    // An empty line is written as a lone <br> and stands for no characters.
    if (inner == "<br>") return {};

    // Either one span or a stretch of bare text. Neither may contain <, so a nested or unknown tag
    // cannot match.
    static const std::regex piece(R"re(<span style="([^"]*)">([^<]*)</span>|([^<]+))re");
    std::string text;
    std::size_t consumed = 0;
    for (auto it = std::sregex_iterator(inner.begin(), inner.end(), piece);
         it != std::sregex_iterator(); ++it) {
        // The iterator searches ahead and would silently jump over text it cannot match. Requiring
        // each piece to start where the last one ended turns such a gap into a failure.
        EXPECT_EQ(static_cast<std::size_t>(it->position()), consumed) << "stray markup: " << line;
        consumed = it->position() + it->length();
        const std::string content = (*it)[1].matched ? (*it)[2].str() : (*it)[3].str();
        if ((*it)[1].matched) {
            // The attribute may hold no reference but &amp;; CSS reads it with that resolved.
            static const std::regex attribute(R"re(([^&"<>]|&amp;)*)re");
            std::string style = (*it)[1].str();
            EXPECT_TRUE(std::regex_match(style, attribute)) << style;
            // Must come before the split below, because the semicolon that ends &amp; would
            // otherwise cut a font name in two.
            for (std::size_t at; (at = style.find("&amp;")) != std::string::npos;) {
                style.replace(at, 5, "&");
            }
            // Runs up to and including the end of the string, so an empty style or a trailing
            // semicolon produces an empty declaration, which is refused: "a;" gives "a" and then
            // "".
            for (std::size_t start = 0; start <= style.size();) {
                std::size_t end = style.find(';', start);
                if (end == std::string::npos) end = style.size();
                const std::string declaration = style.substr(start, end - start);
                EXPECT_TRUE(std::regex_match(declaration, kDeclaration)) << declaration;
                start = end + 1;
            }
        }
        EXPECT_TRUE(std::regex_match(content, kText)) << content;
        text += content;
    }
    // Catches text after the last piece, which the position check inside the loop cannot see.
    EXPECT_EQ(consumed, inner.size()) << "stray markup: " << line;

    static const std::pair<const char*, const char*> references[] = {
        {"&lt;", "<"},  {"&gt;", ">"},   {"&quot;", "\""},
        {"&#39;", "'"}, {"&#160;", " "}, {"&amp;", "&"}};
    std::string plain;
    // A single pass from left to right: what a reference yields is not read again, so &amp;lt;
    // becomes the four characters &lt; and not <.
    for (std::size_t i = 0; i < text.size();) {
        bool replaced = false;
        for (const auto& [reference, character] : references) {
            if (text.compare(i, std::strlen(reference), reference) == 0) {
                plain += character;
                i += std::strlen(reference);
                replaced = true;
                break;
            }
        }
        if (!replaced) plain += text[i++];
    }
    return decodeUtf8(plain);
}

// The characters of a whole fragment, one line feed after each paragraph.
std::u32string readFragment(const std::string& html) {
    std::u32string result;
    std::size_t start = 0;
    while (start < html.size()) {
        const std::size_t end = html.find('\n', start);
        EXPECT_NE(end, std::string::npos) << "every paragraph ends its line";
        // Without this the missing line end would be used as a length and a position.
        if (end == std::string::npos) break;
        result += readParagraph(html.substr(start, end - start));
        result += U'\n';
        start = end + 1;
    }
    return result;
}

// The faces this machine would show the registered default fonts in.
std::optional<std::string> defaultFaces(const std::string& family) {
    // A fixed answer in place of the real font lookup, which keeps the stored document independent
    // of the installed fonts.
    if (family == "Helvetica") return "Nimbus Sans";
    if (family == "Garamond") return "EB Garamond";
    return std::nullopt;
}

TEST(StyledHtmlWriter, WritesTheSmallListAsTheGoldenDocument) {
    const std::string html = StyledHtmlWriter::document(test::smallStyledList(), defaultFaces);
    EXPECT_EQ(html, test::readFile(test::fixturePath("writers/styled-list.html")));
}

TEST(StyledHtmlWriter, FragmentReadsBackAsTheListWithItsSpacing) {
    const StyledText list = test::smallStyledList();
    // Spaces written as no-break spaces read back as ordinary ones, so this compares the text with
    // all its blank lines and repeated spaces.
    EXPECT_EQ(readFragment(StyledHtmlWriter::fragment(list)), decodeUtf8(list.string()));
    EXPECT_EQ(StyledHtmlWriter::fragment(StyledText()), "");
}

TEST(StyledHtmlWriter, HostileTextsStayLiteralInWellFormedMarkup) {
    const TextAttributes styled{Font{"Nimbus Sans", 12}, Color{1, 2, 3, 255}};
    for (const auto& hostile : test::hostileTexts()) {
        SCOPED_TRACE(hostile.label);
        for (const TextAttributes& attributes : {styled, TextAttributes{}}) {
            StyledText text;
            text.append("x", styled);
            // Nothing follows this text, so it also has to survive at the very end of a paragraph.
            // The line feed expected below is the paragraph's own end.
            text.append(hostile.text, attributes);
            const std::string html = StyledHtmlWriter::fragment(text);
            EXPECT_EQ(readFragment(html), U"x" + hostile.shown + U"\n") << html;
        }
    }
}

TEST(StyledHtmlWriter, FontNamesCannotLeaveTheirCssString) {
    struct Case {
        std::string family;
        std::string written;  // the name inside the quotes, empty when no family is written
    };
    // Quotes, semicolons, angle brackets, braces, backslashes and control characters are dropped,
    // so "Evil'; color:red; x:'" stays one harmless-looking name. An ampersand is kept as a
    // reference and an invalid byte becomes U+FFFD. The last name loses all its characters, and
    // then no family is written.
    const Case cases[] = {
        {"Garamond", "Garamond"},
        {"Evil'; color:red; x:'", "Evil color:red x:"},
        {"A\"onmouseover=\"alert(1)", "Aonmouseover=alert(1)"},
        {"}</style><script>x</script>", "/stylescriptx/script"},
        {"Back\\slash\\27 ", "Backslash27 "},
        {"Line\nBreak\x01\x7f", "LineBreak"},
        {"Fish & Chips", "Fish &amp; Chips"},
        {"Caf\xe9", "Caf\xef\xbf\xbd"},
        {"';\"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.family);
        StyledText text("x", TextAttributes{Font{c.family, 12}, std::nullopt});
        const std::string html = StyledHtmlWriter::fragment(text, nullptr);
        EXPECT_EQ(readFragment(html), U"x\n") << html;
        const std::string expected =
            c.written.empty() ? "font-size:12pt" : "font-family:'" + c.written + "';font-size:12pt";
        // The search includes the whole opening tag, so an additional declaration or attribute
        // would make it fail.
        EXPECT_NE(html.find("<span style=\"" + expected + "\">x</span>"), std::string::npos)
            << html;
    }
}

// A word processor looks the first name up itself: the face this machine showed comes first,
// the stored name after it, and a face name cannot leave its CSS string either.
TEST(StyledHtmlWriter, NamesTheFaceReallyUsedBeforeTheStoredName) {
    struct Case {
        const char* label;
        FaceLookup faceOf;
        std::string families;
    };
    // Two names are written only when they differ by more than capitals, and then the face shown
    // comes first. A match keeps the stored spelling. The last case asks the real lookup and needs
    // EB Garamond installed.
    const Case cases[] = {
        {"another face",
         [](const std::string&) { return std::optional<std::string>("EB Garamond"); },
         "'EB Garamond','Garamond'"},
        {"the same name in other capitals",
         [](const std::string&) { return std::optional<std::string>("GARAMOND"); }, "'Garamond'"},
        {"no installed face", [](const std::string&) { return std::optional<std::string>(); },
         "'Garamond'"},
        {"a face name that could end the declaration",
         [](const std::string&) { return std::optional<std::string>("Evil'; color:red"); },
         "'Evil color:red','Garamond'"},
        {"this machine's fonts", installedFace, "'EB Garamond','Garamond'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string html =
            StyledHtmlWriter::fragment(StyledText("x", {Font{"Garamond", 12}, {}}), c.faceOf);
        EXPECT_EQ(readFragment(html), U"x\n") << html;
        EXPECT_NE(
            html.find("<span style=\"font-family:" + c.families + ";font-size:12pt\">x</span>"),
            std::string::npos)
            << html;
    }
}

TEST(StyledHtmlWriter, SizeAndOpacityOnlyWhenMeaningful) {
    // A size of zero writes no font-size, and full opacity writes no opacity. The colour 255, 0,
    // 16 becomes #ff0010.
    const StyledText zeroSize("x", TextAttributes{Font{"Garamond", 0}, Color{255, 0, 16, 255}});
    EXPECT_EQ(
        StyledHtmlWriter::fragment(zeroSize, nullptr),
        "<p style=\"margin:0pt\"><span style=\"font-family:'Garamond';color:#ff0010\">x</span>"
        "</p>\n");
    // Without a font neither family nor size is written. An alpha of zero keeps the colour and
    // adds an opacity of 0.00.
    const StyledText clear("x", TextAttributes{std::nullopt, Color{0, 0, 0, 0}});
    EXPECT_EQ(StyledHtmlWriter::fragment(clear),
              "<p style=\"margin:0pt\"><span style=\"color:#000000;opacity:0.00\">x</span></p>\n");
}

}  // namespace
}  // namespace dorvane
