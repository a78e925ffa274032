#pragma once

#include <QDateTimeEdit>
#include <QPointer>
#include <QString>
#include <array>
#include <vector>

class QLocale;
class QValidator;

namespace dorvane {

// A date field of the main window: it shows the date only, with a four-digit year, in the
// locale's short form; Tab leaves the field (instead of walking its day, month and year); and a
// typed date takes effect when the field loses focus as well as on Enter.
//
// Typing is read as a whole: the digits of the day, month and year are gathered as typed and
// become the date only once typing ends (Enter, Tab, leaving the field, or an arrow key), so a
// typed 31st is never cut to the last day of the month shown while typing. A section full of
// digits moves on to the next; the locale's separator moves on too, except right after such a
// move, so "01/03/2027" typed as written sets exactly that date. A typed date that does not
// exist (31 April) leaves the date as it was.
class DateField : public QDateTimeEdit {
    Q_OBJECT
public:
    explicit DateField(QWidget* parent = nullptr);

    // The locale's short date form with the year written in four digits ("dd/MM/yyyy").
    static QString displayFormatFor(const QLocale& locale);

    // Whether typed digits wait to become the date.
    bool isTyping() const { return m_typing; }

protected:
    bool focusNextPrevChild(bool next) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    enum class Part { Day, Month, Year };
    // One section of the display format: its part and how many letters it has there.
    struct FormatSection {
        Part part;
        int letters;
    };

    void readFormat();
    // The section the cursor or selection of the editor is in.
    int sectionAtCursor() const;
    // Which of the format's sections is the editor's `section`.
    int sectionOf(Section section) const;
    void startTyping();
    void typeDigit(QChar digit);
    void moveOn();
    // Shows the digits typed so far, with the section being typed selected.
    void showTyped();
    // Makes the typed digits the date (when they name one) and leaves typing.
    void finishTyping();
    void cancelTyping();
    QString sectionText(int index) const;

    std::vector<FormatSection> m_sections;
    std::vector<QString> m_separators;  // before each section, and one after the last
    bool m_typing = false;
    std::array<QString, 3> m_typed;  // by section
    int m_current = 0;
    bool m_freshSection = true;              // the next digit replaces the section's digits
    int m_selectionShown = -1;               // where showTyped put the selection
    QString m_textShown;                     // and what it showed
    QPointer<const QValidator> m_validator;  // the editor's own, set aside while typing
};

}  // namespace dorvane
