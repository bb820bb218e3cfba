#pragma once

#include <string>

namespace morvalen {

// Adds a style sheet to the default screen, below the application theme's own rules and above the
// desktop theme. False when there is no screen yet or the sheet does not parse (logged), so that a
// caller keeping its own "installed" flag tries again later.
bool installScreenStyles(const std::string& css);

}  // namespace morvalen
