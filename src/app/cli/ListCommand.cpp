#include "app/cli/ListCommand.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <memory>
#include <optional>
#include <ostream>

#include "app/cli/CommandGrammar.h"
#include "app/cli/CommandLine.h"
#include "app/cli/CommonOptions.h"
#include "app/cli/NoCalendarHelp.h"
#include "calendar/CombinedCalendarStore.h"
#include "calendar/DRVCalendarStoreAccess.h"
#include "calendar/DRVEventProcessor.h"
#include "calendar/EntrySearch.h"
#include "calendar/ListRange.h"
#include "calendar/ZUBDateForms.h"
#include "output/JsonListWriter.h"
#include "output/MarkdownListWriter.h"
#include "output/OutputFormatter.h"
#include "output/RtfWriter.h"
#include "output/StyledHtmlWriter.h"
#include "output/Utf8.h"
#include "platform/Clock.h"
#include "platform/SettingsKeys.h"
#include "platform/SettingsStore.h"
#include "platform/TimeAndLocale.h"

namespace dorvane::cli {
namespace {

// The longest range --months may ask for: long enough for any list, short enough that a
// repeating event cannot make the store expand occurrences without end.
constexpr int kMaxMonths = 1200;

enum class Format { Text, Html, Rtf, StyledHtml, Markdown, Json, JsonLines };

struct ListOptions {
    std::vector<std::string> calendars;
    std::optional<std::chrono::year_month_day> from;
    std::optional<std::chrono::year_month_day> to;
    std::optional<int> months;
    std::optional<std::vector<int>> weekdays;  // 0 = Sunday ... 6 = Saturday
    std::vector<std::string> locations;
    std::optional<std::string> search;
    Format format = Format::Text;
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

// The dated list the options ask for, in their format; 1 when a source could not be read (the
// list of the others is still printed), 2 for a calendar name that names none.
int printList(const CommonOptions& common, const ListOptions& options, std::ostream& out,
              std::ostream& err) {
    // The store is opened read-only: the values set below stay in this process's memory and
    // feed the same classes the window uses.
    const bool styled = options.format == Format::Rtf || options.format == Format::StyledHtml;
    const auto settings = openSettings(common, err, styled);
    const auto store = openCalendarStore(common, *settings);
    // Calendars left out for a store that did not answer are said; a store that is not there
    // at all is no news to a list (dorvane calendars says it).
    for (const std::string& omission : store->omissions())
        err << "dorvane: " << oneLineText(omission) << '\n';
    reportFailedSyncs(common, err);

    const TimePoint start = options.from ? startOfDay(*options.from) : clock::now();
    TimePoint end;
    if (options.to) {
        end = startOfDay(std::chrono::sys_days(*options.to) + std::chrono::days(1));
    } else {
        const auto months = options.months
                                ? *options.months
                                : static_cast<int>(settings->integerForKey(keys::EndDateInterval));
        end = addCalendarMonths(start, months);
    }
    // --to (and the EndDateInterval setting) are held to the same longest range as --months.
    if (end > addCalendarMonths(start, kMaxMonths)) {
        err << "dorvane list: the range is longer than " << kMaxMonths
            << " months (see dorvane list --help)\n";
        return kUsageError;
    }
    if (const auto problem = listRangeProblem(start, end)) {
        err << "dorvane list: " << *problem << " (see dorvane list --help)\n";
        return kUsageError;
    }

    auto reportProblems = [&store, &err] {
        const auto problems = store->problems();
        for (const SourceProblem& problem : problems) {
            err << "dorvane: " << oneLineText(problem.describe()) << '\n';
        }
        return !problems.empty();
    };

    std::string unknown;
    const std::vector<StoreCalendar> calendars = store->calendarsForEntityType();
    const auto identifiers = chosenCalendars(calendars, options.calendars, unknown);
    if (!identifiers) {
        reportProblems();
        // One line, as every usage error, naming each calendar by title and identifier.
        err << "dorvane list: no calendar is named '" << oneLineText(unknown) << "'";
        if (calendars.empty()) {
            err << ", and there is none\n";
            writeNoCalendarHelp(common, *settings, *store, err);
            return kUsageError;
        }
        err << "; the calendars are";
        const char* separator = ": ";
        for (const StoreCalendar& calendar : calendars) {
            err << separator << '\'' << oneLineText(calendar.title) << "' ("
                << oneLineText(calendar.calendarIdentifier) << ')';
            separator = ", ";
        }
        err << '\n';
        return kUsageError;
    }
    // Without any calendar the list is empty (an empty JSON array for programs), and a person
    // is told where calendars come from.
    if (calendars.empty()) writeNoCalendarHelp(common, *settings, *store, err);

    settings->setObject(start, keys::StartDate);
    settings->setObject(end, keys::EndDate);
    settings->setObject(*identifiers, keys::CurrentCalendars);
    if (options.weekdays) {
        settings->setObject(localeWeekdayNumbers(*options.weekdays), keys::weekdayMasterArray);
    }

    DRVCalendarStoreAccess access(*store, *settings);
    // The raw events go with the processor, before the list is written. A run asks once: the
    // store keeps no copy of its answer.
    DRVProcessedEvents processed =
        DRVEventProcessor(access.fetchNeededEvents({}, true), *settings).fetchLocations();
    DRVFinalEventList entries = std::move(processed.finalEventArray);
    if (!options.locations.empty()) {
        std::erase_if(entries, [&options](const auto& entry) {
            const auto& wanted = options.locations;
            return std::find(wanted.begin(), wanted.end(), entry->evLocation()) == wanted.end();
        });
    }
    if (options.search) entries = EntrySearch(*options.search).filter(entries);

    OutputFormatter formatter(*settings);
    switch (options.format) {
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
        case Format::Markdown:
            writeMarkdownList(entries, *settings, out);
            break;
        case Format::Json:
            JsonListWriter(access.fetchedCalendars()).writeDocument(entries, out);
            break;
        case Format::JsonLines:
            JsonListWriter(access.fetchedCalendars()).writeLines(entries, out);
            break;
    }
    const bool sourceFailed = reportProblems();
    if (processed.incompleteFrom) {
        err << "dorvane list: " << DRVEventProcessor::cutMessage(*processed.incompleteFrom) << '\n';
        return kSourceFailed;
    }
    return sourceFailed ? kSourceFailed : kSuccess;
}

// Conversions of the option values; each throws a UsageError naming the value.

std::chrono::year_month_day dateOption(const std::string& option, const std::string& value) {
    const auto date = parseDate(value);
    if (!date) throw UsageError("bad date '" + value + "' for " + option + " (use YYYY-MM-DD)");
    return *date;
}

int monthsOption(const std::string& value) {
    int months = -1;
    const auto [end, code] = std::from_chars(value.data(), value.data() + value.size(), months);
    if (code != std::errc() || end != value.data() + value.size() || months < 0 ||
        months > kMaxMonths) {
        throw UsageError("bad month count '" + value + "' (use a whole number from 0 to " +
                         std::to_string(kMaxMonths) + ")");
    }
    return months;
}

std::vector<int> weekdaysOption(const std::string& value) {
    auto days = parseWeekdays(value);
    if (!days)
        throw UsageError("bad weekday list '" + value + "' (use sun,mon,tue,wed,thu,fri,sat)");
    return *days;
}

Format formatOption(const std::string& value) {
    static const std::pair<const char*, Format> formats[] = {
        {"text", Format::Text},         {"html", Format::Html},
        {"rtf", Format::Rtf},           {"styled-html", Format::StyledHtml},
        {"markdown", Format::Markdown}, {"json", Format::Json},
        {"jsonl", Format::JsonLines}};
    for (const auto& [name, format] : formats) {
        if (value == name) return format;
    }
    throw UsageError("unknown format '" + value +
                     "' (use text, html, rtf, styled-html, markdown, json or jsonl)");
}

}  // namespace

void addListCommand(CLI::App& root, Invocation& invocation) {
    CLI::App& command = addCommand(
        root, "list", "print the dated list of the events of the chosen calendars", invocation);
    auto options = std::make_shared<ListOptions>();
    addRepeatableOption(
        command, "--calendar", "NAME",
        "list this calendar, named by title or identifier (repeatable, order kept); without it, "
        "every calendar of the sources",
        [options](const std::vector<std::string>& names) { options->calendars = names; });
    addValueOption(
        command, "--from", "YYYY-MM-DD", "start at the beginning of this day; without it, now",
        [options](const std::string& value) { options->from = dateOption("--from", value); });
    CLI::Option* to = addValueOption(
        command, "--to", "YYYY-MM-DD",
        "end with this day (included), at most " + std::to_string(kMaxMonths) +
            " months after the start",
        [options](const std::string& value) { options->to = dateOption("--to", value); });
    addValueOption(command, "--months", "N",
                   "end N calendar months after the start (0 to " + std::to_string(kMaxMonths) +
                       "); without --to or --months, the EndDateInterval setting",
                   [options](const std::string& value) { options->months = monthsOption(value); })
        ->excludes(to);
    addValueOption(
        command, "--weekdays", "LIST",
        "keep only these days: English three-letter names (sun,mon,...) separated by "
        "commas, in any case; without it, the weekdays of the settings",
        [options](const std::string& value) { options->weekdays = weekdaysOption(value); });
    addRepeatableOption(
        command, "--location", "TEXT",
        "keep only entries at this location, exactly as written (repeatable); \"No Location\" "
        "names entries without one",
        [options](const std::vector<std::string>& places) { options->locations = places; });
    addValueOption(
        command, "--search", "TEXT",
        "keep only events whose title, location or description contains TEXT, ignoring case and "
        "accents as the locale's collation does (\"cafe\" finds \"Caf\u00e9\")",
        [options](const std::string& value) { options->search = value; });
    addValueOption(command, "--format", "FORMAT",
                   "text (default): the list's characters; html: the HTML fragment with the "
                   "eventdate and eventitem classes; rtf: rich text with fonts and colours; "
                   "styled-html: an HTML document with fonts and colours as inline styles; "
                   "markdown: a heading per date and a bullet per entry; json: one JSON document, "
                   "an array of days with their entries; jsonl: one JSON entry a line (json and "
                   "jsonl do not follow the display settings; see man dorvane)",
                   [options](const std::string& value) { options->format = formatOption(value); });
    command.footer(
        "The settings file gives fonts, colours, date style and display settings; it is never "
        "written.\n"
        "Ranges end by 31 December 9999.\n"
        "Exit status: 0 on success, 1 when a source could not be read (the list of the others is "
        "printed) or the list stopped at its most entries, 2 for a usage error.");
    whenChosen(command, invocation, [&invocation, options](std::ostream& out, std::ostream& err) {
        return printList(invocation.window.common, *options, out, err);
    });
}

}  // namespace dorvane::cli
