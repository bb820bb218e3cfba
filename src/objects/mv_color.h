#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace morvalen {

class RandomSource;

// An opaque sRGB colour for painting, each channel in [0, 1].
struct DisplayColor {
    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;
    double alpha = 1.0;

    friend bool operator==(const DisplayColor&, const DisplayColor&) = default;
};

// The colour of lectures and pseudo-lectures: an immutable "#RRGGBB" text in upper case.
// Every value is made by fromHex (directly or through the palette operations), so the text
// always has that form.
class MVColor {
public:
    static constexpr std::size_t paletteSize = 36;

    // Parses "#RRGGBB", "RRGGBB", "#RGB" or "RGB" (blanks around allowed, any letter case).
    // Throws FormatError quoting the argument as passed.
    static MVColor fromHex(std::string_view text);
    // The palette colour that belongs to a name: stable across runs, blind to case and
    // surrounding blanks. Never fails.
    static MVColor forName(std::string_view name);
    // A palette colour drawn uniformly from the process random source.
    static MVColor randomTimetableColor();
    static MVColor randomTimetableColor(RandomSource& random);
    // A new list of the palette's colours, in palette order.
    static std::vector<MVColor> getTimetablePalette();

    const std::string& hex() const noexcept { return _hex; }
    DisplayColor displayColor() const;
    std::string toString() const;

    friend bool operator==(const MVColor& a, const MVColor& b) { return a._hex == b._hex; }

private:
    explicit MVColor(std::string hex) : _hex(std::move(hex)) {}
    std::string _hex;
};

}  // namespace morvalen

template <>
struct std::hash<morvalen::MVColor> {
    std::size_t operator()(const morvalen::MVColor& color) const noexcept {
        return std::hash<std::string>{}(color.hex());
    }
};
