#pragma once

#include <QStyledItemDelegate>

namespace dorvane {

// Draws a table's cells as the style does, and on a dark palette outlines each tick box in the
// palette's text colour: styles draw an unticked box in shades of the ground, which a dark
// ground swallows.
class TickBoxDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

}  // namespace dorvane
