#include "output/OutputFormatter.h"

#include <algorithm>
#include <ostream>
#include <unordered_map>

#include "platform/SettingsKeys.h"
#include "platform/SettingsStore.h"
#include "platform/StyleSettings.h"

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
    : m_settings(settings),
      m_dateStringAttributes(FontChoice::fromSettings(settings, dateFontKeys),
                             colorFromSettings(settings, keys::dateColor)),
      m_returnString("\n") {}

std::vector<OutputFormatter::RecordGroup> OutputFormatter::sortedRecordGroups(
    const DRVFinalEventList& events) {
    std::vector<RecordGroup> groups;
    std::unordered_map<std::string_view, std::size_t> groupOfDate;
    for (std::size_t i = 0; i < events.size(); ++i) {
        auto [found, isNew] = groupOfDate.try_emplace(events[i]->trackingDate(), groups.size());
        if (isNew) groups.push_back({i, {}});
        groups[found->second].members.push_back(i);
    }
    std::stable_sort(groups.begin(), groups.end(),
                     [&events](const RecordGroup& a, const RecordGroup& b) {
                         return events[a.first]->evDate() < events[b.first]->evDate();
                     });
    return groups;
}

std::string OutputFormatter::headingText(const DRVFinalEvent& first) const {
    return m_dForm.fetchDorvaneOuputDateString(first.evDate(), m_settings);
}

StyledText OutputFormatter::heading(const DRVFinalEvent& first) const {
    return StyledText(headingText(first), dateStringAttributes());
}

std::vector<OutputFormatter::DateGroup> OutputFormatter::generateSortedEventDictionariesFrom(
    const DRVFinalEventList& events) {
    std::vector<DateGroup> groups;
    for (const RecordGroup& recordGroup : sortedRecordGroups(events)) {
        const DRVFinalEvent& first = *events[recordGroup.first];
        DateGroup group{first.trackingDate(), first.evDate(), heading(first), {}};
        for (std::size_t i : recordGroup.members) {
            group.eventTitles.push_back(events[i]->evDisplayString());
        }
        groups.push_back(std::move(group));
    }
    return groups;
}

const StyledText& OutputFormatter::makeTheListWithEvents(const DRVFinalEventList& events) {
    for (const RecordGroup& group : sortedRecordGroups(events)) {
        m_outputString.append(heading(*events[group.first]));
        m_outputString.append(m_returnString);
        for (std::size_t i : group.members) {
            m_outputString.append(events[i]->evDisplayText(), events[i]->evDisplayAttributes());
            m_outputString.append(m_returnString);
        }
        m_outputString.append(m_returnString);
    }
    return m_outputString;
}

void OutputFormatter::writePlainListWithEvents(const DRVFinalEventList& events, std::ostream& out) {
    for (const RecordGroup& group : sortedRecordGroups(events)) {
        out << headingText(*events[group.first]) << '\n';
        for (std::size_t i : group.members) out << events[i]->evDisplayText() << '\n';
        out << '\n';
    }
}

std::string OutputFormatter::prepareHTMLOutputWithEvents(const DRVFinalEventList& events) {
    std::string html;
    for (const RecordGroup& group : sortedRecordGroups(events)) {
        html += dateTag;
        appendEscaped(html, headingText(*events[group.first]));
        html += closeTag;
        for (std::size_t i : group.members) {
            html += itemTag;
            appendEscaped(html, events[i]->evDisplayText());
            html += closeTag;
        }
        html += closeTag;
        html += breakTag;
    }
    return html;
}

}  // namespace dorvane
