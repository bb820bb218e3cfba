/*
 * Shows one stack page for the root's current HomeScreen, inside an overlay that also carries the
 * toasts. The constructor builds the pages and shows the first one; from then on the root's
 * listener calls _show, which switches the page and makes or drops the sign-in pages. Those come
 * from a factory that is set later, so until setSignInPages is called both sign-in hosts stay
 * empty. The listener captures this, so the connection has to be cut before the view goes.
 */
#include "ui/screens/app_root_view.h"

#include <gtkmm.h>

#include "ui/screens/auth/sign_in_pages.h"
#include "ui/widgets/message_toaster.h"

namespace morvalen {

namespace {

const char* pageName(HomeScreen home) {
    switch (home) {
        case HomeScreen::spinner:
            return "spinner";
        case HomeScreen::login:
            return "login";
        case HomeScreen::completeProfile:
            return "complete-profile";
        case HomeScreen::main:
            return "main";
    }
    return "spinner";
}

Gtk::Box* page(const char* name) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    box->set_name(name);
    box->set_hexpand(true);
    box->set_vexpand(true);
    return box;
}

}  // namespace

AppRootView::AppRootView(AppRoot& root, MessagesPanel& messages)
    : _root(root), _host(std::make_unique<Gtk::Overlay>()) {
    _host->set_name("toast-host");
    _pages = Gtk::make_managed<Gtk::Stack>();
    _pages->set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);

    auto* spinnerPage = page("spinner-page");
    auto* spinner = Gtk::make_managed<Gtk::Spinner>();
    spinner->set_size_request(32, 32);
    spinner->set_halign(Gtk::ALIGN_CENTER);
    spinner->set_valign(Gtk::ALIGN_CENTER);
    spinner->set_vexpand(true);
    spinner->start();
    spinnerPage->pack_start(*spinner, true, true);
    _pages->add(*spinnerPage, pageName(HomeScreen::spinner));
    // Filled by the sign-in screens, which colour their own texts.
    _loginPage = page("sign-in-host");
    _completePage = page("sign-in-host");
    _pages->add(*_loginPage, pageName(HomeScreen::login));
    _pages->add(*_completePage, pageName(HomeScreen::completeProfile));
    _main = page("main-screen");
    _pages->add(*_main, pageName(HomeScreen::main));

    _host->add(*_pages);
    // Must come before _show, as a GTK stack does not switch to a child that is hidden.
    _host->show_all();
    _toaster = std::make_unique<MessageToaster>(messages, *_host);
    _show(_root.home());
    _connection = _root.addListener([this] { _show(_root.home()); });
}

AppRootView::~AppRootView() {
    // Listening stops first, so no change of the root can call _show during teardown. The toaster
    // then goes while its overlay still exists.
    _connection.disconnect();
    _toaster.reset();
    _signIn.reset();
}

void AppRootView::setSignInPages(SignInPagesFactory factory) {
    _signInFactory = std::move(factory);
    _signInHome = HomeScreen::spinner;
    // The root may have chosen a sign-in page before there was a factory; showing it again fills
    // the empty host.
    _show(_root.home());
}

Gtk::Widget& AppRootView::widget() {
    return *_host;
}
Gtk::Overlay& AppRootView::toastHost() {
    return *_host;
}
Gtk::Box& AppRootView::mainScreen() {
    return *_main;
}

std::string AppRootView::visiblePage() const {
    return _pages->get_visible_child_name();
}

void AppRootView::_show(HomeScreen home) {
    const bool signIn = home == HomeScreen::login || home == HomeScreen::completeProfile;
    // A repeated notification for the same page keeps the pages that are there. From login to
    // profile completion both blocks run: the old pages go, _signIn is null again, and the new
    // ones are made.
    if (_signIn && (!signIn || home != _signInHome)) {
        // Left for the main screen (or the other page): the pages go, and with them every late
        // answer of theirs. Deferred, as a page may still be inside one of its own handlers.
        Gtk::Box* holder = _signInHome == HomeScreen::login ? _loginPage : _completePage;
        _signIn->closeAll();
        holder->remove(_signIn->widget());
        auto* old = _signIn.release();
        Glib::signal_idle().connect_once([old] { delete old; });
    }
    if (signIn && !_signIn && _signInFactory) {
        _signIn = _signInFactory(home == HomeScreen::login ? SignInRoot::login : SignInRoot::completeProfile);
        if (_signIn) {
            Gtk::Box* holder = home == HomeScreen::login ? _loginPage : _completePage;
            holder->pack_start(_signIn->widget(), true, true);
            // Added after the constructor's show_all, so it needs a show of its own.
            _signIn->widget().show();
        }
    }
    _signInHome = signIn ? home : HomeScreen::spinner;
    _pages->set_visible_child(pageName(home));
}

}  // namespace morvalen
