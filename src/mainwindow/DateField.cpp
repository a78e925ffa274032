#include "mainwindow/DateField.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QRegularExpression>
#include <QValidator>

namespace dorvane {

namespace {

bool isSeparatorKey(QChar c) { return c.isPunct() || c.isSymbol() || c == u' '; }

}  // namespace

DateField::DateField(QWidget* parent) : QDateTimeEdit(parent) {
    setDisplayFormat(displayFormatFor(QLocale()));
    readFormat();
}

QString DateField::displayFormatFor(const QLocale& locale) {
    QString format = locale.dateFormat(QLocale::ShortFormat);
    static const QRegularExpression twoDigitYear(QStringLiteral("(?<!y)yy(?!y)"));
    format.replace(twoDigitYear, QStringLiteral("yyyy"));
    return format;
}

void DateField::readFormat() {
    m_sections.clear();
    m_separators.clear();
    const QString format = displayFormat();
    QString separator;
    for (qsizetype i = 0; i < format.size();) {
        const QChar letter = format[i];
        qsizetype end = i;
        while (end < format.size() && format[end] == letter) ++end;
        const int letters = static_cast<int>(end - i);
        if (letter == u'd' || letter == u'M' || letter == u'y') {
            const Part part = letter == u'd'   ? Part::Day
                              : letter == u'M' ? Part::Month
                                               : Part::Year;
            // Names of days or months, or a form with quoted text, are typed as the editor reads
            // them.
            if ((part != Part::Year && letters > 2) || m_sections.size() == 3) {
                m_sections.clear();
                return;
            }
            m_separators.push_back(std::exchange(separator, QString()));
            m_sections.push_back({part, letters});
        } else if (letter.isLetter() || letter == u'\'') {
            m_sections.clear();
            return;
        } else {
            separator += format.mid(i, letters);
        }
        i = end;
    }
    m_separators.push_back(separator);
    if (m_sections.size() != 3) m_sections.clear();
}

QString DateField::sectionText(int index) const {
    const FormatSection& section = m_sections[index];
    if (m_typing && !m_typed[index].isEmpty()) return m_typed[index];
    const QDate shown = date();
    const int value = section.part == Part::Day     ? shown.day()
                      : section.part == Part::Month ? shown.month()
                                                    : shown.year();
    const int width = section.part == Part::Year ? (section.letters == 2 ? 2 : 4) : section.letters;
    return QStringLiteral("%1").arg(section.part == Part::Year && width == 2 ? value % 100 : value,
                                    width, 10, QLatin1Char('0'));
}

int DateField::sectionAtCursor() const {
    const QLineEdit* editor = lineEdit();
    const int at = editor->hasSelectedText() ? editor->selectionStart() : editor->cursorPosition();
    int position = 0;
    for (int i = 0; i < static_cast<int>(m_sections.size()); ++i) {
        position += static_cast<int>(m_separators[i].size());
        position += static_cast<int>(sectionText(i).size());
        if (at <= position) return i;
    }
    return static_cast<int>(m_sections.size()) - 1;
}

int DateField::sectionOf(Section section) const {
    const Part part = section == DaySection     ? Part::Day
                      : section == MonthSection ? Part::Month
                                                : Part::Year;
    for (int i = 0; i < static_cast<int>(m_sections.size()); ++i) {
        if (m_sections[i].part == part) return i;
    }
    return 0;
}

void DateField::startTyping() {
    m_current = sectionAtCursor();
    m_typing = true;
    // The editor's own reading and mending of the text and cursor stays out until typing ends.
    m_validator = lineEdit()->validator();
    lineEdit()->setValidator(nullptr);
    lineEdit()->blockSignals(true);
    m_typed = {};
    m_freshSection = true;
}

void DateField::typeDigit(QChar digit) {
    QString& typed = m_typed[m_current];
    const Part part = m_sections[m_current].part;
    const int most = part == Part::Year ? 4 : 2;
    if (m_freshSection || typed.size() >= most) typed.clear();
    m_freshSection = false;
    typed += digit;
    // A section moves on once no further digit could belong to it.
    const int largest = part == Part::Day ? 31 : 12;
    if (typed.size() >= most || (part != Part::Year && typed.toInt() * 10 > largest)) moveOn();
}

void DateField::moveOn() {
    if (m_current + 1 >= static_cast<int>(m_sections.size())) return;
    ++m_current;
    m_freshSection = true;
}

void DateField::showTyped() {
    QString text;
    int selectionStart = 0;
    int selectionLength = 0;
    for (int i = 0; i < static_cast<int>(m_sections.size()); ++i) {
        text += m_separators[i];
        const QString section = sectionText(i);
        if (i == m_current) {
            selectionStart = static_cast<int>(text.size());
            selectionLength = static_cast<int>(section.size());
        }
        text += section;
    }
    text += m_separators.back();
    QLineEdit* editor = lineEdit();
    const QSignalBlocker blocker(editor);
    editor->setText(text);
    editor->setSelection(selectionStart, selectionLength);
    m_selectionShown = editor->selectionStart();
    m_textShown = text;
}

void DateField::finishTyping() {
    if (!m_typing) return;
    const auto typedOr = [this](Part part, int shown) {
        for (int i = 0; i < static_cast<int>(m_sections.size()); ++i) {
            if (m_sections[i].part != part || m_typed[i].isEmpty()) continue;
            const int value = m_typed[i].toInt();
            // A year typed in two digits is one of this century.
            return part == Part::Year && m_typed[i].size() <= 2 ? 2000 + value : value;
        }
        return shown;
    };
    const QDate shown = date();
    const QDate typed(typedOr(Part::Year, shown.year()), typedOr(Part::Month, shown.month()),
                      typedOr(Part::Day, shown.day()));
    m_typing = false;
    m_typed = {};
    lineEdit()->blockSignals(false);
    lineEdit()->setValidator(m_validator);
    if (typed.isValid() && typed >= minimumDate() && typed <= maximumDate()) {
        setDate(typed);
    } else {
        QApplication::beep();
    }
    cancelTyping();
}

void DateField::cancelTyping() {
    m_typing = false;
    m_typed = {};
    lineEdit()->blockSignals(false);
    lineEdit()->setValidator(m_validator);
    showTyped();
}

void DateField::keyPressEvent(QKeyEvent* event) {
    if (m_sections.empty()) {
        QDateTimeEdit::keyPressEvent(event);
        return;
    }
    const QString text = event->text();
    const bool plain = (event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) == 0;
    if (plain && text.size() == 1 && text[0].isDigit()) {
        if (!m_typing) {
            startTyping();
        } else if (lineEdit()->text() != m_textShown) {
            // The editor showed its date again and picked a section.
            m_current = sectionOf(currentSection());
            m_freshSection = true;
        } else if (lineEdit()->selectionStart() != m_selectionShown) {
            // The person picked another section (with the mouse, say).
            m_current = sectionAtCursor();
            m_freshSection = true;
        }
        typeDigit(text[0]);
        showTyped();
        return;
    }
    if (plain && text.size() == 1 && isSeparatorKey(text[0])) {
        if (!m_typing) {
            // The separator walks to the next section, within the field.
            QDateTimeEdit::focusNextPrevChild(true);  // NOLINT(bugprone-parent-virtual-call)
        } else if (!m_freshSection) {
            moveOn();
            showTyped();
        }
        return;
    }
    if (m_typing) {
        switch (event->key()) {
            case Qt::Key_Backspace:
                m_typed[m_current].chop(1);
                m_freshSection = m_typed[m_current].isEmpty();
                showTyped();
                return;
            case Qt::Key_Escape:
                cancelTyping();
                return;
            default:
                if (plain && !text.isEmpty() && text[0].isPrint()) return;
                finishTyping();
        }
    }
    QDateTimeEdit::keyPressEvent(event);
}

bool DateField::focusNextPrevChild(bool next) {
    // Tab follows the window's focus chain, not the next section of the date, so the date
    // editor's own override is passed over on purpose.
    return QWidget::focusNextPrevChild(next);  // NOLINT(bugprone-parent-virtual-call)
}

void DateField::focusOutEvent(QFocusEvent* event) {
    finishTyping();
    interpretText();
    QDateTimeEdit::focusOutEvent(event);
}

}  // namespace dorvane
