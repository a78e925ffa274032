#pragma once

#include <QString>

#include "platform/StyledText.h"

class QTextCharFormat;
class QTextDocument;

namespace dorvane {

// Shows styled text in Qt's text system: each run keeps its font (family and points) and its
// colour; a run without them takes the document's defaults.
class StyledTextDocument {
public:
    // Replaces the whole content of `document` with `text`.
    static void fill(QTextDocument& document, const StyledText& text);
    // The character format that carries `attributes`.
    static QTextCharFormat format(const TextAttributes& attributes);
    // The plain characters of `text`.
    static QString plainText(const StyledText& text);
};

}  // namespace dorvane
