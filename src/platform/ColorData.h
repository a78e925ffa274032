#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dorvane {

// A colour in sRGB with alpha, 0 to 255 each.
struct Color {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t alpha = 255;
    friend bool operator==(const Color&, const Color&) = default;
};

// The colour stored as colour data: "#rrggbb", or "#rrggbbaa" when not opaque.
std::string colorToData(const Color& color);

// The colour that colour data holds; none for a text of any other form.
std::optional<Color> colorFromData(std::string_view data);

}  // namespace dorvane
