#include <gtkmm.h>

#include <gtest/gtest.h>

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
    return RUN_ALL_TESTS();
}
