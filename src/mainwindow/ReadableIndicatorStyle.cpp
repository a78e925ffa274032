#include "mainwindow/ReadableIndicatorStyle.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QStyleOption>

namespace dorvane {
namespace {

// Gives `edit` a placeholder colour of its palette's text, three fifths, over its ground: dimmer
// than a text typed, as readable on a dark ground as on a light one.
void followPalette(QLineEdit& edit) {
    QPalette palette = edit.palette();
    const QColor text = palette.color(QPalette::Text);
    const QColor ground = palette.color(QPalette::Base);
    const auto mixed = [](int a, int b) { return (3 * a + 2 * b) / 5; };
    const QColor placeholder(mixed(text.red(), ground.red()), mixed(text.green(), ground.green()),
                             mixed(text.blue(), ground.blue()));
    // Set only when it changes: setting it tells the line edit of a palette change again.
    if (palette.color(QPalette::PlaceholderText) == placeholder) return;
    palette.setColor(QPalette::PlaceholderText, placeholder);
    edit.setPalette(palette);
}

}  // namespace

ReadableIndicatorStyle* ReadableIndicatorStyle::shared() {
    // Owned by the application, so it goes before the application's other styles.
    static ReadableIndicatorStyle* style = [] {
        auto* made = new ReadableIndicatorStyle;
        made->setParent(qApp);
        return made;
    }();
    return style;
}

void ReadableIndicatorStyle::applyTo(QWidget& window) {
    for (auto* button : window.findChildren<QRadioButton*>()) button->setStyle(shared());
    for (auto* box : window.findChildren<QCheckBox*>()) box->setStyle(shared());
    for (auto* edit : window.findChildren<QLineEdit*>()) {
        followPalette(*edit);
        edit->installEventFilter(shared());
    }
}

bool ReadableIndicatorStyle::eventFilter(QObject* watched, QEvent* event) {
    // A new application palette, or one given to the line edit or a parent, reaches it so.
    if (event->type() == QEvent::PaletteChange) {
        if (auto* edit = qobject_cast<QLineEdit*>(watched)) followPalette(*edit);
    }
    return QProxyStyle::eventFilter(watched, event);
}

void ReadableIndicatorStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                           QPainter* painter, const QWidget* widget) const {
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    const bool round = element == PE_IndicatorRadioButton;
    if (!round && element != PE_IndicatorCheckBox) return;
    const QPalette& palette = option->palette;
    if (palette.color(QPalette::Window).lightness() >= 128) return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QColor edge = palette.color(QPalette::WindowText);
    if (!(option->state & State_Enabled)) edge.setAlphaF(0.5);
    painter->setPen(QPen(edge, 1));
    painter->setBrush(Qt::NoBrush);
    const QRectF box = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
    if (round) {
        painter->drawEllipse(box);
    } else {
        painter->drawRect(box);
    }
    painter->restore();
}

}  // namespace dorvane
