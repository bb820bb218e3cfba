#pragma once

#include <memory>
#include <string>

#include "app/app_colors.h"

namespace morvalen {

// The style sheet built from a colour set: one @define-color per colour and the shell's rules.
std::string themeCss(const AppColors& colors);

// Installs the program's colours on the default screen, the light or the dark set as the
// desktop's colour-scheme setting says, and follows that setting while the program runs.
class ThemeProvider {
public:
    ThemeProvider();
    ~ThemeProvider();
    ThemeProvider(const ThemeProvider&) = delete;
    ThemeProvider& operator=(const ThemeProvider&) = delete;

    // Forces one set (tests, screenshots); the desktop setting is no longer followed.
    void apply(bool dark);
    const AppColors& colors() const { return _dark ? AppColors::dark() : AppColors::light(); }
    static bool desktopPrefersDark();

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
    bool _dark = false;
};

}  // namespace morvalen
