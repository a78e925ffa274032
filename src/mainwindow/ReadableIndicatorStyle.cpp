#include "mainwindow/ReadableIndicatorStyle.h"

#include <QApplication>
#include <QCheckBox>
#include <QPainter>
#include <QRadioButton>
#include <QStyleOption>

namespace dorvane {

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
