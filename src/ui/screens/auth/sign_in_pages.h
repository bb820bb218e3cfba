#pragma once

#include <functional>
#include <memory>
#include <string>

#include "ui/screens/auth/sign_in_models.h"
#include "utils/change_notifier.h"

namespace Gtk {
class Overlay;
class Widget;
class Window;
}  // namespace Gtk

namespace morvalen {

class LocalizationService;

// What the first page of a stack is: the login page (the others are pushed on it), the profile
// completion or the profile.
enum class SignInRoot { login, completeProfile, profile };

// The sign-in pages on a page stack (push, replace, pop, pop to first) with the snack bar at
// the bottom: 4 s, red for errors. The widget is owned by the stack.
class SignInPages : public SignInNavigator {
public:
    // language: needed by the profile, which switches it.
    SignInPages(SignInContext context, SignInRoot root, LocalizationService* language = nullptr);
    ~SignInPages() override;
    SignInPages(const SignInPages&) = delete;
    SignInPages& operator=(const SignInPages&) = delete;

    Gtk::Widget& widget();
    // Pages on the stack, the first one first.
    std::size_t depth() const;
    // The name of the page on top ("login", "registration", "forgot-password", "two-factor",
    // "enrolment", "complete-profile", "profile").
    std::string topName() const;
    // The model of the page on top, for tests.
    SignInPageModel* topModel();
    // The snack bar's text and whether it is an error; empty when none shows.
    std::string snackText() const;
    bool snackIsError() const;
    // The pages are going away: answers that arrive from now on change nothing.
    void closeAll();
    // Called when the profile page's close button is pressed.
    std::function<void()> onClose;

    void push(SignInPage page, std::string token = {}) override;
    void replace(SignInPage page, std::string token = {}) override;
    void pop() override;
    void popToFirst() override;
    void showError(const std::string& text) override;
    void showNotice(const std::string& text) override;

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

// The sign-in over a window whose session has ended: the login page over everything, closed
// once the user has signed in (with the two-factor pages opened from it). The shell installs
// the services and the overlay of its window; open does nothing before that.
class SignInFlow {
public:
    // language: what the profile's language list switches; without it there is no profile.
    static void install(Gtk::Window& window, Gtk::Overlay& host, SignInContext context,
                        LocalizationService* language = nullptr);
    static void uninstall(Gtk::Window& window);
    // Lays the login page over the window; a second call while it shows does nothing.
    static void open(Gtk::Window& window);
    // Lays the signed-in user's profile over the window; its close button takes it away.
    static void openProfile(Gtk::Window& window);
    static bool isOpen(Gtk::Window& window);
    // The pages of the open flow, for tests.
    static SignInPages* pages(Gtk::Window& window);
};

}  // namespace morvalen
