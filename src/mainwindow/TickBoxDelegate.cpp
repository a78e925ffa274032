#include "mainwindow/TickBoxDelegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

namespace dorvane {

void TickBoxDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    QStyledItemDelegate::paint(painter, option, index);
    if (!index.data(Qt::CheckStateRole).isValid()) return;
    const QPalette& palette = option.palette;
    if (palette.color(QPalette::Base).lightness() >= 128) return;
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const QWidget* widget = option.widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    const QRect box = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &item, widget);
    if (!box.isValid()) return;
    painter->save();
    QColor edge = palette.color(QPalette::Text);
    edge.setAlphaF(0.75);
    painter->setPen(QPen(edge, 1));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(box.adjusted(0, 0, -1, -1));
    painter->restore();
}

}  // namespace dorvane
