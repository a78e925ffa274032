#include "mainwindow/DateField.h"

#include <QLocale>
#include <QRegularExpression>

namespace dorvane {

DateField::DateField(QWidget* parent) : QDateTimeEdit(parent) {
    setDisplayFormat(displayFormatFor(QLocale()));
}

QString DateField::displayFormatFor(const QLocale& locale) {
    QString format = locale.dateFormat(QLocale::ShortFormat);
    static const QRegularExpression twoDigitYear(QStringLiteral("(?<!y)yy(?!y)"));
    format.replace(twoDigitYear, QStringLiteral("yyyy"));
    return format;
}

bool DateField::focusNextPrevChild(bool next) {
    // Tab follows the window's focus chain, not the next section of the date, so the date
    // editor's own override is passed over on purpose.
    return QWidget::focusNextPrevChild(next);  // NOLINT(bugprone-parent-virtual-call)
}

void DateField::focusOutEvent(QFocusEvent* event) {
    interpretText();
    QDateTimeEdit::focusOutEvent(event);
}

}  // namespace dorvane
