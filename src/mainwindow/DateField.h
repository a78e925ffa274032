#pragma once

#include <QDateTimeEdit>
#include <QString>

class QLocale;

namespace dorvane {

// A date field of the main window: it shows the date only, with a four-digit year, in the
// locale's short form; Tab leaves the field (instead of walking its day, month and year); and a
// typed date takes effect when the field loses focus as well as on Enter.
class DateField : public QDateTimeEdit {
    Q_OBJECT
public:
    explicit DateField(QWidget* parent = nullptr);

    // The locale's short date form with the year written in four digits ("dd/MM/yyyy").
    static QString displayFormatFor(const QLocale& locale);

protected:
    bool focusNextPrevChild(bool next) override;
    void focusOutEvent(QFocusEvent* event) override;
};

}  // namespace dorvane
