#include "ui/theme/program_styles.h"

#include <gtkmm.h>

#include <gtest/gtest.h>

namespace morvalen {
namespace {

int programStylesFontSize(Gtk::Widget& widget) {
    const auto style = widget.get_style_context();
    return style->get_font(style->get_state()).get_size();
}

// Two sheets set a label's size here: the panels' title bar sizes its labels, the lecture panels'
// subtitle is smaller. The lecture sheet goes on the screen after the panels' one and wins, as it
// did when each panel installed its own sheet after the shared one; a set installed in another
// order, or merged into one sheet where the title bar's rule is the more specific, shows the
// subtitle as large as the title.
TEST(ProgramStylesUiTest, ALaterSheetWinsOverAnEarlierOneWhateverWasBuiltFirst) {
    installProgramStyles();
    installProgramStyles(Gdk::Screen::get_default());
    Gtk::Window window;
    Gtk::Box column(Gtk::ORIENTATION_VERTICAL, 0);
    Gtk::Box bar(Gtk::ORIENTATION_HORIZONTAL, 0);
    bar.get_style_context()->add_class("mv-panel-title-bar");
    Gtk::Label title("Configuration");
    Gtk::Label subtitle("Physics and Chemistry");
    subtitle.get_style_context()->add_class("mv-subtitle");
    bar.pack_start(title);
    bar.pack_start(subtitle);
    Gtk::Label alone("Physics and Chemistry");
    alone.get_style_context()->add_class("mv-subtitle");
    column.pack_start(bar);
    column.pack_start(alone);
    window.add(column);
    window.show_all();
    EXPECT_EQ(programStylesFontSize(subtitle), programStylesFontSize(alone));
    EXPECT_GT(programStylesFontSize(title), programStylesFontSize(subtitle));
}

}  // namespace
}  // namespace morvalen
