#include "preferences/PreferencesController.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QEvent>
#include <QFont>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QWidget>

#include "mainwindow/ReadableIndicatorStyle.h"
#include "mainwindow/WindowPlacement.h"
#include "platform/FontBook.h"
#include "platform/NotificationCenter.h"
#include "platform/SettingsKeys.h"
#include "platform/SettingsStore.h"
#include "platform/StyleSettings.h"
#include "platform/TimeAndLocale.h"
#include "qtbridge/QtConversions.h"
#include "ui_Preferences.h"

namespace dorvane {

namespace {

// " month" or " months" after the number, as the plural rules of the user's language have it.
void showMonthsSuffix(QSpinBox* spinBox) {
    const QString pattern = PreferencesController::tr("{0, plural, one { month} other { months}}");
    spinBox->setSuffix(QString::fromStdString(pluralText(pattern.toStdString(), spinBox->value())));
}

// The font book's collections under the names the user's language gives them; a collection
// the window does not know keeps the font book's name.
QString collectionTitle(const std::string& name) {
    static const char* const known[] = {
        QT_TRANSLATE_NOOP("dorvane::PreferencesController", "All Fonts"),
        QT_TRANSLATE_NOOP("dorvane::PreferencesController", "Fixed Width"),
        QT_TRANSLATE_NOOP("dorvane::PreferencesController", "Serif"),
        QT_TRANSLATE_NOOP("dorvane::PreferencesController", "Sans Serif"),
    };
    for (const char* collection : known) {
        if (name == collection) return PreferencesController::tr(collection);
    }
    return QString::fromStdString(name);
}

}  // namespace
namespace {

using qt::fromQColor;
using qt::toQColor;
using qt::toQFont;
using qt::toQString;

// Gives `field` the font, or its inherited font when there is none.
void setFieldFont(QLabel* field, const std::optional<Font>& font) {
    field->setFont(font ? toQFont(*font) : QFont());
}

// Gives `field` the text colour, or its inherited colour when there is none.
void setFieldTextColor(QLabel* field, const std::optional<Color>& color) {
    QPalette palette;  // no role set: everything not set here is inherited
    if (color) palette.setColor(QPalette::WindowText, toQColor(*color));
    field->setPalette(palette);
}

std::optional<QColor> askWithColorDialog(const QColor& initial, const QString& title,
                                         QWidget* parent) {
    const QColor chosen =
        QColorDialog::getColor(initial.isValid() ? initial : QColor(Qt::black), parent, title);
    if (!chosen.isValid()) return std::nullopt;
    return chosen;
}

// The buttons of `group` take the ids their "tag" property gives in the interface file.
void useTagsAsIds(QButtonGroup* group) {
    for (QAbstractButton* button : group->buttons()) {
        group->setId(button, button->property("tag").toInt());
    }
}

}  // namespace

PreferencesController::PreferencesController(SettingsStore& settings, NotificationCenter& nc,
                                             QWidget* parent)
    : m_settings(settings), m_nc(nc), m_parent(parent), m_colorChooser(askWithColorDialog) {}

PreferencesController::~PreferencesController() {
    // The window may already be gone with its parent.
    delete m_window.data();
}

void PreferencesController::setColorChooser(ColorChooser chooser) {
    m_colorChooser = chooser ? std::move(chooser) : ColorChooser(askWithColorDialog);
}

void PreferencesController::showWindow(QObject*) {
    if (!m_window) loadWindow();
    showCentredOn(m_window, m_parent);
}

void PreferencesController::loadWindow() {
    m_window = new QWidget(m_parent, Qt::Window);
    m_ui = std::make_unique<Ui::Preferences>();
    m_ui->setupUi(m_window);
    ReadableIndicatorStyle::applyTo(*m_window);

    fontCollections = m_ui->fontCollectionsPopUp;
    individualFonts = m_ui->individualFontsPopUp;
    fontSize = m_ui->fontSizeSpinBox;
    monthInterval = m_ui->monthIntervalSpinBox;
    resetWeekdaysBox = m_ui->resetWeekdaysCheckBox;
    dateFontInformation = m_ui->dateFontInformationField;
    eventFontInformation = m_ui->eventFontInformationField;
    dateExample = m_ui->dateExampleField;
    eventExample = m_ui->eventExampleField;
    sampleField = m_ui->sampleField;
    dateStyleMatrix = m_ui->dateStyleMatrix;
    dorvaneStyleTextField = m_ui->dorvaneStyleTextField;
    shortStyleTextField = m_ui->shortStyleTextField;
    medStyleTextField = m_ui->medStyleTextField;
    longStyleTextField = m_ui->longStyleTextField;
    fullStyleTextField = m_ui->fullStyleTextField;
    detailsExamplesView = m_ui->detailsExamplesField;
    eventTimeExampleView = m_ui->eventTimeExampleField;
    eventLocationExampleView = m_ui->eventLocationExampleField;

    QButtonGroup* eventTimeGroup = m_ui->eventTimeButtonGroup;
    QButtonGroup* eventLocationGroup = m_ui->eventLocationButtonGroup;
    useTagsAsIds(dateStyleMatrix);
    useTagsAsIds(eventTimeGroup);
    useTagsAsIds(eventLocationGroup);

    awakeFromNib();

    // The controls that only store a setting show what the settings hold now.
    {
        const QSignalBlocker blockSize(fontSize);
        fontSize->setValue(static_cast<int>(m_settings.integerForKey(keys::basicFontSize)));
        const QSignalBlocker blockInterval(monthInterval);
        monthInterval->setValue(static_cast<int>(m_settings.integerForKey(keys::EndDateInterval)));
        showMonthsSuffix(monthInterval);
        const QSignalBlocker blockReset(resetWeekdaysBox);
        resetWeekdaysBox->setChecked(m_settings.integerForKey(keys::resetWeekdaysOnQuit) == 1);
        const QSignalBlocker blockDesktop(m_ui->useDesktopCalendarsCheckBox);
        m_ui->useDesktopCalendarsCheckBox->setChecked(
            m_settings.integerForKey(keys::UseDesktopCalendars) != 0);
        const auto select = [](QButtonGroup* group, std::int64_t id) {
            // Only the values the buttons store have a button; any other selects none.
            if (id < 1 || id > 3) return;
            if (QAbstractButton* button = group->button(static_cast<int>(id))) {
                button->setChecked(true);
            }
        };
        select(eventTimeGroup, m_settings.integerForKey(keys::allDayOutputFormat));
        select(eventLocationGroup, m_settings.integerForKey(keys::locationOutputFormat));
    }
    showColorOnButton(m_ui->dateColorButton, m_dateColor);
    showColorOnButton(m_ui->eventColorButton, m_detailColor);

    connect(fontCollections, &QComboBox::currentIndexChanged, this,
            [this] { chooseFontCollection(fontCollections); });
    connect(individualFonts, &QComboBox::currentIndexChanged, this,
            [this] { chooseSingleFont(individualFonts); });
    connect(fontSize, &QSpinBox::valueChanged, this, [this](int points) {
        m_settings.setInteger(points, keys::basicFontSize);
        updateSampleField(fontSize);
    });
    connect(m_ui->applyToDatesButton, &QPushButton::clicked, this,
            [this] { updateDateFontInformation(m_ui->applyToDatesButton); });
    connect(m_ui->applyToEventsButton, &QPushButton::clicked, this,
            [this] { updateDetailFontInformation(m_ui->applyToEventsButton); });
    connect(m_ui->dateColorButton, &QPushButton::clicked, this,
            [this] { chooseDateColor(m_ui->dateColorButton); });
    connect(m_ui->eventColorButton, &QPushButton::clicked, this,
            [this] { chooseEventColor(m_ui->eventColorButton); });
    connect(dateStyleMatrix, &QButtonGroup::idClicked, this,
            [this] { changeDateStyle(dateStyleMatrix); });
    connect(eventTimeGroup, &QButtonGroup::idClicked, this, [this, eventTimeGroup](int id) {
        m_settings.setInteger(id, keys::allDayOutputFormat);
        eventTimeFormat(eventTimeGroup);
    });
    connect(eventLocationGroup, &QButtonGroup::idClicked, this, [this, eventLocationGroup](int id) {
        m_settings.setInteger(id, keys::locationOutputFormat);
        eventLocationFormat(eventLocationGroup);
    });
    connect(monthInterval, &QSpinBox::valueChanged, this, [this](int months) {
        m_settings.setInteger(months, keys::EndDateInterval);
        showMonthsSuffix(monthInterval);
    });
    connect(resetWeekdaysBox, &QCheckBox::toggled, this, [this](bool checked) {
        m_settings.setInteger(checked ? 1 : 0, keys::resetWeekdaysOnQuit);
    });
    // The calendar list follows when this window closes.
    connect(m_ui->useDesktopCalendarsCheckBox, &QCheckBox::toggled, this, [this](bool checked) {
        m_settings.setInteger(checked ? 1 : 0, keys::UseDesktopCalendars);
    });

    for (const QKeySequence& keys :
         {QKeySequence(QKeySequence::Close), QKeySequence(Qt::Key_Escape)}) {
        auto* shortcut = new QShortcut(keys, m_window);
        connect(shortcut, &QShortcut::activated, m_window, &QWidget::close);
    }
    m_window->installEventFilter(this);
}

void PreferencesController::awakeFromNib() {
    m_dForm = ZUBDateForms();
    m_gradDVM = m_dForm.dateObjectFromUTF("1989-05-06").value_or(TimePoint{});

    //: A sample event line. "[All Day]" and "(No Location)" stay as they are: the list writes
    //: them in English.
    m_formatExample01 = tr("Dr. Pellow working [All Day] (Cathouse)");
    //: A sample event line; "(No Location)" stays as it is.
    m_formatExample02 = tr("Gastroscopy [10:00 - 11:30] (No Location)");

    setDateColor();
    setDetailColor();
    setDetailFont();
    setDateFont();

    fontManager = &FontBook::shared();
    fontGroups = fontManager->collectionNames();
    {
        const QSignalBlocker block(fontCollections);
        fontCollections->clear();
        // Shown translated; the font book is asked by the name it gave (the item's data).
        for (const std::string& name : fontGroups) {
            fontCollections->addItem(collectionTitle(name), toQString(name));
        }
        fontCollections->setCurrentIndex(fontGroups.empty() ? -1 : 0);
    }
    fontsInGroup.clear();

    fillIndividualFontPopup();
    writeFontInformation();
    updateSampleField(this);

    displayEventLocationExample();
    displayEventTimeExample();
    showDateStyles();
}

bool PreferencesController::eventFilter(QObject* watched, QEvent* event) {
    // A window that was never shown is not closing, whoever asks it to.
    if (watched == m_window && event->type() == QEvent::Close && m_window->isVisible()) {
        windowWillClose();
    }
    return QObject::eventFilter(watched, event);
}

void PreferencesController::windowWillClose() {
    // A range typed but not yet confirmed counts as chosen.
    monthInterval->interpretText();
    m_nc.postNotificationName(notifications::PreferencePaneClosed, this);
}

// ---- Fonts and colours ----

void PreferencesController::chooseFontCollection(QObject*) {
    fillIndividualFontPopup();
    updateSampleField(this);
}

void PreferencesController::chooseSingleFont(QObject*) { updateSampleField(this); }

void PreferencesController::fillIndividualFontPopup() {
    const QSignalBlocker block(individualFonts);
    fontsInGroup.clear();
    individualFonts->clear();
    fontsInGroup =
        fontManager->familiesInCollection(fontCollections->currentData().toString().toStdString());
    for (const std::string& name : fontsInGroup) individualFonts->addItem(toQString(name));
    individualFonts->setCurrentIndex(fontsInGroup.empty() ? -1 : 0);
}

void PreferencesController::updateSampleField(QObject*) {
    sampleField->setText(QString());
    const auto points = static_cast<int>(m_settings.integerForKey(keys::basicFontSize));
    setFieldFont(sampleField,
                 fontManager->fontWithName(individualFonts->currentText().toStdString(), points));
    sampleField->setText(tr("Sample 1234"));
}

void PreferencesController::updateDateFontInformation(QObject*) {
    m_settings.setObject(individualFonts->currentText().toStdString(), keys::dateFont);
    m_settings.setInteger(m_settings.integerForKey(keys::basicFontSize), keys::dateFontSize);
    setDateFont();
    setDateColor();
    writeFontInformation();
    m_nc.postNotificationName(notifications::UpdateAttributes);
}

void PreferencesController::updateDetailFontInformation(QObject*) {
    m_settings.setObject(individualFonts->currentText().toStdString(), keys::detailsFont);
    m_settings.setInteger(m_settings.integerForKey(keys::basicFontSize), keys::detailFontSize);
    setDetailFont();
    setDetailColor();
    writeFontInformation();
    m_nc.postNotificationName(notifications::UpdateAttributes);
}

void PreferencesController::writeFontInformation() {
    const auto information = [this](FontKeys fontKeys) {
        return QStringLiteral("%1 %2 -- %3%4")
            .arg(tr("Font Name:"),
                 toQString(m_settings.stringForKey(fontKeys.family).value_or(std::string())),
                 tr("Size:"), QString::number(m_settings.integerForKey(fontKeys.size)));
    };
    dateFontInformation->setText(information(dateFontKeys));
    eventFontInformation->setText(information(detailFontKeys));

    setFieldTextColor(dateExample, m_dateColor);
    setFieldFont(dateExample, m_dateFont);
    //: A sample date heading.
    dateExample->setText(tr("Sunday, 21 May 1961"));

    setFieldTextColor(eventExample, m_detailColor);
    setFieldFont(eventExample, m_detailFont);
    //: A sample event line.
    eventExample->setText(tr("Graduation [19:00-21:00] (Seattle Center Arena)"));

    setFieldTextColor(detailsExamplesView, m_detailColor);
    setFieldFont(detailsExamplesView, m_detailFont);
    detailsExamplesView->setText(m_formatExample01 + QLatin1Char('\n') + m_formatExample02);
}

void PreferencesController::setDateFont() {
    m_dateFont = fontFromSettings(m_settings, dateFontKeys);
}

void PreferencesController::setDetailFont() {
    m_detailFont = fontFromSettings(m_settings, detailFontKeys);
}

void PreferencesController::setDateColor() { m_dateColor = fetchColorForInfo(keys::dateColor); }

void PreferencesController::setDetailColor() {
    m_detailColor = fetchColorForInfo(keys::eventColor);
}

std::optional<Color> PreferencesController::fetchColorForInfo(const char* key) const {
    return colorFromSettings(m_settings, key);
}

void PreferencesController::chooseDateColor(QObject*) {
    storeChosenColor(keys::dateColor, tr("Colour of the Date Headings"));
}

void PreferencesController::chooseEventColor(QObject*) {
    storeChosenColor(keys::eventColor, tr("Colour of the Event Lines"));
}

void PreferencesController::storeChosenColor(const char* key, const QString& title) {
    const std::optional<Color> current = fetchColorForInfo(key);
    const std::optional<QColor> chosen =
        m_colorChooser(current ? toQColor(*current) : QColor(), title, m_window);
    if (!chosen || !chosen->isValid()) return;

    m_settings.setObject(colorToData(fromQColor(*chosen)), key);
    const bool forDates = std::string_view(key) == keys::dateColor;
    if (forDates) {
        setDateColor();
        showColorOnButton(m_ui->dateColorButton, m_dateColor);
    } else {
        setDetailColor();
        showColorOnButton(m_ui->eventColorButton, m_detailColor);
    }
    writeFontInformation();
    m_nc.postNotificationName(notifications::UpdateAttributes);
}

void PreferencesController::showColorOnButton(QAbstractButton* button,
                                              const std::optional<Color>& color) {
    if (!color) {
        button->setIcon(QIcon());
        return;
    }
    QPixmap swatch(16, 16);
    swatch.fill(Qt::transparent);
    QPainter painter(&swatch);
    painter.setPen(button->palette().color(QPalette::Mid));
    painter.setBrush(toQColor(*color));
    painter.drawRect(0, 0, 15, 15);
    painter.end();
    button->setIcon(QIcon(swatch));
}

// ---- Date styles and display settings ----

void PreferencesController::showDateStyles() {
    dorvaneStyleTextField->setText(toQString(m_dForm.getOutputDate(m_gradDVM)));
    QLabel* const localeStyleFields[] = {shortStyleTextField, medStyleTextField, longStyleTextField,
                                         fullStyleTextField};
    for (int style = 1; style <= 4; ++style) {
        localeStyleFields[style - 1]->setText(
            toQString(m_dForm.localizedStringFromDate(m_gradDVM, style)));
    }
    // A stored style that no row bears leaves every row unselected.
    const std::int64_t style = m_settings.integerForKey(keys::dateStyle);
    if (style >= 0 && style <= 4) {
        if (QAbstractButton* row = dateStyleMatrix->button(static_cast<int>(style))) {
            row->setChecked(true);
        }
    }
}

void PreferencesController::changeDateStyle(QObject*) {
    const int tag = dateStyleMatrix->checkedId();
    if (tag < 0) return;
    m_settings.setInteger(tag, keys::dateStyle);
    m_nc.postNotificationName(notifications::UpdateAttributes);
}

void PreferencesController::displayEventTimeExample() {
    setFieldTextColor(eventTimeExampleView, m_detailColor);
    setFieldFont(eventTimeExampleView, m_detailFont);
    switch (m_settings.integerForKey(keys::allDayOutputFormat)) {
        case 3:
            //: A sample event line; "(No Location)" stays as it is.
            eventTimeExampleView->setText(tr("Gastroscopy (No Location)"));
            break;
        case 2:
            //: A sample event line.
            eventTimeExampleView->setText(tr("Dr. Pellow working (Cathouse)"));
            break;
        default:
            eventTimeExampleView->setText(m_formatExample01);
    }
}

void PreferencesController::displayEventLocationExample() {
    setFieldTextColor(eventLocationExampleView, m_detailColor);
    setFieldFont(eventLocationExampleView, m_detailFont);
    switch (m_settings.integerForKey(keys::locationOutputFormat)) {
        case 3:
            //: A sample event line; "[All Day]" stays as it is.
            eventLocationExampleView->setText(tr("Dr. Pellow working [All Day]"));
            break;
        case 2:
            //: A sample event line.
            eventLocationExampleView->setText(tr("Gastroscopy [10:00 - 11:30]"));
            break;
        default:
            eventLocationExampleView->setText(m_formatExample02);
    }
}

void PreferencesController::eventTimeFormat(QObject*) {
    displayEventTimeExample();
    m_nc.postNotificationName(notifications::UpdateAttributes);
}

void PreferencesController::eventLocationFormat(QObject*) {
    displayEventLocationExample();
    m_nc.postNotificationName(notifications::UpdateAttributes);
}

}  // namespace dorvane
