/*
 * Colours become hex text and back, two digits for each channel. Alpha is written when it is not
 * 255 and read as 255 when absent, so a colour survives the round trip.
 */
#include "platform/ColorData.h"

#include <cstdio>

namespace dorvane {
namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string colorToData(const Color& color) {
    // Room for the nine characters of "#rrggbbaa" and the closing NUL.
    char buffer[10];
    if (color.alpha == 255) {
        std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", color.red, color.green, color.blue);
    } else {
        std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x%02x", color.red, color.green,
                      color.blue, color.alpha);
    }
    return buffer;
}

std::optional<Color> colorFromData(std::string_view data) {
    if (data.size() != 7 && data.size() != 9) return std::nullopt;
    if (data.front() != '#') return std::nullopt;
    std::uint8_t parts[4] = {0, 0, 0, 255};
    // Each step reads the pair after index i: "#ff8000" gives 255, 128 and 0 at i = 0, 2 and 4,
    // and alpha keeps its 255.
    for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
        const int high = hexValue(data[i + 1]);
        const int low = hexValue(data[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        parts[i / 2] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return Color{parts[0], parts[1], parts[2], parts[3]};
}

}  // namespace dorvane
