#pragma once

#include <functional>
#include <memory>

#include "app/app_root.h"
#include "utils/change_notifier.h"

namespace Gtk {
class Box;
class Overlay;
class Stack;
class Widget;
}  // namespace Gtk

namespace morvalen {

class MessagesPanel;
class MessageToaster;
class SignInPages;
enum class SignInRoot;

// The root's widgets: the toast host (an overlay around everything) holding one page per first
// screen, switched as the root's choice changes. The main screen and the sign-in screens are
// containers that their own screens fill.
class AppRootView {
public:
    AppRootView(AppRoot& root, MessagesPanel& messages);
    ~AppRootView();
    AppRootView(const AppRootView&) = delete;
    AppRootView& operator=(const AppRootView&) = delete;

    Gtk::Widget& widget();
    Gtk::Overlay& toastHost();
    MessageToaster& toaster() { return *_toaster; }
    // The container of the main screen (toolbar with welcome screen or canvas).
    Gtk::Box& mainScreen();
    // The name of the page on screen: "spinner", "login", "complete-profile" or "main".
    std::string visiblePage() const;

    // Makes the login and profile-completion pages; each time the root chooses one of them it
    // gets new pages, so a new sign-in starts afresh.
    using SignInPagesFactory = std::function<std::unique_ptr<SignInPages>(SignInRoot)>;
    void setSignInPages(SignInPagesFactory factory);

private:
    void _show(HomeScreen home);

    AppRoot& _root;
    std::unique_ptr<Gtk::Overlay> _host;
    Gtk::Stack* _pages = nullptr;
    Gtk::Box* _main = nullptr;
    std::unique_ptr<MessageToaster> _toaster;
    Connection _connection;
    SignInPagesFactory _signInFactory;
    std::unique_ptr<SignInPages> _signIn;
    HomeScreen _signInHome = HomeScreen::spinner;
    Gtk::Box* _loginPage = nullptr;
    Gtk::Box* _completePage = nullptr;
};

}  // namespace morvalen
