#include "mainwindow/StyledTextDocument.h"

#include <QColor>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include "app/gui/QtConversions.h"

namespace dorvane {

QTextCharFormat StyledTextDocument::format(const TextAttributes& attributes) {
    QTextCharFormat format;
    if (attributes.font) {
        format.setFontFamilies({QString::fromStdString(attributes.font->family)});
        format.setFontPointSize(attributes.font->points);
    }
    if (attributes.color) {
        format.setForeground(qt::toQColor(*attributes.color));
    }
    return format;
}

void StyledTextDocument::fill(QTextDocument& document, const StyledText& text) {
    document.clear();
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    for (const TextRun& run : text.runs()) {
        cursor.insertText(QString::fromStdString(run.text), format(run.attributes));
    }
    cursor.endEditBlock();
}

QString StyledTextDocument::plainText(const StyledText& text) {
    return QString::fromStdString(text.string());
}

}  // namespace dorvane
