#include "output/OutputFormatter.h"

#include <algorithm>
#include <unordered_map>

#include "app/SettingsKeys.h"
#include "platform/FontBook.h"
#include "platform/SettingsStore.h"

namespace dorvane {
namespace {

constexpr std::string_view dateTag = "<p class = \"eventdate\">";
constexpr std::string_view itemTag = "<p class = \"eventitem\">";
constexpr std::string_view closeTag = "</p>\n";
constexpr std::string_view breakTag = "<br />\n";

void appendEscaped(std::string& html, std::string_view text) {
    for (char c : text) {
        switch (c) {
            case '&':
                html += "&amp;";
                break;
            case '<':
                html += "&lt;";
                break;
            case '>':
                html += "&gt;";
                break;
            default:
                html += c;
        }
    }
}

}  // namespace

OutputFormatter::OutputFormatter(const SettingsStore& settings)
    : m_settings(settings), m_returnString("\n") {
    if (auto name = settings.stringForKey(keys::dateFont)) {
        const auto points = static_cast<int>(settings.integerForKey(keys::dateFontSize));
        m_dateStringAttributes.font = FontBook::shared().fontWithName(*name, points);
    }
    if (auto data = settings.stringForKey(keys::dateColor)) {
        m_dateStringAttributes.color = colorFromData(*data);
    }
}

std::vector<OutputFormatter::DateGroup> OutputFormatter::generateSortedEventDictionariesFrom(
    const DRVFinalEventList& events) {
    std::vector<DateGroup> groups;
    std::unordered_map<std::string, std::size_t> groupOfDate;
    for (const auto& record : events) {
        auto [found, isNew] = groupOfDate.try_emplace(record->trackingDate(), groups.size());
        if (!isNew) {
            groups[found->second].eventTitles.push_back(record->evDisplayString());
            continue;
        }
        DateGroup group;
        group.date = record->trackingDate();
        group.dateObject = record->evDate();
        group.dateString =
            StyledText(m_dForm.fetchDorvaneOuputDateString(record->evDate(), m_settings),
                       m_dateStringAttributes);
        group.eventTitles.push_back(record->evDisplayString());
        groups.push_back(std::move(group));
    }
    std::stable_sort(groups.begin(), groups.end(), [](const DateGroup& a, const DateGroup& b) {
        return a.dateObject < b.dateObject;
    });
    return groups;
}

const StyledText& OutputFormatter::makeTheListWithEvents(const DRVFinalEventList& events) {
    for (const DateGroup& group : generateSortedEventDictionariesFrom(events)) {
        m_outputString.append(group.dateString);
        m_outputString.append(m_returnString);
        for (const StyledText& line : group.eventTitles) {
            m_outputString.append(line);
            m_outputString.append(m_returnString);
        }
        m_outputString.append(m_returnString);
    }
    return m_outputString;
}

std::string OutputFormatter::prepareHTMLOutputWithEvents(const DRVFinalEventList& events) {
    std::string html;
    for (const DateGroup& group : generateSortedEventDictionariesFrom(events)) {
        html += dateTag;
        appendEscaped(html, group.dateString.string());
        html += closeTag;
        for (const StyledText& line : group.eventTitles) {
            html += itemTag;
            appendEscaped(html, line.string());
            html += closeTag;
        }
        html += closeTag;
        html += breakTag;
    }
    return html;
}

}  // namespace dorvane
