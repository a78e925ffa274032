#pragma once

#include <QProxyStyle>

class QWidget;

namespace dorvane {

// The application's style, with the round and square indicators of radio buttons and check
// boxes outlined in the palette's text colour where the palette is dark: many styles draw an
// unticked one there in shades that barely differ from the window.
class ReadableIndicatorStyle : public QProxyStyle {
public:
    // The one instance, made on first use (after the application).
    static ReadableIndicatorStyle* shared();
    // Gives every radio button and check box of `window` this style.
    static void applyTo(QWidget& window);

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
};

}  // namespace dorvane
