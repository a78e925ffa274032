#pragma once

#include <QDateTime>
#include <QString>
#include <string>

#include "platform/TimePoint.h"

// Conversions between our own types and Qt's, for the window code.
namespace dorvane::qt {

// The moment as a date-time in the local time zone (TZ).
QDateTime toQDateTime(TimePoint moment);
TimePoint toTimePoint(const QDateTime& dateTime);

inline QString toQString(const std::string& text) { return QString::fromStdString(text); }
inline std::string toStdString(const QString& text) { return text.toStdString(); }

}  // namespace dorvane::qt
