#include "output/RtfWriter.h"

#include <algorithm>
#include <vector>

#include "output/Utf8.h"

namespace dorvane {
namespace {

// Writes one code point as RTF text: ASCII as itself with the three special characters escaped,
// everything else as \uN? per UTF-16 unit (N signed 16-bit, as RTF requires).
void appendCharacter(std::string& out, char32_t c) {
    if (c == U'\\' || c == U'{' || c == U'}') {
        out += '\\';
        out += static_cast<char>(c);
    } else if (c == U'\t') {
        out += "\\tab ";
    } else if (c < 0x80) {
        out += static_cast<char>(c);
    } else {
        auto unit = [&out](unsigned value) {
            const int n = value > 32767 ? static_cast<int>(value) - 65536 : static_cast<int>(value);
            out += "\\u" + std::to_string(n) + "?";
        };
        if (c >= 0x10000) {
            const char32_t v = c - 0x10000;
            unit(0xD800 + (v >> 10));
            unit(0xDC00 + (v & 0x3FF));
        } else {
            unit(c);
        }
    }
}

// A font name for the font table, where ';' ends the name: it and control characters are left
// out, the rest written as text.
std::string fontTableName(const std::string& family) {
    std::string name;
    for (char32_t c : decodeUtf8(family)) {
        if (c == U';' || c < 0x20 || (c >= 0x7F && c <= 0x9F)) continue;
        appendCharacter(name, c);
    }
    return name;
}

template <typename T>
std::size_t indexOf(std::vector<T>& list, const T& item) {
    const auto found = std::find(list.begin(), list.end(), item);
    if (found != list.end()) return static_cast<std::size_t>(found - list.begin());
    list.push_back(item);
    return list.size() - 1;
}

}  // namespace

std::string RtfWriter::document(const StyledText& text, const FaceLookup& faceOf) {
    // Font and colour tables in order of first use. Colour 0 is the reader's automatic colour;
    // fonts are numbered from 1 so that text without a font falls to the reader's default font.
    std::vector<std::string> fonts;      // as the runs name them
    std::vector<std::string> fontNames;  // as the font table writes them
    std::vector<Color> colors;
    std::string body;
    for (const TextRun& run : text.runs()) {
        std::string controls;
        if (run.attributes.font) {
            const std::size_t font = indexOf(fonts, run.attributes.font->family);
            if (font == fontNames.size()) {
                const std::string& family = run.attributes.font->family;
                std::string entry;
                if (const auto face = alternativeFace(faceOf, family)) {
                    entry = fontTableName(*face) + "{\\*\\falt " + fontTableName(family) + "}";
                } else {
                    entry = fontTableName(family);
                }
                fontNames.push_back(std::move(entry));
            }
            controls += "\\f" + std::to_string(font + 1);
            if (run.attributes.font->points > 0) {
                const int halfPoints = std::min(run.attributes.font->points, 16383) * 2;
                controls += "\\fs" + std::to_string(halfPoints);
            }
        }
        if (run.attributes.color) {
            Color opaque = *run.attributes.color;
            opaque.alpha = 255;
            controls += "\\cf" + std::to_string(indexOf(colors, opaque) + 1);
        }

        std::string characters;
        const std::u32string decoded = decodeUtf8(run.text);
        for (std::size_t i = 0; i < decoded.size(); ++i) {
            const char32_t c = decoded[i];
            if (c == U'\r' || c == U'\n') {
                characters += "\\par\n";
                if (c == U'\r' && i + 1 < decoded.size() && decoded[i + 1] == U'\n') ++i;
                continue;
            }
            if (isDroppedControl(c)) continue;
            appendCharacter(characters, c);
        }
        if (characters.empty()) continue;
        if (controls.empty()) {
            body += characters;
        } else {
            body.append("{").append(controls).append(" ").append(characters).append("}");
        }
    }

    std::string rtf = "{\\rtf1\\ansi\\ansicpg1252\\uc1\n{\\fonttbl";
    for (std::size_t i = 0; i < fontNames.size(); ++i) {
        rtf += "{\\f" + std::to_string(i + 1) + "\\fnil\\fcharset0 " + fontNames[i] + ";}";
    }
    rtf += "}\n{\\colortbl;";
    for (const Color& color : colors) {
        rtf += "\\red" + std::to_string(color.red) + "\\green" + std::to_string(color.green) +
               "\\blue" + std::to_string(color.blue) + ";";
    }
    rtf += "}\n\\pard\\plain\n" + body + "}\n";
    return rtf;
}

}  // namespace dorvane
