#include <gtkmm.h>

#include <gtest/gtest.h>

#include "ui/theme/program_styles.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // The widget tests need a display; without one (a plain listing) they are not run.
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "ui_tests: no display\n");
        return 1;
    }
    Gtk::Main::init_gtkmm_internals();
    // Theme transitions run in real time: a picture or a colour read soon after a theme switch
    // could catch a button half-way through its fade on a loaded machine.
    g_object_set(gtk_settings_get_default(), "gtk-enable-animations", FALSE, nullptr);
    // Every sheet of the program on the screen before any widget, as the application does at
    // start: each test sees its widgets styled as they are in the program, whichever ran before.
    morvalen::installProgramStyles(Gdk::Screen::get_default());
    return RUN_ALL_TESTS();
}
