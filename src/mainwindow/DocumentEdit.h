#pragma once

#include <QFont>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/StyledText.h"

class QTextDocument;

namespace dorvane {

// Changes of a document's lines, applied from the last to the first: each hunk's lines
// [first, first + removed) of the document as it was give way to `inserted` (whole lines).
struct DocumentEdit {
    struct Hunk {
        int first = 0;
        int removed = 0;
        StyledText inserted;
    };
    std::uint64_t base = 0;  // the number of the document it applies to
    int baseLines = 0;       // that document's count of lines
    std::vector<Hunk> hunks;
};

// Remembers, on the worker, the text of the document made last, so that the next list, when
// it differs from it in a few lines (a range moved by a day, a file with one more event), is
// shown by editing the document shown rather than by making the whole document anew: that
// takes time in proportion to the list, and putting a new document in the view lays out every
// line on the window's thread.
class DocumentEdits {
public:
    // The most lines an edit removes and inserts together: the view lays out each line edited
    // on the window's thread.
    static constexpr int kMostEditedLines = 1000;

    // Notes that the next document shows `text` in `font`, and gives its number; with it, an
    // edit of the document numbered `shown` into it when that is the document made last and the
    // two differ by few enough lines.
    struct Next {
        std::uint64_t number = 0;
        std::optional<DocumentEdit> edit;
    };
    Next next(std::uint64_t shown, const StyledText& text, const QFont& font);

    // The number a document bears (0: none), and giving it one.
    static std::uint64_t numberOf(const QTextDocument* document);
    static void setNumber(QTextDocument& document, std::uint64_t number);
    // Applies `edit` to `document` when it is the document the edit was made for, which then
    // bears `number`; false, leaving it as it was, otherwise.
    static bool apply(QTextDocument& document, const DocumentEdit& edit, std::uint64_t number);

    // The lines of a text, each byte with the number of its attributes.
    struct Lines {
        std::string text;
        std::vector<std::uint16_t> style;
        std::vector<TextAttributes> styles;
        std::vector<std::size_t> starts;  // where each line starts; the last line has no end
        std::vector<std::uint64_t> hashes;
        std::size_t end(std::size_t line) const {
            return line + 1 < starts.size() ? starts[line + 1] : text.size();
        }
    };

private:
    std::uint64_t m_made = 0;
    QFont m_font;
    std::optional<Lines> m_lines;
};

}  // namespace dorvane
