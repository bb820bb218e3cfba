/*
 * Keeps one GTK style sheet as a constant string and hands it out through style_sheets::toolbar().
 * The rules cover the bar, its bell and history, the account menu, the dialogs and the solver
 * figures. Names such as @mv_accent are not defined in the string, so GTK must find their
 * definitions elsewhere in the loaded styles. This code neither parses nor installs the sheet.
 */
#include "ui/theme/program_style_sheets.h"

namespace morvalen {

namespace {

// Selectors match widgets by name or style class as plain text, so a class renamed on one side
// loses its look without an error. Filled buttons set background-image to none because a theme's
// image would be painted over background-color. Sizes and radii belong together: the avatar's 32px
// minimum with a 16px radius makes a circle, so change both.
const char* const toolbarCss = R"css(
#canvas-toolbar { background-color: @mv_surface_muted; border-bottom: 1px solid @mv_border; min-height: 48px; }
.toolbar-segment {
  background-color: @mv_surface; border: 1px solid @mv_border; border-radius: 8px; padding: 0 1px; margin: 4px 4px;
}
.toolbar-button { padding: 2px 5px; min-height: 34px; min-width: 34px; border-radius: 6px; }
.toolbar-button.wide { min-height: 40px; }
.toolbar-button .toolbar-label { font-size: 10pt; }
.toolbar-button.primary { background-image: none; background-color: @mv_accent; color: @mv_on_accent; }
.toolbar-button.primary .toolbar-label { font-weight: 600; }
.toolbar-button.primary:disabled { background-color: alpha(@mv_accent, 0.35); color: alpha(@mv_on_accent, 0.8); }
.toolbar-button.unsaved image, .toolbar-button.unsaved .toolbar-label { color: @mv_warning; }
.toolbar-divider { background-color: @mv_border; min-width: 1px; margin: 10px 0; }
.bell-badge {
  background-color: @mv_danger; color: @mv_on_danger; border-radius: 8px; font-size: 8pt; font-weight: 700;
  padding: 0 4px; min-width: 8px;
}
.bell-history-row { padding: 6px 10px; }
.bell-history-title { font-weight: 600; }
.bell-history-description, .bell-history-empty { font-size: smaller; color: @mv_text_secondary; }
.message-icon.success { color: @mv_success; }
.message-icon.info { color: @mv_info; }
.message-icon.warning { color: @mv_warning; }
.message-icon.error { color: @mv_danger; }
.offline-chip {
  background-color: mix(@mv_danger, @mv_surface, 0.8); color: @mv_text_primary; border-radius: 12px;
  padding: 2px 8px; margin: 12px 4px; font-size: smaller; font-weight: 600;
}
.account-avatar {
  background-color: @mv_accent; color: @mv_on_accent; border-radius: 16px; min-width: 32px; min-height: 32px;
  font-size: 12pt; font-weight: 700; padding: 0;
}
.account-header-email { font-weight: 700; }
.account-header-school { font-size: smaller; color: @mv_text_secondary; }
.account-entry { min-height: 40px; padding: 0 12px; }
.danger-text, .danger-text image, .danger-text label { color: @mv_danger; }
.danger-button { background-image: none; background-color: @mv_danger; color: @mv_on_danger; }
.dialog-muted { color: @mv_text_secondary; }
.dialog-small { font-size: smaller; }
.dialog-heading { font-weight: 700; }
.dialog-cycle { font-weight: 700; font-size: 16px; }
.dialog-error { color: @mv_danger; font-size: smaller; }
.dialog-primary-icon { color: @mv_accent; }
.solver-summary { background-color: alpha(@mv_border, 0.5); border-radius: 8px; padding: 8px; }
.solver-figure { font-size: 16pt; font-weight: 700; }
.solver-figure.good { color: #388E3C; }
.solver-figure.warning { color: #EF6C00; }
.solver-figure.error { color: @mv_danger; }
.solver-stop { color: #EF6C00; }
progressbar.solver-progress trough, progressbar.solver-progress progress { min-height: 8px; border-radius: 4px; }
)css";

}  // namespace

// The pointer refers to static storage: it stays valid until the program ends and must not be
// freed.
const char* style_sheets::toolbar() {
    return toolbarCss;
}

}  // namespace morvalen
