#include "output/MarkdownListWriter.h"

#include <ostream>

#include "output/DRVAttributedDetails.h"
#include "output/OutputFormatter.h"

namespace dorvane {
namespace {

// Characters that open or close markup anywhere in a line: emphasis, code, links and images,
// HTML and entities, strike-through, tables, escapes.
constexpr std::string_view kInlineMarkup = "\\`*_[]<>&~|";
// Characters that open a block at the start of a line: a heading, a list item, a quote, a rule.
constexpr std::string_view kBlockMarkup = "#+-=>";

// A line that ends in two spaces breaks, and one that starts with four is code: a bullet's text
// is written without the spaces around it.
std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

std::string markdownEscaped(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size() + text.size() / 4);
    // The text may start a line: its first character must not open a block, nor may a number
    // at its start be read as an ordered list's ("1." or "1)").
    const std::size_t start = text.find_first_not_of(" \t");
    std::size_t digitsEnd = start;
    while (digitsEnd < text.size() && text[digitsEnd] >= '0' && text[digitsEnd] <= '9') ++digitsEnd;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n' || c == '\r') {
            escaped += ' ';
            continue;
        }
        const bool opensBlock = (i == start && kBlockMarkup.find(c) != std::string_view::npos) ||
                                (i == digitsEnd && digitsEnd != start && (c == '.' || c == ')'));
        if (opensBlock || kInlineMarkup.find(c) != std::string_view::npos) escaped += '\\';
        escaped += c;
    }
    return escaped;
}

void writeMarkdownList(const DRVFinalEventList& entries, const SettingsStore& settings,
                       std::ostream& out) {
    const OutputFormatter formatter(settings);
    DRVAttributedDetails details(settings);
    bool first = true;
    for (const auto& group : OutputFormatter::sortedRecordGroups(entries)) {
        if (!first) out << '\n';
        first = false;
        out << "## " << trimmed(markdownEscaped(formatter.headingText(*entries[group.first])))
            << "\n\n";
        for (std::size_t i : group.members) {
            const std::string line = details.displayTextFrom(*entries[i], &markdownEscaped);
            out << "- " << trimmed(line) << '\n';
        }
    }
}

}  // namespace dorvane
