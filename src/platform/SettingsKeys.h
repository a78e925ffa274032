#pragma once

// The names of every setting and notification, spelled as stored and posted.
namespace dorvane::keys {

inline constexpr const char* EndDateInterval = "EndDateInterval";
inline constexpr const char* OutputType = "OutputType";
inline constexpr const char* HideReminder = "HideReminder";
inline constexpr const char* goCount = "goCount";
inline constexpr const char* localeSundaySubtractor = "localeSundaySubtractor";
inline constexpr const char* CurrentCalendars = "CurrentCalendars";
inline constexpr const char* StartDate = "StartDate";
inline constexpr const char* EndDate = "EndDate";
inline constexpr const char* SunState = "SunState";
inline constexpr const char* MonState = "MonState";
inline constexpr const char* TueState = "TueState";
inline constexpr const char* WedState = "WedState";
inline constexpr const char* ThuState = "ThuState";
inline constexpr const char* FriState = "FriState";
inline constexpr const char* SatState = "SatState";
inline constexpr const char* weekdayMasterArray = "weekdayMasterArray";
inline constexpr const char* resetWeekdaysOnQuit = "resetWeekdaysOnQuit";
inline constexpr const char* basicFontSize = "basicFontSize";
inline constexpr const char* dateFont = "dateFont";
inline constexpr const char* dateFontSize = "dateFontSize";
inline constexpr const char* detailsFont = "detailsFont";
inline constexpr const char* detailFontSize = "detailFontSize";
inline constexpr const char* allDayOutputFormat = "allDayOutputFormat";
inline constexpr const char* locationOutputFormat = "locationOutputFormat";
inline constexpr const char* dateStyle = "dateStyle";
inline constexpr const char* dateColor = "dateColor";
inline constexpr const char* eventColor = "eventColor";
inline constexpr const char* CurrentLocations = "CurrentLocations";
// The calendar files and folders the user added (a list of paths).
inline constexpr const char* CalendarSources = "CalendarSources";
// 1 to list the calendars of the desktop's calendar store beside the files, 0 to leave it out.
inline constexpr const char* UseDesktopCalendars = "UseDesktopCalendars";
// The longest one request of a calendar sync may take, in seconds.
inline constexpr const char* SyncRequestDeadline = "SyncRequestDeadline";

// The seven check-state keys, Sunday first.
inline constexpr const char* weekdayStateKeys[7] = {SunState, MonState, TueState, WedState,
                                                    ThuState, FriState, SatState};

}  // namespace dorvane::keys

namespace dorvane::notifications {

inline constexpr const char* ProcessEvents = "ProcessEvents";
inline constexpr const char* UpdateAttributes = "UpdateAttributes";
inline constexpr const char* OutputToPasteboard = "OutputToPasteboard";
inline constexpr const char* CalendarTableClicked = "CalendarTableClicked";
inline constexpr const char* PreferencePaneClosed = "PreferencePaneClosed";

}  // namespace dorvane::notifications
