#pragma once

#include <glibmm/refptr.h>

namespace Gdk {
class Screen;
}

namespace morvalen {

// Puts every style sheet of the program (ui/theme/program_style_sheets.h) on the screen, once per
// screen, always the whole set and always in the same order. Where two sheets of one priority set
// the same property of a widget, the sheet added later wins: installed piece by piece as screens
// opened, the look depended on which screen came first, and a bench or a test that showed a page
// alone styled it against a part of the program's rules. The colours they name are the theme
// provider's (ui/theme/theme_provider.h), which follows the desktop's setting.
// The application calls it at start; benches and tests that show the program's widgets call it,
// and a widget that needs a sheet calls the default screen's, so one built alone is styled as in
// the program.
void installProgramStyles(const Glib::RefPtr<Gdk::Screen>& screen);
// The default screen's; nothing while there is none (tried again at the next call).
void installProgramStyles();

}  // namespace morvalen
