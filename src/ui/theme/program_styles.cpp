#include "ui/theme/program_styles.h"

#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>
#include <vector>

#include "ui/theme/program_style_sheets.h"
#include "utils/log_sink.h"

namespace morvalen {

namespace {

struct ProgramSheet {
    const char* (*text)();
    int priority;
};

// In the order they go on the screen: within a priority a later sheet wins over an earlier one, so
// the shared rules (panel frames, entity chrome) come before the sheets of the panels built on
// them, as they did when each panel installed them before its own.
constexpr int belowTheme = GTK_STYLE_PROVIDER_PRIORITY_APPLICATION - 1;
constexpr int aboveTheme = GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1;
const ProgramSheet programSheets[] = {
    {style_sheets::panels, belowTheme},
    {style_sheets::entityPanels, belowTheme},
    {style_sheets::summaryPanels, belowTheme},
    {style_sheets::options, belowTheme},
    {style_sheets::objectList, belowTheme},
    {style_sheets::board, belowTheme},
    {style_sheets::problems, belowTheme},
    {style_sheets::lectureDialogs, belowTheme},
    {style_sheets::boardDialogs, belowTheme},
    {style_sheets::wishes, belowTheme},
    {style_sheets::roomSelector, belowTheme},
    {style_sheets::professorSelector, belowTheme},
    {style_sheets::profiles, belowTheme},
    {style_sheets::lectureRelations, belowTheme},
    {style_sheets::synchronisation, belowTheme},
    {style_sheets::signIn, aboveTheme},
    {style_sheets::shellExtras, aboveTheme},
    {style_sheets::toolbar, aboveTheme},
    // Over the theme's rules, as when it came after the theme's sheet at the theme's priority.
    {style_sheets::exportDialog, aboveTheme},
};

}  // namespace

void installProgramStyles(const Glib::RefPtr<Gdk::Screen>& screen) {
    if (!screen) return;
    static std::vector<const GdkScreen*> done;
    if (std::find(done.begin(), done.end(), screen->gobj()) != done.end()) return;
    done.push_back(screen->gobj());
    for (const ProgramSheet& sheet : programSheets) {
        auto provider = Gtk::CssProvider::create();
        try {
            provider->load_from_data(sheet.text());
        } catch (const Glib::Error& error) {
            LogSink::write("Styles not loaded: " + std::string(error.what()));
            continue;
        }
        Gtk::StyleContext::add_provider_for_screen(screen, provider, sheet.priority);
    }
}

void installProgramStyles() {
    // The screen the last call saw: widgets ask at every build.
    static const GdkScreen* last = nullptr;
    const auto screen = Gdk::Screen::get_default();
    if (!screen || screen->gobj() == last) return;
    installProgramStyles(screen);
    last = screen->gobj();
}

}  // namespace morvalen
