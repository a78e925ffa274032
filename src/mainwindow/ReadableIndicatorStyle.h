#pragma once

#include <QProxyStyle>

class QWidget;

namespace dorvane {

// The application's style, with the round and square indicators of radio buttons and check
// boxes outlined in the palette's text colour where the palette is dark: many styles draw an
// unticked one there in shades that barely differ from the window. The placeholder texts of
// line edits take their colour from the palette's text and ground, as it changes: a palette
// that gives none, or a light theme's grey, leaves one faint on a dark ground.
class ReadableIndicatorStyle : public QProxyStyle {
public:
    // The one instance, made on first use (after the application).
    static ReadableIndicatorStyle* shared();
    // Gives every radio button and check box of `window` this style, and every line edit a
    // placeholder colour that follows its palette.
    static void applyTo(QWidget& window);

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace dorvane
