#include "mainwindow/ClipboardData.h"

#include <sstream>

#include "mainwindow/StyledTextDocument.h"
#include "output/MarkdownListWriter.h"
#include "output/OutputFormatter.h"
#include "output/RtfWriter.h"
#include "output/StyledHtmlWriter.h"

namespace dorvane {

std::unique_ptr<QMimeData> clipboardData(std::int64_t outputType, const SettingsStore& settings,
                                         const DRVFinalEventList& records) {
    auto data = std::make_unique<QMimeData>();
    OutputFormatter formatter(settings);
    switch (static_cast<OutputForm>(outputType)) {
        case OutputForm::Markdown: {
            std::ostringstream markdown;
            writeMarkdownList(records, settings, markdown);
            const QByteArray text = QByteArray::fromStdString(markdown.str());
            data->setText(QString::fromUtf8(text));
            data->setData(QStringLiteral("text/markdown"), text);
            break;
        }
        case OutputForm::Html:
            data->setText(QString::fromStdString(formatter.prepareHTMLOutputWithEvents(records)));
            break;
        case OutputForm::PlainText:
            data->setText(StyledTextDocument::plainText(formatter.makeTheListWithEvents(records)));
            break;
        default: {
            const StyledText& list = formatter.makeTheListWithEvents(records);
            data->setHtml(QString::fromStdString(StyledHtmlWriter::document(list)));
            const QByteArray rtf = QByteArray::fromStdString(RtfWriter::document(list));
            data->setData(QStringLiteral("text/rtf"), rtf);
            data->setData(QStringLiteral("application/rtf"), rtf);
            data->setText(StyledTextDocument::plainText(list));
        }
    }
    return data;
}

}  // namespace dorvane
