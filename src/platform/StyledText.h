#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ColorData.h"

namespace dorvane {

// A font as text carries it: a family name and a whole number of points.
struct Font {
    std::string family;
    int points = 12;
    friend bool operator==(const Font&, const Font&) = default;
};

// The attributes of a run; each is present only when its value is known.
struct TextAttributes {
    std::optional<Font> font;
    std::optional<Color> color;
    friend bool operator==(const TextAttributes&, const TextAttributes&) = default;
};

// A run of characters (UTF-8) sharing one set of attributes.
struct TextRun {
    std::string text;
    TextAttributes attributes;
    friend bool operator==(const TextRun&, const TextRun&) = default;
};

// Characters whose runs carry fonts and colours. Appending keeps each run's own attributes;
// neighbouring runs with equal attributes are merged.
class StyledText {
public:
    StyledText() = default;
    explicit StyledText(std::string text, TextAttributes attributes = {});

    void append(const StyledText& other);
    void append(std::string_view text, const TextAttributes& attributes = {});

    // The plain characters, without attributes.
    std::string string() const;
    bool empty() const { return m_runs.empty(); }
    const std::vector<TextRun>& runs() const { return m_runs; }

    friend bool operator==(const StyledText&, const StyledText&) = default;

private:
    std::vector<TextRun> m_runs;
};

}  // namespace dorvane
