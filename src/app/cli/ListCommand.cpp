#include "app/cli/ListCommand.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <optional>
#include <ostream>

#include "app/cli/CommandLine.h"
#include "app/cli/CommonOptions.h"
#include "calendar/DRVCalendarStoreAccess.h"
#include "calendar/DRVEventProcessor.h"
#include "calendar/IcsCalendarStore.h"
#include "calendar/ZUBDateForms.h"
#include "output/OutputFormatter.h"
#include "output/RtfWriter.h"
#include "output/StyledHtmlWriter.h"
#include "platform/Clock.h"
#include "platform/SettingsKeys.h"
#include "platform/SettingsStore.h"
#include "platform/TimeAndLocale.h"

namespace dorvane::cli {
namespace {

// The longest range --months may ask for: long enough for any list, short enough that a
// repeating event cannot make the store expand occurrences without end.
constexpr int kMaxMonths = 1200;

enum class Format { Text, Html, Rtf, StyledHtml };

struct ListOptions {
    CommonOptions common;
    std::vector<std::string> calendars;
    std::optional<std::chrono::year_month_day> from;
    std::optional<std::chrono::year_month_day> to;
    std::optional<int> months;
    std::optional<std::vector<int>> weekdays;  // 0 = Sunday ... 6 = Saturday
    std::vector<std::string> locations;
    Format format = Format::Text;
    bool help = false;
};

std::optional<std::chrono::year_month_day> parseDate(const std::string& text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    auto number = [&text](std::size_t at, std::size_t length) -> std::optional<int> {
        int value = 0;
        const char* first = text.data() + at;
        const char* last = first + length;
        if (!std::all_of(first, last, [](char c) { return c >= '0' && c <= '9'; })) {
            return std::nullopt;
        }
        std::from_chars(first, last, value);
        return value;
    };
    const auto year = number(0, 4), month = number(5, 2), day = number(8, 2);
    if (!year || !month || !day) return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year(*year),
                                           std::chrono::month(static_cast<unsigned>(*month)),
                                           std::chrono::day(static_cast<unsigned>(*day))};
    if (!date.ok()) return std::nullopt;
    return date;
}

std::optional<std::vector<int>> parseWeekdays(const std::string& text) {
    static const char* const names[7] = {"sun", "mon", "tue", "wed", "thu", "fri", "sat"};
    std::vector<int> days;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        std::string name = text.substr(start, comma == std::string::npos ? comma : comma - start);
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        const auto found = std::find_if(std::begin(names), std::end(names),
                                        [&name](const char* known) { return name == known; });
        if (found == std::end(names)) return std::nullopt;
        const int day = static_cast<int>(found - std::begin(names));
        if (std::find(days.begin(), days.end(), day) == days.end()) days.push_back(day);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return days;
}

// Parses the arguments; none and a one-line message in `error` on a usage error.
std::optional<ListOptions> parseOptions(const std::vector<std::string>& args, std::string& error) {
    ListOptions options;
    for (std::size_t i = 0; i < args.size();) {
        if (takeCommonOption(args, i, options.common, error)) {
            if (!error.empty()) return std::nullopt;
            continue;
        }
        const std::string& option = args[i];
        if (option == "--help" || option == "-h") {
            options.help = true;
            ++i;
            continue;
        }
        static const char* const withValue[] = {"--calendar", "--from",     "--to",    "--months",
                                                "--weekdays", "--location", "--format"};
        if (std::find(std::begin(withValue), std::end(withValue), option) == std::end(withValue)) {
            error = "unknown option '" + option + "'";
            return std::nullopt;
        }
        if (i + 1 >= args.size()) {
            error = "option " + option + " needs a value";
            return std::nullopt;
        }
        const std::string& value = args[i + 1];
        i += 2;
        if (option == "--calendar") {
            options.calendars.push_back(value);
        } else if (option == "--from" || option == "--to") {
            const auto date = parseDate(value);
            if (!date) {
                error = "bad date '" + value + "' for " + option + " (use YYYY-MM-DD)";
                return std::nullopt;
            }
            (option == "--from" ? options.from : options.to) = date;
        } else if (option == "--months") {
            int months = -1;
            const auto [end, code] =
                std::from_chars(value.data(), value.data() + value.size(), months);
            if (code != std::errc() || end != value.data() + value.size() || months < 0 ||
                months > kMaxMonths) {
                error = "bad month count '" + value + "' (use a whole number from 0 to " +
                        std::to_string(kMaxMonths) + ")";
                return std::nullopt;
            }
            options.months = months;
        } else if (option == "--weekdays") {
            options.weekdays = parseWeekdays(value);
            if (!options.weekdays) {
                error = "bad weekday list '" + value + "' (use sun,mon,tue,wed,thu,fri,sat)";
                return std::nullopt;
            }
        } else if (option == "--location") {
            options.locations.push_back(value);
        } else if (value == "text") {
            options.format = Format::Text;
        } else if (value == "html") {
            options.format = Format::Html;
        } else if (value == "rtf") {
            options.format = Format::Rtf;
        } else if (value == "styled-html") {
            options.format = Format::StyledHtml;
        } else {
            error = "unknown format '" + value + "' (use text, html, rtf or styled-html)";
            return std::nullopt;
        }
    }
    if (options.to && options.months) {
        error = "--to and --months cannot be used together";
        return std::nullopt;
    }
    return options;
}

TimePoint startOfDay(std::chrono::year_month_day date) {
    return fromLocal(LocalDateTime{static_cast<int>(date.year()),
                                   static_cast<int>(static_cast<unsigned>(date.month())),
                                   static_cast<int>(static_cast<unsigned>(date.day()))});
}

// The weekday numbers, in the locale's week as the per-day records count it, of the given days
// (0 = Sunday). Each is read off a day of a known week, so both sides count alike.
IntegerList localeWeekdayNumbers(const std::vector<int>& days) {
    const ZUBDateForms forms;
    IntegerList numbers;
    for (int day : days) {
        // 7 January 2024 was a Sunday; noon keeps clear of any change of clocks.
        const TimePoint noon = fromLocal(LocalDateTime{2024, 1, 7 + day, 12});
        numbers.push_back(forms.fetchWeekdayInteger(noon));
    }
    return numbers;
}

// The identifiers of the calendars named (by identifier, else by title: every calendar of that
// title), in the order named and without repeats; none when a name matches no calendar.
std::optional<TextList> chosenCalendars(const std::vector<StoreCalendar>& all,
                                        const std::vector<std::string>& names,
                                        std::string& unknown) {
    TextList identifiers;
    auto add = [&identifiers](const std::string& identifier) {
        if (std::find(identifiers.begin(), identifiers.end(), identifier) == identifiers.end()) {
            identifiers.push_back(identifier);
        }
    };
    if (names.empty()) {
        for (const StoreCalendar& calendar : all) add(calendar.calendarIdentifier);
        return identifiers;
    }
    for (const std::string& name : names) {
        const auto byIdentifier = std::find_if(
            all.begin(), all.end(), [&](const auto& c) { return c.calendarIdentifier == name; });
        if (byIdentifier != all.end()) {
            add(byIdentifier->calendarIdentifier);
            continue;
        }
        bool found = false;
        for (const StoreCalendar& calendar : all) {
            if (calendar.title != name) continue;
            add(calendar.calendarIdentifier);
            found = true;
        }
        if (!found) {
            unknown = name;
            return std::nullopt;
        }
    }
    return identifiers;
}

}  // namespace

std::string listUsage() {
    return "Usage: dorvane list [--source PATH]... [--calendar NAME]... [--from YYYY-MM-DD]\n"
           "                    [--to YYYY-MM-DD | --months N] [--weekdays sun,mon,...]\n"
           "                    [--location TEXT]... [--format text|html|rtf|styled-html]\n"
           "                    [--settings FILE]\n"
           "Prints the dated list of the events of the chosen calendars.\n"
           "\n"
           "--source PATH       read this .ics file or calendar folder instead of the configured\n"
           "                    sources (repeatable)\n"
           "--calendar NAME     list this calendar, named by title or identifier (repeatable,\n"
           "                    order kept); without it, every calendar of the sources\n"
           "--from YYYY-MM-DD   start at the beginning of this day; without it, now\n"
           "--to YYYY-MM-DD     end with this day (included), at most 1200 months after the start\n"
           "--months N          end N calendar months after the start (0 to 1200); without\n"
           "                    --to or --months, the EndDateInterval setting\n"
           "--weekdays LIST     keep only these days: English three-letter names separated by\n"
           "                    commas, in any case; without it, the weekdays of the settings\n"
           "--location TEXT     keep only entries at this location, exactly as written\n"
           "                    (repeatable); \"No Location\" names entries without one\n"
           "--format FORMAT     text (default): the list's characters; html: the HTML fragment\n"
           "                    with the eventdate and eventitem classes; rtf: rich text with\n"
           "                    fonts and colours; styled-html: an HTML document with fonts\n"
           "                    and colours as inline styles\n"
           "--settings FILE     read fonts, colours, date style and display settings from this\n"
           "                    file instead of the default one (it is never written)\n"
           "--help              show this text\n"
           "\n"
           "Exit status: 0 on success, 1 when a source could not be read (the list of the others\n"
           "is printed), 2 for a usage error.\n";
}

int runListCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string error;
    const std::optional<ListOptions> options = parseOptions(args, error);
    if (!options) {
        err << "dorvane list: " << error << " (see dorvane list --help)\n";
        return kUsageError;
    }
    if (options->help) {
        out << listUsage();
        return kSuccess;
    }

    // The store is opened read-only: the values set below stay in this process's memory and
    // feed the same classes the window uses.
    const auto settings = openSettings(options->common, err);
    const auto store = openCalendarStore(options->common, *settings);

    const TimePoint start = options->from ? startOfDay(*options->from) : clock::now();
    TimePoint end;
    if (options->to) {
        end = startOfDay(std::chrono::sys_days(*options->to) + std::chrono::days(1));
    } else {
        const auto months = options->months
                                ? *options->months
                                : static_cast<int>(settings->integerForKey(keys::EndDateInterval));
        end = addCalendarMonths(start, months);
    }
    // --to (and the EndDateInterval setting) are held to the same longest range as --months.
    if (end > addCalendarMonths(start, kMaxMonths)) {
        err << "dorvane list: the range is longer than " << kMaxMonths
            << " months (see dorvane list --help)\n";
        return kUsageError;
    }

    auto reportProblems = [&store, &err] {
        const auto problems = store->problems();
        for (const SourceProblem& problem : problems) {
            err << "dorvane: " << problem.describe() << '\n';
        }
        return !problems.empty();
    };

    std::string unknown;
    const auto identifiers =
        chosenCalendars(store->calendarsForEntityType(), options->calendars, unknown);
    if (!identifiers) {
        reportProblems();
        err << "dorvane list: unknown calendar '" << unknown << "' (see dorvane calendars)\n";
        return kUsageError;
    }

    settings->setObject(start, keys::StartDate);
    settings->setObject(end, keys::EndDate);
    settings->setObject(*identifiers, keys::CurrentCalendars);
    if (options->weekdays) {
        settings->setObject(localeWeekdayNumbers(*options->weekdays), keys::weekdayMasterArray);
    }

    DRVCalendarStoreAccess access(*store, *settings);
    DRVEventProcessor processor(access.fetchNeededEvents(), *settings);
    DRVFinalEventList entries = processor.fetchLocations().finalEventArray;
    if (!options->locations.empty()) {
        std::erase_if(entries, [&options](const auto& entry) {
            const auto& wanted = options->locations;
            return std::find(wanted.begin(), wanted.end(), entry->evLocation()) == wanted.end();
        });
    }

    OutputFormatter formatter(*settings);
    switch (options->format) {
        case Format::Text:
            formatter.writePlainListWithEvents(entries, out);
            break;
        case Format::Html:
            out << formatter.prepareHTMLOutputWithEvents(entries);
            break;
        case Format::Rtf:
            out << RtfWriter::document(formatter.makeTheListWithEvents(entries));
            break;
        case Format::StyledHtml:
            out << StyledHtmlWriter::document(formatter.makeTheListWithEvents(entries));
            break;
    }
    return reportProblems() ? kSourceFailed : kSuccess;
}

}  // namespace dorvane::cli
