#include "mainwindow/StyledTextDocument.h"

#include <QColor>
#include <QFont>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include "qtbridge/QtConversions.h"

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

void StyledTextDocument::fill(QTextDocument& document, const StyledText& text,
                              const Progress& progress) {
    // How many runs go in between two reports.
    constexpr std::size_t kReportEvery = 2000;
    document.clear();
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    const std::vector<TextRun>& runs = text.runs();
    // A list repeats a few styles many times: each is turned into a format once.
    const TextAttributes* lastAttributes = nullptr;
    QTextCharFormat lastFormat;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const TextRun& run = runs[i];
        if (!lastAttributes || !(*lastAttributes == run.attributes)) {
            lastFormat = format(run.attributes);
            lastAttributes = &run.attributes;
        }
        cursor.insertText(QString::fromStdString(run.text), lastFormat);
        if (progress && (i + 1) % kReportEvery == 0) progress(i + 1, runs.size());
    }
    cursor.endEditBlock();
    if (progress) progress(runs.size(), runs.size());
}

std::unique_ptr<QTextDocument> StyledTextDocument::make(const StyledText& text,
                                                        const QFont& defaultFont,
                                                        const Progress& progress) {
    auto document = std::make_unique<QTextDocument>();
    document->setUndoRedoEnabled(false);
    document->setDefaultFont(defaultFont);
    fill(*document, text, progress);
    return document;
}

QString StyledTextDocument::plainText(const StyledText& text) {
    return QString::fromStdString(text.string());
}

}  // namespace dorvane
