#include "platform/StyledText.h"

namespace dorvane {

StyledText::StyledText(std::string text, TextAttributes attributes) {
    if (!text.empty()) m_runs.push_back({std::move(text), std::move(attributes)});
}

void StyledText::append(std::string_view text, const TextAttributes& attributes) {
    if (text.empty()) return;
    if (!m_runs.empty() && m_runs.back().attributes == attributes) {
        m_runs.back().text.append(text);
    } else {
        m_runs.push_back({std::string(text), attributes});
    }
}

void StyledText::append(const StyledText& other) {
    for (const TextRun& run : other.m_runs) append(run.text, run.attributes);
}

std::string StyledText::string() const {
    std::string result;
    for (const TextRun& run : m_runs) result += run.text;
    return result;
}

}  // namespace dorvane
