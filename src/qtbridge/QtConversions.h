#pragma once

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QString>
#include <string>

#include "platform/StyledText.h"
#include "platform/TimePoint.h"

// Conversions between our own types and Qt's, for the window code.
namespace dorvane::qt {

// The moment as a date-time in the local time zone (TZ).
QDateTime toQDateTime(TimePoint moment);
TimePoint toTimePoint(const QDateTime& dateTime);

inline QString toQString(const std::string& text) { return QString::fromStdString(text); }
inline std::string toStdString(const QString& text) { return text.toStdString(); }

QColor toQColor(const Color& color);
Color fromQColor(const QColor& color);

// The family at the size; a size of 0 or less keeps Qt's default size rather than a font Qt
// refuses.
QFont toQFont(const Font& font);

}  // namespace dorvane::qt
