/*
 * Adds the style rules for the mv- classes, such as lecture cards and error texts, to the default
 * screen, once per process.
 */
#include "ui/dialogs/lecture_dialog_style.h"

#include <gtkmm.h>

namespace morvalen {

namespace {

// The @mv_ colours must be defined by another style provider on the same screen.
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

void installLectureDialogStyle() {
    static bool installed = false;
    if (installed) return;
    // With no screen, or when the rules fail to parse, the installed flag stays false and a later
    // call tries again.
    auto screen = Gdk::Screen::get_default();
    if (!screen) return;
    auto provider = Gtk::CssProvider::create();
    try {
        provider->load_from_data(lectureCss);
    } catch (const Glib::Error&) {
        return;
    }
    // One step below application priority, so rules installed at that priority win over these.
    Gtk::StyleContext::add_provider_for_screen(screen, provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION - 1);
    installed = true;
}

}  // namespace morvalen
