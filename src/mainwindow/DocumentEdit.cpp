#include "mainwindow/DocumentEdit.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVariant>
#include <algorithm>
#include <cstring>
#include <limits>
#include <string_view>

#include "mainwindow/StyledTextDocument.h"

namespace dorvane {

namespace {

// The most text remembered: a longer list is made anew each time.
constexpr std::size_t kMostKeptText = std::size_t{32} << 20;
// The property a document bears its number in.
constexpr const char* kNumberProperty = "dorvaneDocumentNumber";

using Lines = DocumentEdits::Lines;

// The lines of `text`, its attributes numbered as in `seed` where they appear there; none for a
// text too long to keep or of too many attributes.
std::optional<Lines> linesOf(const StyledText& text, const std::vector<TextAttributes>& seed) {
    std::size_t size = 0;
    for (const TextRun& run : text.runs()) size += run.text.size();
    if (size > kMostKeptText) return std::nullopt;
    Lines lines;
    lines.styles = seed;
    lines.text.reserve(size);
    lines.style.reserve(size);
    lines.starts.push_back(0);
    for (const TextRun& run : text.runs()) {
        auto known = std::find(lines.styles.begin(), lines.styles.end(), run.attributes);
        if (known == lines.styles.end()) {
            if (lines.styles.size() > std::numeric_limits<std::uint16_t>::max())
                return std::nullopt;
            known = lines.styles.insert(lines.styles.end(), run.attributes);
        }
        const auto number = static_cast<std::uint16_t>(known - lines.styles.begin());
        const std::size_t offset = lines.text.size();
        lines.text += run.text;
        lines.style.insert(lines.style.end(), run.text.size(), number);
        for (std::size_t at = run.text.find('\n'); at != std::string::npos;
             at = run.text.find('\n', at + 1))
            lines.starts.push_back(offset + at + 1);
    }
    lines.hashes.reserve(lines.starts.size());
    for (std::size_t line = 0; line < lines.starts.size(); ++line) {
        std::uint64_t hash = 14695981039346656037ull;  // FNV-1a over the bytes and their styles
        for (std::size_t at = lines.starts[line]; at < lines.end(line); ++at) {
            hash = (hash ^ static_cast<unsigned char>(lines.text[at])) * 1099511628211ull;
            hash = (hash ^ lines.style[at]) * 1099511628211ull;
        }
        lines.hashes.push_back(hash);
    }
    return lines;
}

bool sameLine(const Lines& a, std::size_t i, const Lines& b, std::size_t j) {
    if (a.hashes[i] != b.hashes[j]) return false;
    const std::size_t length = a.end(i) - a.starts[i];
    if (length != b.end(j) - b.starts[j]) return false;
    return std::memcmp(a.text.data() + a.starts[i], b.text.data() + b.starts[j], length) == 0 &&
           std::memcmp(a.style.data() + a.starts[i], b.style.data() + b.starts[j],
                       length * sizeof(std::uint16_t)) == 0;
}

// Lines [first, last) of `lines` as styled text.
StyledText slice(const Lines& lines, std::size_t first, std::size_t last) {
    StyledText text;
    if (first >= last) return text;
    const std::size_t end = lines.end(last - 1);
    const std::string_view all(lines.text);
    for (std::size_t at = lines.starts[first]; at < end;) {
        std::size_t next = at + 1;
        while (next < end && lines.style[next] == lines.style[at]) ++next;
        text.append(all.substr(at, next - at), lines.styles[lines.style[at]]);
        at = next;
    }
    return text;
}

// Whether line `i` of `from` and line `j` of `to` are the same, and so are the few lines after
// them that both have: a blank line alone is no place to take the two texts up together.
bool sameFromHere(const Lines& from, std::size_t i, const Lines& to, std::size_t j) {
    constexpr std::size_t kLinesAlike = 3;
    for (std::size_t k = 0; k < kLinesAlike; ++k) {
        if (i + k >= from.starts.size() || j + k >= to.starts.size()) return k > 0;
        if (!sameLine(from, i + k, to, j + k)) return false;
    }
    return true;
}

// The hunks that turn `from` into `to`: the texts are followed together while their lines are
// the same; where they differ, the nearest lines from which they are the same again close a
// hunk (a list moved by a day loses the lines of a day at one end and gains some at the other,
// and may change a few lines near its start). None when more than
// DocumentEdits::kMostEditedLines lines would be edited.
std::optional<std::vector<DocumentEdit::Hunk>> hunksBetween(const Lines& from, const Lines& to) {
    const std::size_t oldCount = from.starts.size();
    const std::size_t newCount = to.starts.size();
    std::size_t budget = DocumentEdits::kMostEditedLines;
    std::vector<DocumentEdit::Hunk> hunks;
    std::size_t i = 0;
    std::size_t j = 0;
    while (true) {
        while (i < oldCount && j < newCount && sameLine(from, i, to, j)) {
            ++i;
            ++j;
        }
        if (i == oldCount && j == newCount) return hunks;
        // The fewest lines removed and inserted before the texts are the same again (or both
        // end).
        std::optional<std::pair<std::size_t, std::size_t>> skip;
        for (std::size_t lines = 1; lines <= budget && !skip; ++lines) {
            for (std::size_t removed = 0; removed <= lines; ++removed) {
                const std::size_t inserted = lines - removed;
                if (i + removed > oldCount || j + inserted > newCount) continue;
                const bool bothEnd = i + removed == oldCount && j + inserted == newCount;
                if (bothEnd || (i + removed < oldCount && j + inserted < newCount &&
                                sameFromHere(from, i + removed, to, j + inserted))) {
                    skip.emplace(removed, inserted);
                    break;
                }
            }
        }
        if (!skip) return std::nullopt;
        const auto [removed, inserted] = *skip;
        hunks.push_back(
            {static_cast<int>(i), static_cast<int>(removed), slice(to, j, j + inserted)});
        budget -= removed + inserted;
        i += removed;
        j += inserted;
    }
}

}  // namespace

DocumentEdits::Next DocumentEdits::next(std::uint64_t shown, const StyledText& text,
                                        const QFont& font) {
    static const std::vector<TextAttributes> kNoStyles;
    std::optional<Lines> lines = linesOf(text, m_lines ? m_lines->styles : kNoStyles);
    Next next{++m_made, std::nullopt};
    if (lines && m_lines && shown != 0 && shown == next.number - 1 && font == m_font) {
        if (auto hunks = hunksBetween(*m_lines, *lines)) {
            next.edit =
                DocumentEdit{shown, static_cast<int>(m_lines->starts.size()), std::move(*hunks)};
        }
    }
    m_lines = std::move(lines);
    m_font = font;
    return next;
}

std::uint64_t DocumentEdits::numberOf(const QTextDocument* document) {
    return document ? document->property(kNumberProperty).toULongLong() : 0;
}

void DocumentEdits::setNumber(QTextDocument& document, std::uint64_t number) {
    document.setProperty(kNumberProperty, QVariant::fromValue<qulonglong>(number));
}

bool DocumentEdits::apply(QTextDocument& document, const DocumentEdit& edit, std::uint64_t number) {
    if (numberOf(&document) != edit.base || document.blockCount() != edit.baseLines) return false;
    for (const DocumentEdit::Hunk& hunk : edit.hunks) {
        if (hunk.first < 0 || hunk.first >= edit.baseLines || hunk.removed < 0 ||
            hunk.first + hunk.removed > edit.baseLines)
            return false;
    }
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    // From the last hunk to the first: the lines before each are still where they were.
    for (auto hunk = edit.hunks.rbegin(); hunk != edit.hunks.rend(); ++hunk) {
        const int from = document.findBlockByNumber(hunk->first).position();
        const int end = hunk->first + hunk->removed;
        // Up to the start of the first line kept, or, for the last line (which has no line
        // break), to the end of the text.
        const int to = end < document.blockCount() ? document.findBlockByNumber(end).position()
                                                   : document.characterCount() - 1;
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        for (const TextRun& run : hunk->inserted.runs())
            cursor.insertText(QString::fromStdString(run.text),
                              StyledTextDocument::format(run.attributes));
    }
    cursor.endEditBlock();
    setNumber(document, number);
    return true;
}

}  // namespace dorvane
