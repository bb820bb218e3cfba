/*
 * Supplies the GTK style sheet of the problems rail and panel as one constant string. The badge
 * and pill rules work in pairs: a base class sets shape and size with a transparent border, and a
 * severity class on the same widget only adds colours, so the border takes the same room for each
 * severity. The rules reach widgets through style classes alone, so a class renamed here must also
 * be renamed where widgets are given it; a selector that matches nothing raises no error.
 */
#include "ui/theme/program_style_sheets.h"

namespace morvalen {

// The pointer is to a string literal, which lives as long as the program, so callers must not free
// it. A pill with a short count fits the collapsed rail: 22px of minimum content plus 4px padding
// and a 1px border on each side make 32px, which leaves 12 of the rail's 44.
const char* style_sheets::problems() {
    // The raw string ends only at its css delimiter, so quotes and brackets need no escaping, and
    // notes inside it must be CSS comments. The checked chips clear background-image because an
    // image, such as a theme's button gradient, paints over background-color and would hide the
    // accent.
    return R"css(
.problems-rail {
  background-color: @mv_surface; color: @mv_text_primary;
  /* The left line is an inset shadow, so it takes none of the rail's width. It is a line and a half
     wide: a whole pixel of its colour and one at half strength, two plain fills, where a shadow
     1.5px wide would have the X server build and composite a mask of the whole rail. */
  box-shadow: inset 1px 0 0 0 mix(@mv_border, @mv_text_secondary, 0.4),
              inset 2px 0 0 0 alpha(mix(@mv_border, @mv_text_secondary, 0.4), 0.5), -2px 0 6px 0 rgba(0,0,0,0.10);
  margin-top: 2px;
}
.problems-rail .problems-title { font-weight: bold; }
.problems-rail button.flat-icon { padding: 2px; min-width: 22px; min-height: 22px; }
.problems-badge {
  border-radius: 9px; padding: 0 6px; font-weight: bold; font-size: smaller;
  border: 1px solid transparent;
}
/* The toolkit theme's error colour, nudged toward the text colour so the number reads in dark. */
.problems-badge.error { color: mix(@error_color, @mv_text_primary, 0.25); background-color: alpha(@error_color, 0.10); border-color: alpha(@error_color, 0.30); }
.problems-badge.warning { color: @mv_warning; background-color: alpha(@mv_warning, 0.10); border-color: alpha(@mv_warning, 0.30); }
.problems-badge.info { color: @mv_info; background-color: alpha(@mv_info, 0.10); border-color: alpha(@mv_info, 0.30); }
.problems-badge label, .problems-badge image { color: inherit; }
.problems-chip { padding: 2px 8px; min-height: 22px; border-radius: 12px; font-size: smaller; }
/* The entity chips are drawn by their flow in this style, not by the theme's buttons. */
.problems-entity-chip {
  padding: 2px 8px; min-height: 22px; border-radius: 12px; font-size: smaller;
  border: 1px solid @mv_border; background-color: @mv_surface_muted; color: @mv_text_primary;
}
.problems-entity-chip:checked { background-color: @mv_accent_soft; color: @mv_accent; border-color: alpha(@mv_accent, 0.5); }
.problems-chip.severity image { color: @mv_text_secondary; }
.problems-chip.severity:checked.error image { color: @error_color; }
.problems-chip.severity:checked.warning image { color: @mv_warning; }
.problems-chip.severity:checked.info image { color: @mv_info; }
.problems-chip:checked { background-image: none; background-color: @mv_accent_soft; color: @mv_accent; border-color: alpha(@mv_accent, 0.5); }
.problems-search { min-height: 26px; font-size: smaller; }
.problems-list, .problems-list > * { background-color: @mv_surface; }
.problems-row { border-bottom: 1px solid @mv_border; padding: 0 8px; }
.problems-row:hover { background-color: @mv_surface_muted; }
.problems-row .row-title { font-weight: 600; }
.problems-row .row-description { color: @mv_text_secondary; font-size: smaller; }
.problems-row .row-entity { color: @mv_text_secondary; font-size: smaller; font-style: italic; }
.problems-row .row-arrow { color: @mv_text_secondary; }
.problems-severity.error { color: @error_color; }
.problems-severity.warning { color: @mv_warning; }
.problems-severity.info { color: @mv_info; }
.problems-empty label { color: @mv_text_secondary; font-size: smaller; }
.problems-empty image.filter { color: @mv_text_secondary; }
.problems-empty image.check { color: @mv_success; }
.problems-pill {
  border-radius: 10px; min-width: 22px; padding: 1px 4px; font-size: 11px; font-weight: bold;
  border: 1px solid transparent;
}
.problems-pill.danger { color: @mv_danger; background-color: alpha(@mv_danger, 0.12); border-color: alpha(@mv_danger, 0.35); }
.problems-pill.warning { color: @mv_warning; background-color: alpha(@mv_warning, 0.12); border-color: alpha(@mv_warning, 0.35); }
.problems-pill.info { color: @mv_info; background-color: alpha(@mv_info, 0.12); border-color: alpha(@mv_info, 0.35); }
.problems-vertical-title { color: @mv_text_secondary; font-size: 12px; font-weight: 600; letter-spacing: 0.5px; }
)css";
}

}  // namespace morvalen
