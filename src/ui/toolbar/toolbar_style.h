#pragma once

namespace morvalen {

// The looks of the toolbar, its bell, account menu and the dialogs it opens, in the theme's
// colours. Installed once per screen; safe to call again.
void installToolbarStyle();

}  // namespace morvalen
