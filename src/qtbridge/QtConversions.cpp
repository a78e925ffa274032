#include "qtbridge/QtConversions.h"

namespace dorvane::qt {

QDateTime toQDateTime(TimePoint moment) {
    return QDateTime::fromMSecsSinceEpoch(moment.time_since_epoch().count());
}

TimePoint toTimePoint(const QDateTime& dateTime) {
    return TimePoint(std::chrono::milliseconds(dateTime.toMSecsSinceEpoch()));
}

QColor toQColor(const Color& color) {
    return QColor(color.red, color.green, color.blue, color.alpha);
}

Color fromQColor(const QColor& color) {
    const QColor rgb = color.toRgb();
    return Color{static_cast<std::uint8_t>(rgb.red()), static_cast<std::uint8_t>(rgb.green()),
                 static_cast<std::uint8_t>(rgb.blue()), static_cast<std::uint8_t>(rgb.alpha())};
}

QFont toQFont(const Font& font) {
    QFont qtFont(toQString(font.family));
    if (font.points > 0) qtFont.setPointSize(font.points);
    return qtFont;
}

}  // namespace dorvane::qt
