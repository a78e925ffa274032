#include "output/StyledHtmlWriter.h"

#include <cstdio>

#include "output/Utf8.h"
#include "platform/ColorData.h"

namespace dorvane {
namespace {

// A zero with a unit: one word processor's reader drops a unitless margin of 0 and puts a
// paragraph gap under every line.
constexpr const char* kParagraphOpen = "<p style=\"margin:0pt\">";
constexpr const char* kParagraphClose = "</p>\n";

// The family name as it can sit in a single-quoted CSS string inside a double-quoted attribute:
// characters that could end the string, the declaration, the rule or the attribute are left
// out, and the ampersand becomes a character reference.
std::string cssFamilyName(const std::string& family) {
    std::string result;
    for (char32_t c : decodeUtf8(family)) {
        switch (c) {
            case U'\'':
            case U'"':
            case U';':
            case U'{':
            case U'}':
            case U'<':
            case U'>':
            case U'\\':
                continue;
            case U'&':
                result += "&amp;";
                continue;
            default:
                if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) continue;
                appendUtf8(result, c);
        }
    }
    return result;
}

std::string styleOf(const TextAttributes& attributes, const FaceLookup& faceOf) {
    std::string style;
    auto add = [&style](const std::string& declaration) {
        if (!style.empty()) style += ';';
        style += declaration;
    };
    if (attributes.font) {
        const std::string family = cssFamilyName(attributes.font->family);
        if (!family.empty()) {
            std::string families = "'" + family + "'";
            if (const auto face = alternativeFace(faceOf, attributes.font->family)) {
                const std::string shown = cssFamilyName(*face);
                if (!shown.empty()) families = "'" + shown + "'," + families;
            }
            add("font-family:" + families);
        }
        if (attributes.font->points > 0) {
            add("font-size:" + std::to_string(attributes.font->points) + "pt");
        }
    }
    if (attributes.color) {
        const Color& color = *attributes.color;
        add("color:" + colorToData(Color{color.red, color.green, color.blue, 255}));
        if (color.alpha != 255) {
            char opacity[8];
            std::snprintf(opacity, sizeof opacity, "%.2f", color.alpha / 255.0);
            add(std::string("opacity:") + opacity);
        }
    }
    return style;
}

// Builds the paragraphs run by run; a line break ends the open paragraph.
class Builder {
public:
    explicit Builder(const FaceLookup& faceOf) : m_faceOf(faceOf) {}

    void addRun(const TextRun& run) {
        const std::string style = styleOf(run.attributes, m_faceOf);
        const std::u32string characters = decodeUtf8(run.text);
        std::string pending;  // escaped characters of the current line not yet written
        for (std::size_t i = 0; i < characters.size(); ++i) {
            const char32_t c = characters[i];
            if (c == U'\r' || c == U'\n') {
                flush(pending, style);
                endParagraph();
                if (c == U'\r' && i + 1 < characters.size() && characters[i + 1] == U'\n') ++i;
                continue;
            }
            if (isDroppedControl(c)) continue;
            escape(pending, c);
        }
        flush(pending, style);
    }

    std::string finish() {
        if (m_open) endParagraph();
        return m_html;
    }

private:
    void escape(std::string& out, char32_t c) {
        // A space that HTML would fold into the one before it (or drop at the start of a
        // paragraph) is written as a no-break space, so the spacing of the lines survives.
        const bool folds = c == U' ' && m_afterSpace;
        m_afterSpace = c == U' ' || c == U'\t';
        switch (c) {
            case U'&':
                out += "&amp;";
                break;
            case U'<':
                out += "&lt;";
                break;
            case U'>':
                out += "&gt;";
                break;
            case U'"':
                out += "&quot;";
                break;
            case U'\'':
                out += "&#39;";
                break;
            case U' ':
                out += folds ? "&#160;" : " ";
                break;
            default:
                appendUtf8(out, c);
        }
    }

    void flush(std::string& pending, const std::string& style) {
        if (pending.empty()) return;
        openParagraph();
        if (style.empty()) {
            m_html += pending;
        } else {
            m_html += "<span style=\"" + style + "\">" + pending + "</span>";
        }
        m_empty = false;
        pending.clear();
    }

    void openParagraph() {
        if (m_open) return;
        m_html += kParagraphOpen;
        m_open = true;
        m_empty = true;
    }

    void endParagraph() {
        openParagraph();
        if (m_empty) m_html += "<br>";  // an empty line keeps its height
        m_html += kParagraphClose;
        m_open = false;
        m_afterSpace = true;
    }

    const FaceLookup& m_faceOf;
    std::string m_html;
    bool m_open = false;
    bool m_empty = true;
    bool m_afterSpace = true;
};

}  // namespace

std::string StyledHtmlWriter::fragment(const StyledText& text, const FaceLookup& faceOf) {
    Builder builder(faceOf);
    for (const TextRun& run : text.runs()) builder.addRun(run);
    return builder.finish();
}

std::string StyledHtmlWriter::document(const StyledText& text, const FaceLookup& faceOf) {
    return "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n</head>\n<body>\n" +
           fragment(text, faceOf) + "</body>\n</html>\n";
}

}  // namespace dorvane
