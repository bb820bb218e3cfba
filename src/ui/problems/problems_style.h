#pragma once

#include <string>

namespace morvalen::problems_view {

// The rail's and panel's style rules; they colour through the theme's named colours
// (@mv_danger, @mv_surface, ...) so light and dark follow the theme provider.
std::string problemsCss();
// Installs the rules on the default screen once per process.
void installProblemsStyle();

}  // namespace morvalen::problems_view
