#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "calendar/ZUBDateForms.h"
#include "platform/ColorData.h"
#include "platform/StyledText.h"
#include "platform/TimePoint.h"

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QSpinBox;
class QWidget;

namespace Ui {
class Preferences;
}

namespace dorvane {

class FontBook;
class NotificationCenter;
class SettingsStore;

// The preferences window: fonts and colours of the date headings and event lines, the date
// style, whether times and locations show in event lines, the length of the date range and the
// weekday reset at quit. Every change is written to the settings; a change that alters the list
// is announced with "UpdateAttributes", and closing the window with "PreferencePaneClosed".
//
// The window is loaded from its interface file on the first showWindow() and set up then, once;
// later openings show it as it was left.
class PreferencesController : public QObject {
    Q_OBJECT
public:
    // Asks for a colour, starting from `initial` (invalid when none was chosen yet); none when
    // the person cancels.
    using ColorChooser = std::function<std::optional<QColor>(
        const QColor& initial, const QString& title, QWidget* parent)>;

    // `parent` only keeps the window above the main window; the controller does not take
    // ownership from it, nor it from the controller.
    PreferencesController(SettingsStore& settings, NotificationCenter& nc,
                          QWidget* parent = nullptr);
    ~PreferencesController() override;

    // The window; none before the first showWindow().
    QWidget* window() const { return m_window.data(); }

    // Replaces the colour dialog (tests answer it themselves).
    void setColorChooser(ColorChooser chooser);

    const QString& formatExample01() const { return m_formatExample01; }
    const QString& formatExample02() const { return m_formatExample02; }
    // The fonts and colours as the settings gave them at set-up or at the last applied font.
    const std::optional<Font>& dateFont() const { return m_dateFont; }
    const std::optional<Font>& detailFont() const { return m_detailFont; }
    const std::optional<Color>& dateColor() const { return m_dateColor; }
    const std::optional<Color>& detailColor() const { return m_detailColor; }
    const ZUBDateForms& dForm() const { return m_dForm; }
    TimePoint gradDVM() const { return m_gradDVM; }

public slots:
    // Loads and sets up the window on first use, then shows it and brings it to the front.
    void showWindow(QObject* sender = nullptr);

    // The collection pop-up changed: refill the font pop-up and resample.
    void chooseFontCollection(QObject* sender = nullptr);
    // The font pop-up changed: resample.
    void chooseSingleFont(QObject* sender = nullptr);
    // Shows "Sample 1234" in the chosen font at the offered size.
    void updateSampleField(QObject* sender = nullptr);
    // Applies the chosen font at the offered size to the date headings.
    void updateDateFontInformation(QObject* sender = nullptr);
    // Applies the chosen font at the offered size to the event lines.
    void updateDetailFontInformation(QObject* sender = nullptr);
    // Asks for the colour of the date headings and applies it.
    void chooseDateColor(QObject* sender = nullptr);
    // Asks for the colour of the event lines and applies it.
    void chooseEventColor(QObject* sender = nullptr);

    // Stores the tag of the selected date style row and announces it.
    void changeDateStyle(QObject* sender = nullptr);
    // The time setting changed (already stored by its control): new example, then announce.
    void eventTimeFormat(QObject* sender = nullptr);
    // The location setting changed (already stored by its control): new example, then announce.
    void eventLocationFormat(QObject* sender = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void loadWindow();
    void awakeFromNib();
    void windowWillClose();

    void fillIndividualFontPopup();
    void writeFontInformation();
    void setDateFont();
    void setDetailFont();
    void setDateColor();
    void setDetailColor();
    std::optional<Color> fetchColorForInfo(const char* key) const;

    void showDateStyles();
    void displayEventTimeExample();
    void displayEventLocationExample();

    void storeChosenColor(const char* key, const QString& title);
    void showColorOnButton(QAbstractButton* button, const std::optional<Color>& color);

    SettingsStore& m_settings;
    NotificationCenter& m_nc;
    QPointer<QWidget> m_parent;
    QPointer<QWidget> m_window;
    std::unique_ptr<Ui::Preferences> m_ui;
    ColorChooser m_colorChooser;

    // Controls of the window (owned by it).
    QComboBox* fontCollections = nullptr;
    QComboBox* individualFonts = nullptr;
    QSpinBox* fontSize = nullptr;
    QSpinBox* monthInterval = nullptr;
    QCheckBox* resetWeekdaysBox = nullptr;
    QLabel* dateFontInformation = nullptr;
    QLabel* eventFontInformation = nullptr;
    QLabel* dateExample = nullptr;
    QLabel* eventExample = nullptr;
    QLabel* sampleField = nullptr;
    QButtonGroup* dateStyleMatrix = nullptr;
    QLabel* dorvaneStyleTextField = nullptr;
    QLabel* shortStyleTextField = nullptr;
    QLabel* medStyleTextField = nullptr;
    QLabel* longStyleTextField = nullptr;
    QLabel* fullStyleTextField = nullptr;
    QLabel* detailsExamplesView = nullptr;
    QLabel* eventTimeExampleView = nullptr;
    QLabel* eventLocationExampleView = nullptr;

    FontBook* fontManager = nullptr;
    std::vector<std::string> fontGroups;
    std::vector<std::string> fontsInGroup;

    QString m_formatExample01;
    QString m_formatExample02;
    std::optional<Font> m_dateFont;
    std::optional<Font> m_detailFont;
    std::optional<Color> m_dateColor;
    std::optional<Color> m_detailColor;
    ZUBDateForms m_dForm;
    TimePoint m_gradDVM{};
};

}  // namespace dorvane
