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
    return RUN_ALL_TESTS();
}
