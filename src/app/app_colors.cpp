/*
 * Defines the light and dark colour sets and the arithmetic on colours: CSS text, blending and
 * contrast. Blending works from the bottom up: `lerp` pairs the fields of two sets, the colour
 * `mix` pairs their channels, and the byte `mix` interpolates and rounds. `readableOn` rests on
 * `contrastRatio`, which ignores alpha. Nothing here changes after construction, so both sets are
 * handed out by reference.
 */
#include "app/app_colors.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace morvalen {

std::string Rgba::css() const {
    char buffer[48];
    if (a == 255) {
        std::snprintf(buffer, sizeof buffer, "#%02X%02X%02X", r, g, b);
    } else {
        // Alpha is scaled from 0..255 to 0..1, so 128 gives 0.502. The longest text, such as
        // rgba(255,255,255,0.996), has 23 characters and fits the buffer.
        std::snprintf(buffer, sizeof buffer, "rgba(%d,%d,%d,%.3f)", r, g, b, a / 255.0);
    }
    return buffer;
}

const AppColors& AppColors::light() {
    // The values are positional and must follow the field order in `AppColors`, from background to
    // info; swapping two still compiles.
    static const AppColors colors{Rgba::hex(0xF4F5F7), Rgba::hex(0xFFFFFF), Rgba::hex(0xF8F9FB), Rgba::hex(0xE3E6EB),
                                  Rgba::hex(0x1B1F26), Rgba::hex(0x5A626D), Rgba::hex(0x1E63D0), Rgba::hex(0xE7EFFC),
                                  Rgba::hex(0xD5402B), Rgba::hex(0xC77A12), Rgba::hex(0x1E8A5A), Rgba::hex(0x2D72C9)};
    return colors;
}

const AppColors& AppColors::dark() {
    static const AppColors colors{Rgba::hex(0x15171C), Rgba::hex(0x1E2128), Rgba::hex(0x181B21), Rgba::hex(0x2C313A),
                                  Rgba::hex(0xE7EAF0), Rgba::hex(0x9AA2AD), Rgba::hex(0x5B92E5), Rgba::hex(0x24344B),
                                  Rgba::hex(0xE5705E), Rgba::hex(0xD9A14A), Rgba::hex(0x49A97D), Rgba::hex(0x5B92E5)};
    return colors;
}

namespace {

// The difference is taken as int, so it may be negative: from 200 to 100 at t = 0.25 gives 175. t
// must stay within 0 to 1, because the cast does not clamp.
std::uint8_t mix(std::uint8_t a, std::uint8_t b, double t) {
    return static_cast<std::uint8_t>(std::lround(a + (b - a) * t));
}

Rgba mix(const Rgba& a, const Rgba& b, double t) {
    return Rgba{mix(a.a, b.a, t), mix(a.r, b.r, t), mix(a.g, b.g, t), mix(a.b, b.b, t)};
}

}  // namespace

double contrastRatio(const Rgba& first, const Rgba& second) {
    const auto channel = [](std::uint8_t value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    const auto luminance = [&](const Rgba& colour) {
        return 0.2126 * channel(colour.r) + 0.7152 * channel(colour.g) + 0.0722 * channel(colour.b);
    };
    const double a = luminance(first);
    const double b = luminance(second);
    // Taking the larger luminance on top makes the argument order irrelevant. The 0.05 keeps the
    // divisor above zero: white on black gives 1.05 / 0.05 = 21.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

Rgba readableOn(const Rgba& background) {
    const Rgba white = Rgba::hex(0xFFFFFF);
    const Rgba ink = Rgba::hex(0x101319);
    // Where white stays below 4.5 it still wins if the ink contrasts no better, so a mid-tone gets
    // the stronger of the two.
    return contrastRatio(white, background) >= 4.5 || contrastRatio(white, background) >= contrastRatio(ink, background)
               ? white
               : ink;
}

AppColors AppColors::lerp(const AppColors* other, double t) const {
    if (other == nullptr) {
        return *this;
    }
    return AppColors{mix(background, other->background, t),
                     mix(surface, other->surface, t),
                     mix(surfaceMuted, other->surfaceMuted, t),
                     mix(border, other->border, t),
                     mix(textPrimary, other->textPrimary, t),
                     mix(textSecondary, other->textSecondary, t),
                     mix(accent, other->accent, t),
                     mix(accentSoft, other->accentSoft, t),
                     mix(danger, other->danger, t),
                     mix(warning, other->warning, t),
                     mix(success, other->success, t),
                     mix(info, other->info, t)};
}

}  // namespace morvalen
