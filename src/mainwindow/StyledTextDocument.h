#pragma once

#include <QString>
#include <cstddef>
#include <functional>
#include <memory>

#include "platform/StyledText.h"

class QFont;
class QTextCharFormat;
class QTextDocument;

namespace dorvane {

// Shows styled text in Qt's text system: each run keeps its font (family and points) and its
// colour; a run without them takes the document's defaults.
class StyledTextDocument {
public:
    // Told how many of the text's runs are in place, out of how many.
    using Progress = std::function<void(std::size_t done, std::size_t total)>;

    // Replaces the whole content of `document` with `text`.
    static void fill(QTextDocument& document, const StyledText& text,
                     const Progress& progress = {});
    // A document of its own, without parent, undo history or layout, that holds `text` in
    // `defaultFont`. It may be made on any thread: a long list is made on a worker and moved to
    // the thread of the view that shows it (QObject::moveToThread), so that the view only takes
    // it over.
    static std::unique_ptr<QTextDocument> make(const StyledText& text, const QFont& defaultFont,
                                               const Progress& progress = {});
    // The character format that carries `attributes`.
    static QTextCharFormat format(const TextAttributes& attributes);
    // The plain characters of `text`.
    static QString plainText(const StyledText& text);
};

}  // namespace dorvane
