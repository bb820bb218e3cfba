#pragma once

#include <cstdint>
#include <string>

namespace morvalen {

// An opaque or translucent colour, channel by channel.
struct Rgba {
    std::uint8_t a = 255, r = 0, g = 0, b = 0;
    friend bool operator==(const Rgba&, const Rgba&) = default;
    static Rgba hex(std::uint32_t rgb) {
        return Rgba{255, std::uint8_t(rgb >> 16), std::uint8_t(rgb >> 8), std::uint8_t(rgb)};
    }
    // "#RRGGBB" for an opaque colour, else "rgba(r,g,b,alpha)".
    std::string css() const;
};

// The contrast ratio of two opaque colours by their relative luminance (WCAG 2): 1 to 21.
double contrastRatio(const Rgba& first, const Rgba& second);
// The text colour for labels on a filled background: white, or near-black where white would read
// below 4.5:1 (a light accent in the dark set).
Rgba readableOn(const Rgba& background);

// The program's twelve named theme colours; screens colour by meaning from them.
struct AppColors {
    Rgba background, surface, surfaceMuted, border, textPrimary, textSecondary, accent, accentSoft, danger, warning,
        success, info;

    static const AppColors& light();
    static const AppColors& dark();
    // The theme's set, or the light set when the theme carries none.
    static const AppColors& of(const AppColors* theme) { return theme ? *theme : light(); }
    // Field by field and channel by channel: t = 0 gives this set, 1 the other. Another kind of
    // theme extension (none) gives this set.
    AppColors lerp(const AppColors* other, double t) const;

    friend bool operator==(const AppColors&, const AppColors&) = default;
};

}  // namespace morvalen
