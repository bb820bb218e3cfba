#pragma once

#include <string>

namespace morvalen {

// Registers the builder and the view of every detail panel the program shows. The application
// calls it once at start-up; the benches call the same function, so what they measure is what
// the program builds. assetsDirectory: the program's assets (the profile wizard's pictures).
void registerProgramPanels(const std::string& assetsDirectory);

}  // namespace morvalen
