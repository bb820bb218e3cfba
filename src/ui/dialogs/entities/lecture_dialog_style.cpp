/*
 * Supplies the lecture dialogs' rules as one block of GTK CSS whose colours are names such as
 * @mv_accent, so these must be defined where the sheet is loaded.
 */
#include "ui/theme/program_style_sheets.h"

namespace morvalen {

namespace {

// alpha() scales a colour's opacity: 0.08 leaves an 8 percent tint of an opaque accent behind an
// info box.
constexpr const char* lectureCss = R"css(
.mv-error-text { color: @mv_danger; font-size: 12px; }
.mv-info-box { background-color: alpha(@mv_accent, 0.08); border-radius: 8px; padding: 10px; }
.mv-fixed-distribution { border: 1px solid alpha(@mv_text_primary, 0.3); border-radius: 4px; }
.mv-section-title { color: @mv_accent; font-weight: bold; font-size: 15px; }
.mv-lecture-card { background-color: @mv_surface; border: 1px solid @mv_border; border-radius: 8px; }
.mv-lecture-row { padding: 8px 12px; }
.mv-subtitle { font-size: 12px; color: alpha(@mv_text_primary, 0.6); }
.mv-danger-button { color: @mv_danger; }
.mv-info-row-label { font-weight: bold; }
)css";

}  // namespace

// The text is a static literal, so callers must not free it.
const char* style_sheets::lectureDialogs() {
    return lectureCss;
}

}  // namespace morvalen
