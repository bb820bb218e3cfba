/*
 * Builds the GTK pages for signing in, enrolling and editing a profile, and lays them over a
 * window. Widget signals write typed text into a page's model and start its flows; the model
 * notifies, and a refresh closure copies its state back into the widgets. SignInPages keeps the
 * pages as a stack and hands itself to the models as their navigator. SignInFlow keeps one record
 * per window, opens a SignInPages on request and closes it when the auth state calls for it.
 * Closing marks the models first and deletes later from an idle callback, because the closing call
 * may still be running inside a page.
 */
#include "ui/screens/auth/sign_in_pages.h"

#include <gtkmm.h>
#include <qrencode.h>

#include <map>
#include <vector>

#include "services/auth/auth_state.h"
#include "services/localization/localization_service.h"
#include "ui/theme/program_style_sheets.h"
#include "ui/theme/program_styles.h"

namespace morvalen {

namespace {

// Counted from the latest message: showSnack restarts the timer each time.
constexpr unsigned snackMilliseconds = 4000;

// Names starting with @ are GTK named colours, so a loaded style sheet has to define them. The QR
// panel is plain white rather than a theme colour, so the code keeps its light margin under a dark
// theme too.
const char* sheet = R"css(
.sign-in-page { background-color: @mv_background; }
.sign-in-card {
  background-color: @mv_surface; color: @mv_text_primary; border: 1px solid @mv_border;
  border-radius: 12px; padding: 28px;
}
.sign-in-card .title { font-size: 20pt; font-weight: bold; }
.sign-in-card .subtitle { color: @mv_text_secondary; }
.sign-in-card .field-error { color: @mv_danger; font-size: smaller; }
.sign-in-card .page-icon { color: @mv_accent; }
.sign-in-card .unverified { background-color: alpha(@mv_danger, 0.12); border-radius: 8px; padding: 10px; }
.sign-in-card .unverified label { color: @mv_danger; }
.sign-in-card .code-entry { font-size: 20pt; font-weight: bold; letter-spacing: 16px; }
.sign-in-card .manual-key { font-family: monospace; font-size: 12pt; font-weight: 600; letter-spacing: 1.5px; }
.sign-in-card .qr-panel { background-color: #FFFFFF; border-radius: 12px; padding: 8px; }
.snack { border-radius: 6px; padding: 12px 18px; margin: 18px; background-color: #323232; color: #FFFFFF; }
.snack.error { background-color: @mv_danger; }
)css";

// A page: a scrolled, centred card at most `width` wide.
struct Card {
    // The outer widget that goes into a stack, and the inner box that a page packs its rows into.
    // Both are managed, so their containers own them and these pointers do not.
    Gtk::ScrolledWindow* page = nullptr;
    Gtk::Box* content = nullptr;
};

Card makeCard(int width) {
    Card card;
    card.page = Gtk::make_managed<Gtk::ScrolledWindow>();
    // No sideways scrolling, so the page asks for the full width of its card; a form taller than
    // the window, such as registration, scrolls vertically.
    card.page->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    card.page->get_style_context()->add_class("sign-in-page");
    auto* centre = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    centre->set_valign(Gtk::ALIGN_CENTER);
    centre->set_halign(Gtk::ALIGN_CENTER);
    centre->set_margin_top(32);
    centre->set_margin_bottom(32);
    centre->set_margin_start(16);
    centre->set_margin_end(16);
    card.content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
    card.content->get_style_context()->add_class("sign-in-card");
    // A size request is a minimum, and -1 leaves the height to the rows. The card stays near this
    // width because its labels ask for almost none of their own.
    card.content->set_size_request(width, -1);
    centre->pack_start(*card.content, false, false);
    card.page->add(*centre);
    return card;
}

// A wrapped text that takes the card's width and never widens it (a long title in large type
// would otherwise ask for its whole length).
Gtk::Label* addLabel(Gtk::Box& box, const std::string& text, const char* cssClass = nullptr) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_line_wrap(true);
    // With wrapping on, this cuts the natural width to about one character, so the text asks for
    // no room. The vertical box still gives the label its full width, and the text wraps to that.
    label->set_max_width_chars(1);
    label->set_justify(Gtk::JUSTIFY_CENTER);
    if (cssClass != nullptr) {
        label->get_style_context()->add_class(cssClass);
    }
    box.pack_start(*label, false, false);
    return label;
}

void addIcon(Gtk::Box& box, const char* name, int size) {
    auto* image = Gtk::make_managed<Gtk::Image>();
    image->set_from_icon_name(name, Gtk::ICON_SIZE_DIALOG);
    // The pixel size overrides the dialog size named in the line above, so the icon is drawn at
    // exactly 48 or 64 pixels as the page asks.
    image->set_pixel_size(size);
    image->get_style_context()->add_class("page-icon");
    box.pack_start(*image, false, false);
}

// A labelled entry with its error line under it.
struct Field {
    // Plain pointers to managed widgets. Copying a Field copies only the pointers, which is why a
    // refresh closure can hold one by value and still change the widgets on the page; the copy is
    // good for as long as those widgets live.
    Gtk::Entry* entry = nullptr;
    Gtk::Label* caption = nullptr;
    Gtk::Label* error = nullptr;
    Gtk::Box* box = nullptr;

    // An empty optional clears and hides the line, so a field without an error takes no room for
    // it. Refresh calls this after each model change, with or without an error.
    void showError(const std::optional<std::string>& text) {
        error->set_text(text.value_or(""));
        error->set_visible(text.has_value());
    }
};

// Builds caption, entry and error line into field.box, which the caller still has to pack. The
// code fields pass an empty caption; a password field passes hidden as true and then gets its eye
// from addEye.
Field makeField(const std::string& label, const std::string& hint, Gtk::InputPurpose purpose,
                const char* icon = nullptr, bool hidden = false) {
    Field field;
    field.box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 3);
    field.caption = Gtk::make_managed<Gtk::Label>(label);
    field.caption->set_halign(Gtk::ALIGN_START);
    field.box->pack_start(*field.caption, false, false);
    field.entry = Gtk::make_managed<Gtk::Entry>();
    field.entry->set_placeholder_text(hint);
    field.entry->set_input_purpose(purpose);
    field.entry->set_visibility(!hidden);
    if (icon != nullptr) {
        field.entry->set_icon_from_icon_name(icon, Gtk::ENTRY_ICON_PRIMARY);
    }
    field.box->pack_start(*field.entry, false, false);
    field.error = Gtk::make_managed<Gtk::Label>();
    field.error->set_halign(Gtk::ALIGN_START);
    field.error->set_line_wrap(true);
    field.error->get_style_context()->add_class("field-error");
    // Impl::add calls show_all on a page after its first refresh. Without this flag that call
    // would reveal the error line that the refresh had just hidden.
    field.error->set_no_show_all(true);
    field.box->pack_start(*field.error, false, false);
    return field;
}

// Which model member each field's entry writes to, by field key.
template <typename Model>
using Bindings = std::vector<std::pair<std::string, std::string Model::*>>;

// Names each bound entry prefix + key and copies what is typed into the model.
template <typename Model>
void bindFields(std::map<std::string, Field>& fields, const Bindings<Model>& bindings, const std::string& prefix,
                Model* model) {
    // Each bound key must already be in the map: operator[] would otherwise insert a Field whose
    // entry is null, and the next line would use it. The widget name is the prefix plus the key,
    // so "register-" and "email" give "register-email".
    for (const auto& [key, member] : bindings) {
        Gtk::Entry* entry = fields[key].entry;
        entry->set_name(prefix + key);
        // The capture copies the structured binding into a variable of its own, since C++17
        // lambdas cannot capture the binding itself. The handler also runs when code calls
        // set_text, which then writes the same text back into the model.
        entry->signal_changed().connect([model, entry, member = member] { (model->*member) = entry->get_text(); });
    }
}

// The eye button of a password field.
void addEye(Field& field, bool& obscured) {
    // Starts with the conceal icon, so the field must have been made hidden and the flag must
    // start as true. The flag is a reference into the page's model, which therefore has to outlive
    // the entry's signals.
    field.entry->set_icon_from_icon_name("view-conceal-symbolic", Gtk::ENTRY_ICON_SECONDARY);
    field.entry->set_icon_activatable(true, Gtk::ENTRY_ICON_SECONDARY);
    Gtk::Entry* entry = field.entry;
    entry->signal_icon_press().connect([entry, &obscured](Gtk::EntryIconPosition position, const GdkEventButton*) {
        // The same signal reports presses on the leading icon, which must not toggle the text.
        if (position != Gtk::ENTRY_ICON_SECONDARY) {
            return;
        }
        obscured = !obscured;
        entry->set_visibility(!obscured);
        entry->set_icon_from_icon_name(obscured ? "view-conceal-symbolic" : "view-reveal-symbolic",
                                       Gtk::ENTRY_ICON_SECONDARY);
    });
}

// A button whose caption gives way to a small spinner while busy.
struct BusyButton {
    // Like Field, a set of pointers that can be copied into closures. The icon is null for a
    // button made without one, and setBusy chooses its layout by that.
    Gtk::Button* button = nullptr;
    Gtk::Label* caption = nullptr;
    Gtk::Spinner* spinner = nullptr;
    Gtk::Widget* icon = nullptr;

    // Busy: the spinner shows and the button takes no clicks.
    void setBusy(bool busy) {
        // Sets the sensitivity from this one flag alone. A caller with a further condition, such
        // as the Google button, has to call set_sensitive after setBusy or its setting is
        // overwritten.
        button->set_sensitive(!busy);
        spinner->set_visible(busy);
        if (busy) {
            spinner->start();
        } else {
            spinner->stop();
        }
        // With an icon, the spinner takes the icon's place and the caption stays readable. Without
        // one, the spinner stands in for the caption.
        if (icon != nullptr) {
            icon->set_visible(!busy);
            caption->set_visible(true);
        } else {
            caption->set_visible(!busy);
        }
    }
};

BusyButton makeButton(const std::string& text, bool suggested, const char* iconName = nullptr) {
    BusyButton b;
    b.button = Gtk::make_managed<Gtk::Button>();
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    row->set_halign(Gtk::ALIGN_CENTER);
    b.spinner = Gtk::make_managed<Gtk::Spinner>();
    // Keeps the show_all of a new page from revealing the spinner of an idle button; setBusy alone
    // decides when it shows.
    b.spinner->set_no_show_all(true);
    row->pack_start(*b.spinner, false, false);
    if (iconName != nullptr) {
        auto* icon = Gtk::make_managed<Gtk::Label>();
        // The text is placed in Pango markup and not looked up in an icon theme: "G" becomes a
        // bold letter G. Characters with a meaning in markup, such as & or <, would have to be
        // escaped by the caller.
        icon->set_markup(std::string("<b>") + iconName + "</b>");
        b.icon = icon;
        row->pack_start(*icon, false, false);
    }
    b.caption = Gtk::make_managed<Gtk::Label>(text);
    row->pack_start(*b.caption, false, false);
    b.button->add(*row);
    if (suggested) {
        b.button->get_style_context()->add_class("suggested-action");
    }
    return b;
}

Gtk::Button* linkButton(const std::string& text) {
    auto* button = Gtk::make_managed<Gtk::Button>(text);
    button->set_relief(Gtk::RELIEF_NONE);
    return button;
}

// A caption between two lines that share the spare width equally. The children are line, label,
// line in that order, and makeProfile picks the label by index 1 to change its language, so the
// order must stay.
Gtk::Box* orRule(const std::string& text) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* left = Gtk::make_managed<Gtk::Separator>();
    left->set_valign(Gtk::ALIGN_CENTER);
    auto* right = Gtk::make_managed<Gtk::Separator>();
    right->set_valign(Gtk::ALIGN_CENTER);
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->get_style_context()->add_class("subtitle");
    row->pack_start(*left, true, true);
    row->pack_start(*label, false, false);
    row->pack_start(*right, true, true);
    return row;
}

// The QR code of a text: the smallest version at level L, black on white with a quiet zone.
Gtk::DrawingArea* qrCode(const std::string& text) {
    auto* area = Gtk::make_managed<Gtk::DrawingArea>();
    area->set_size_request(200, 200);
    area->set_halign(Gtk::ALIGN_CENTER);
    // Version 0 lets the library choose the smallest size that holds the text, and the final 1
    // keeps upper and lower case apart. The result is null when encoding fails. The draw handler
    // shares ownership, so the code is freed with the handler.
    std::shared_ptr<QRcode> code(QRcode_encodeString(text.c_str(), 0, QR_ECLEVEL_L, QR_MODE_8, 1), QRcode_free);
    area->signal_draw().connect([code](const Cairo::RefPtr<Cairo::Context>& cr) {
        cr->set_source_rgb(1, 1, 1);
        // White goes over the whole area first, which also makes the quiet zone. When there is no
        // code, the area stays a blank white square.
        cr->paint();
        if (!code) {
            return true;
        }
        const int quiet = 4;
        // The quiet zone counts on both sides. A code 21 modules wide gives 200 / (21 + 8), about
        // 6.9 pixels per module, and its first dark module starts 4 modules in, near pixel 27.6.
        const double module = 200.0 / (code->width + 2 * quiet);
        cr->set_source_rgb(0, 0, 0);
        for (int y = 0; y < code->width; ++y) {
            for (int x = 0; x < code->width; ++x) {
                // The data is one byte per module, row by row. Just the lowest bit tells dark from
                // light; the other bits describe the module's role and have to be masked out.
                if (code->data[y * code->width + x] & 1) {
                    cr->rectangle((x + quiet) * module, (y + quiet) * module, module, module);
                }
            }
        }
        // The loops only gathered rectangles into one path; this paints them all at once.
        cr->fill();
        return true;
    });
    return area;
}

// The names that topName reports and that begin the stack ids. The return after the switch serves
// a value outside the enumeration. The complete-profile and profile pages are not in the
// enumeration and give their names where they are made.
const char* pageName(SignInPage page) {
    switch (page) {
        case SignInPage::login:
            return "login";
        case SignInPage::registration:
            return "registration";
        case SignInPage::forgotPassword:
            return "forgot-password";
        case SignInPage::twoFactor:
            return "two-factor";
        case SignInPage::enrolment:
            return "enrolment";
    }
    return "login";
}

}  // namespace

const char* style_sheets::signIn() {
    return sheet;
}

// The widgets and the page list behind SignInPages. The last element of pages is the page on top.
// The Gtk::Stack may hold a removed page a little longer, until the idle callback takes it out, so
// depth and top are read from pages.
struct SignInPages::Impl {
    struct Page {
        // The page owns its model, while the Gtk::Stack owns the widget. The connection is the
        // refresh listener on the model and must be cut before the widgets go, because refresh
        // writes to them.
        std::string name;
        std::unique_ptr<SignInPageModel> model;
        Gtk::Widget* widget = nullptr;
        Connection connection;
        int serial = 0;
    };

    SignInPages& owner;
    SignInContext context;
    // makeProfile dereferences this, so the profile root needs it set; openProfile checks for null
    // beforehand. The other pages do not use it.
    LocalizationService* language;
    Gtk::Overlay overlay;
    Gtk::Stack stack;
    Gtk::Revealer snack;
    Gtk::Label snackLabel;
    bool snackError = false;
    sigc::connection snackTimer;
    std::vector<std::unique_ptr<Page>> pages;
    // Counts up and is not reused after a page is removed, which keeps the stack ids unique.
    int serial = 0;

    Impl(SignInPages& o, SignInContext c, LocalizationService* l) : owner(o), context(std::move(c)), language(l) {
        installProgramStyles();
        stack.set_transition_type(Gtk::STACK_TRANSITION_TYPE_CROSSFADE);
        stack.set_transition_duration(120);
        overlay.add(stack);
        snack.set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_SLIDE_UP);
        snack.set_halign(Gtk::ALIGN_CENTER);
        snack.set_valign(Gtk::ALIGN_END);
        snackLabel.set_line_wrap(true);
        snackLabel.set_max_width_chars(60);
        snackLabel.get_style_context()->add_class("snack");
        snack.add(snackLabel);
        overlay.add_overlay(snack);
        // The message lies over the lower part of the page; passing events through keeps the
        // buttons beneath it clickable.
        overlay.set_overlay_pass_through(snack, true);
        overlay.show_all();
    }
    ~Impl() {
        // Stops the timer, whose callback uses this object, then closes each model so that answers
        // still on their way are dropped, and cuts the refresh listeners before any widget is
        // destroyed.
        snackTimer.disconnect();
        for (auto& page : pages) {
            page->model->close();
            page->connection.disconnect();
        }
    }

    S texts() const { return context.texts(); }

    void showSnack(const std::string& text, bool error) {
        // The timer of an earlier message must go first. With one message at 0 s and another at 3
        // s, the old timer would hide the second after one second; restarted, it hides it at 7 s.
        snackTimer.disconnect();
        snackLabel.set_text(text);
        snackError = error;
        auto style = snackLabel.get_style_context();
        if (error) {
            style->add_class("error");
        } else {
            style->remove_class("error");
        }
        snack.set_reveal_child(true);
        snackTimer = Glib::signal_timeout().connect(
            [this] {
                snack.set_reveal_child(false);
                // False ends the timeout after a single run.
                return false;
            },
            snackMilliseconds);
    }

    void add(std::unique_ptr<Page> page) {
        page->serial = ++serial;
        // The serial keeps ids apart while a removed page waits for its idle removal. Closing
        // "registration-2" and opening registration again at once gives "registration-3", which
        // does not clash with the old child still in the stack.
        const std::string id = page->name + "-" + std::to_string(page->serial);
        stack.add(*page->widget, id);
        // Has to come before set_visible_child, since a Gtk::Stack does not switch to a hidden
        // child. It also shows everything not marked no_show_all, so parts that refresh hides need
        // that mark or a refresh after this call.
        page->widget->show_all();
        stack.set_visible_child(id);
        pages.push_back(std::move(page));
    }

    void removeTop() {
        // The list must not be empty; the callers check for more than one page, which also keeps
        // the first page in place. The model is closed before anything else, so a flow that
        // resumes from now on finds its page no longer shown.
        auto page = std::move(pages.back());
        pages.pop_back();
        page->model->close();
        page->connection.disconnect();
        // Deferred: the click that closes a page is still running in its widgets.
        Gtk::Widget* widget = page->widget;
        Glib::signal_idle().connect_once([this, widget] { stack.remove(*widget); });
        auto* raw = page.release();
        // Queued after the removal of the widget, so the handlers that hold raw pointers to the
        // model go before the model does. The page is released to a raw pointer because the slot
        // must be copyable and a unique_ptr is not.
        Glib::signal_idle().connect_once([raw] { delete raw; });
        // The page below is shown right away, without waiting for the idle callbacks.
        if (!pages.empty()) {
            stack.set_visible_child(*pages.back()->widget);
        }
    }

    // A new page of that name with its model, which the page owns; the model.
    template <typename Model, typename... Arguments>
    Model* newPage(std::unique_ptr<Page>& page, std::string name, Arguments&&... arguments) {
        page = std::make_unique<Page>();
        page->name = std::move(name);
        // Every model gets a copy of the context and the owning SignInPages as its navigator, so a
        // push or showError from a model comes back to this stack. The further arguments are the
        // token of a two-factor page or the language service of the profile.
        auto model = std::make_unique<Model>(context, owner, std::forward<Arguments>(arguments)...);
        // Moving the unique_ptr does not move the model, so this pointer stays good for the page's
        // closures as long as the page lives.
        Model* raw = model.get();
        page->model = std::move(model);
        return raw;
    }
    // The page shows widget, redrawn by refresh after every change of its model (and now).
    static void finish(Page& page, Gtk::Widget* widget, const std::function<void()>& refresh, bool now = true) {
        // The direct call brings the widgets in line with the model before the page appears. Pass
        // now as false when show_all would undo that first refresh, as the enrolment page does,
        // and refresh later instead.
        if (now) refresh();
        page.connection = page.model->addListener(refresh);
        page.widget = widget;
    }

    std::unique_ptr<Page> make(SignInPage kind, const std::string& token);
    std::unique_ptr<Page> makeLogin();
    std::unique_ptr<Page> makeRegistration();
    std::unique_ptr<Page> makeForgotPassword();
    std::unique_ptr<Page> makeTwoFactor(const std::string& token);
    std::unique_ptr<Page> makeEnrolment(const std::string& token);
    std::unique_ptr<Page> makeCompleteProfile();
    std::unique_ptr<Page> makeProfile();
};

// The token reaches just the two-factor and enrolment pages; for the others it is ignored.
std::unique_ptr<SignInPages::Impl::Page> SignInPages::Impl::make(SignInPage kind, const std::string& token) {
    switch (kind) {
        case SignInPage::login:
            return makeLogin();
        case SignInPage::registration:
            return makeRegistration();
        case SignInPage::forgotPassword:
            return makeForgotPassword();
        case SignInPage::twoFactor:
            return makeTwoFactor(token);
        case SignInPage::enrolment:
            return makeEnrolment(token);
    }
    return makeLogin();
}

// The pattern the other pages follow: make the model, lay out the widgets, connect signals that
// write to the model or start its tasks, then hand finish a refresh closure. The closures hold the
// model as a raw pointer and copies of the Field and BusyButton handles.
std::unique_ptr<SignInPages::Impl::Page> SignInPages::Impl::makeLogin() {
    const S t = texts();
    std::unique_ptr<Page> page;
    auto* m = newPage<LoginModel>(page, pageName(SignInPage::login));
    Card card = makeCard(440);
    addIcon(*card.content, "system-lock-screen-symbolic", 48);
    addLabel(*card.content, t.loginScreenTitle(), "title");
    addLabel(*card.content, t.loginScreenSubtitle(), "subtitle");
    auto email = makeField(t.email(), t.loginScreenEmailHint(), Gtk::INPUT_PURPOSE_EMAIL, "mail-unread-symbolic");
    auto password = makeField(t.registerScreenPassword(), t.loginScreenPasswordHint(), Gtk::INPUT_PURPOSE_PASSWORD,
                              "dialog-password-symbolic", true);
    addEye(password, m->obscurePassword);
    card.content->pack_start(*email.box, false, false);
    card.content->pack_start(*password.box, false, false);
    auto* forgot = linkButton(t.loginScreenForgotPassword());
    forgot->set_halign(Gtk::ALIGN_END);
    card.content->pack_start(*forgot, false, false);
    auto submit = makeButton(t.registerScreenSignIn(), true);
    card.content->pack_start(*submit.button, false, false);
    auto* unverified = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    unverified->get_style_context()->add_class("unverified");
    addLabel(*unverified, t.loginScreenEmailNotVerified());
    auto resend = makeButton(t.loginScreenResendVerificationEmail(), false);
    unverified->pack_start(*resend.button, false, false);
    unverified->set_no_show_all(true);
    card.content->pack_start(*unverified, false, false);
    card.content->pack_start(*orRule(t.loginScreenOr()), false, false);
    auto google = makeButton(t.registerScreenContinueWithGoogle(), false, "G");
    card.content->pack_start(*google.button, false, false);
    auto* signUpRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    signUpRow->set_halign(Gtk::ALIGN_CENTER);
    signUpRow->pack_start(*Gtk::make_managed<Gtk::Label>(t.loginScreenNoAccount()), false, false);
    auto* signUp = linkButton(t.loginScreenSignUp());
    signUpRow->pack_start(*signUp, false, false);
    card.content->pack_start(*signUpRow, false, false);

    email.entry->set_name("login-email");
    password.entry->set_name("login-password");
    submit.button->set_name("login-submit");
    signUp->set_name("login-sign-up");
    forgot->set_name("login-forgot");
    google.button->set_name("login-google");
    resend.button->set_name("login-resend");
    email.entry->signal_changed().connect([m, e = email.entry] { m->email = e->get_text(); });
    password.entry->signal_changed().connect([m, e = password.entry] { m->password = e->get_text(); });
    // Enter in the email field moves on to the password instead of submitting a half-filled form.
    email.entry->signal_activate().connect([p = password.entry] { p->grab_focus(); });
    password.entry->signal_activate().connect([m] {
        // The busy check is needed here because the entry stays editable during a submission. The
        // buttons need none: setBusy makes them insensitive.
        if (!m->submitting()) startTask(m->submit());
    });
    submit.button->signal_clicked().connect([m] { startTask(m->submit()); });
    google.button->signal_clicked().connect([m] { startTask(m->signInWithGoogle()); });
    resend.button->signal_clicked().connect([m] { startTask(m->resendVerification()); });
    forgot->signal_clicked().connect([this] { owner.push(SignInPage::forgotPassword); });
    signUp->signal_clicked().connect([this] { owner.push(SignInPage::registration); });
    // Mutable because showError and setBusy are non-const members called on captured copies.
    auto refresh = [m, email, password, submit, resend, google, unverified]() mutable {
        email.showError(m->emailError());
        password.showError(m->passwordError());
        submit.setBusy(m->submitting());
        unverified->set_visible(m->unverifiedEmail().has_value());
        if (m->unverifiedEmail()) unverified->show_all();
        resend.setBusy(m->resending());
        google.setBusy(m->googleBusy());
        // Must follow setBusy, which has just set the sensitivity from googleBusy alone. During a
        // password sign-in, submitting is true and googleBusy false, so setBusy(false) enables the
        // button and this line disables it again.
        google.button->set_sensitive(!m->submitting() && !m->googleBusy());
    };
    finish(*page, card.page, refresh);
    return page;
}

std::unique_ptr<SignInPages::Impl::Page> SignInPages::Impl::makeRegistration() {
    const S t = texts();
    std::unique_ptr<Page> page;
    auto* m = newPage<RegisterModel>(page, pageName(SignInPage::registration));
    Card card = makeCard(500);
    addIcon(*card.content, "contact-new-symbolic", 48);
    addLabel(*card.content, t.registerScreenTitle(), "title");
    addLabel(*card.content, t.registerScreenSubtitle(), "subtitle");
    auto google = makeButton(t.registerScreenContinueWithGoogle(), false, "G");
    card.content->pack_start(*google.button, false, false);
    card.content->pack_start(*orRule(t.registerScreenOrRegisterWithEmail()), false, false);
    // One key serves for the layout, the binding to the model, the widget name and the lookup in
    // errorOf, so a renamed key has to change in all of these.
    std::map<std::string, Field> fields;
    fields["name"] = makeField(t.name(), "", Gtk::INPUT_PURPOSE_NAME, "avatar-default-symbolic");
    fields["surname"] = makeField(t.profileScreenSurname(), "", Gtk::INPUT_PURPOSE_NAME);
    fields["email"] = makeField(t.email(), "", Gtk::INPUT_PURPOSE_EMAIL, "mail-unread-symbolic");
    fields["password"] =
        makeField(t.registerScreenPassword(), "", Gtk::INPUT_PURPOSE_PASSWORD, "dialog-password-symbolic", true);
    fields["confirmation"] =
        makeField(t.registerScreenConfirmPassword(), "", Gtk::INPUT_PURPOSE_PASSWORD, "dialog-password-symbolic", true);
    fields["schoolName"] = makeField(t.schoolName(), "", Gtk::INPUT_PURPOSE_FREE_FORM, "go-home-symbolic");
    fields["phone"] = makeField(t.registerScreenPhoneOptional(), "", Gtk::INPUT_PURPOSE_PHONE, "call-start-symbolic");
    fields["address"] =
        makeField(t.registerScreenAddressOptional(), "", Gtk::INPUT_PURPOSE_FREE_FORM, "mark-location-symbolic");
    addEye(fields["password"], m->obscurePassword);
    addEye(fields["confirmation"], m->obscureConfirmation);
    auto* names = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    names->set_homogeneous(true);
    names->pack_start(*fields["name"].box, true, true);
    names->pack_start(*fields["surname"].box, true, true);
    card.content->pack_start(*names, false, false);
    // The list sets the order on the page; iterating the map would give the keys alphabetically.
    // Name and surname are left out because they share the row above.
    for (const char* key : {"email", "password", "confirmation", "schoolName", "phone", "address"}) {
        card.content->pack_start(*fields[key].box, false, false);
    }
    bindFields<RegisterModel>(fields,
                              {{"name", &RegisterModel::name},
                               {"surname", &RegisterModel::surname},
                               {"email", &RegisterModel::email},
                               {"password", &RegisterModel::password},
                               {"confirmation", &RegisterModel::confirmation},
                               {"schoolName", &RegisterModel::schoolName},
                               {"phone", &RegisterModel::phone},
                               {"address", &RegisterModel::address}},
                              "register-", m);
    // Address is the last field of the form, so Enter there submits, unless a submission is
    // already running.
    fields["address"].entry->signal_activate().connect([m] {
        if (!m->submitting()) startTask(m->submit());
    });
    auto submit = makeButton(t.registerScreenTitle(), true);
    submit.button->set_name("register-submit");
    card.content->pack_start(*submit.button, false, false);
    auto* back = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    back->set_halign(Gtk::ALIGN_CENTER);
    back->pack_start(*Gtk::make_managed<Gtk::Label>(t.registerScreenAlreadyHaveAccount()), false, false);
    auto* signIn = linkButton(t.registerScreenSignIn());
    back->pack_start(*signIn, false, false);
    card.content->pack_start(*back, false, false);
    submit.button->signal_clicked().connect([m] { startTask(m->submit()); });
    google.button->signal_clicked().connect([m] { startTask(m->signInWithGoogle()); });
    signIn->signal_clicked().connect([this] { owner.pop(); });
    auto refresh = [m, fields, submit, google]() mutable {
        for (auto& [key, field] : fields) field.showError(m->errorOf(key));
        submit.setBusy(m->submitting());
        google.setBusy(m->googleBusy());
        google.button->set_sensitive(!m->submitting() && !m->googleBusy());
    };
    finish(*page, card.page, refresh);
    return page;
}

// The page's widget is an inner stack of two cards, the form and the confirmation. Refresh
// switches between them by the model's sent flag, so the model stays the same and the back button
// of either card pops the one page.
std::unique_ptr<SignInPages::Impl::Page> SignInPages::Impl::makeForgotPassword() {
    const S t = texts();
    std::unique_ptr<Page> page;
    auto* m = newPage<ForgotPasswordModel>(page, pageName(SignInPage::forgotPassword));
    auto* contents = Gtk::make_managed<Gtk::Stack>();
    Card form = makeCard(440);
    addIcon(*form.content, "view-refresh-symbolic", 48);
    addLabel(*form.content, t.forgotPasswordTitle(), "title");
    addLabel(*form.content, t.forgotPasswordSubtitle(), "subtitle");
    auto email = makeField(t.email(), t.loginScreenEmailHint(), Gtk::INPUT_PURPOSE_EMAIL, "mail-unread-symbolic");
    email.entry->set_name("forgot-email");
    form.content->pack_start(*email.box, false, false);
    auto send = makeButton(t.forgotPasswordSendResetLink(), true);
    send.button->set_name("forgot-send");
    form.content->pack_start(*send.button, false, false);
    auto* back = linkButton(t.twoFactorScreenBackToLogin());
    back->set_image_from_icon_name("go-previous-symbolic");
    back->set_always_show_image(true);
    form.content->pack_start(*back, false, false);
    Card done = makeCard(440);
    addIcon(*done.content, "mail-read-symbolic", 48);
    addLabel(*done.content, t.forgotPasswordCheckEmailTitle(), "title");
    addLabel(*done.content, t.forgotPasswordCheckEmailBody(), "subtitle");
    auto* backDone = Gtk::make_managed<Gtk::Button>(t.twoFactorScreenBackToLogin());
    backDone->get_style_context()->add_class("suggested-action");
    done.content->pack_start(*backDone, false, false);
    contents->add(*form.page, "form");
    contents->add(*done.page, "sent");
    email.entry->signal_changed().connect([m, e = email.entry] { m->email = e->get_text(); });
    email.entry->signal_activate().connect([m] {
        if (!m->busy()) startTask(m->submit());
    });
    send.button->signal_clicked().connect([m] { startTask(m->submit()); });
    back->signal_clicked().connect([this] { owner.pop(); });
    backDone->signal_clicked().connect([this] { owner.pop(); });
    auto refresh = [m, email, send, contents]() mutable {
        email.showError(m->emailError());
        send.setBusy(m->busy());
        contents->set_visible_child(m->sent() ? "sent" : "form");
    };
    finish(*page, contents, refresh);
    // The entry is not in the window yet: add puts the page into the stack after this function
    // returns. The idle callback runs after that, when the entry can take the focus.
    Glib::signal_idle().connect_once([e = email.entry] { e->grab_focus(); });
    return page;
}

std::unique_ptr<SignInPages::Impl::Page> SignInPages::Impl::makeTwoFactor(const std::string& token) {
    const S t = texts();
    std::unique_ptr<Page> page;
    auto* m = newPage<TwoFactorModel>(page, pageName(SignInPage::twoFactor), token);
    Card card = makeCard(440);
    addIcon(*card.content, "security-high-symbolic", 48);
    addLabel(*card.content, t.twoFactorScreenTitle(), "title");
    addLabel(*card.content, t.twoFactorScreenSubtitle(), "subtitle");
    auto code = makeField("", "------", Gtk::INPUT_PURPOSE_DIGITS);
    code.entry->set_name("two-factor-code");
    code.entry->set_alignment(Gtk::ALIGN_CENTER);
    code.entry->get_style_context()->add_class("code-entry");
    card.content->pack_start(*code.box, false, false);
    auto* spinner = Gtk::make_managed<Gtk::Spinner>();
    spinner->set_no_show_all(true);
    card.content->pack_start(*spinner, false, false);
    auto* verify = Gtk::make_managed<Gtk::Button>(t.twoFactorScreenVerifyCode());
    verify->set_name("two-factor-verify");
    verify->get_style_context()->add_class("suggested-action");
    card.content->pack_start(*verify, false, false);
    auto* back = linkButton(t.twoFactorScreenBackToLogin());
    back->set_image_from_icon_name("go-previous-symbolic");
    back->set_always_show_image(true);
    card.content->pack_start(*back, false, false);
    Gtk::Entry* entry = code.entry;
    // The field shows what the model keeps (digits only, at most six).
    entry->signal_changed().connect([m, entry] {
        const std::string typed = entry->get_text();
        m->edit(typed);
        // Typing "12a3" leaves "123" in the model, so the entry is rewritten to "123". That fires
        // this handler once more, now with equal texts, and it stops there; without the comparison
        // it would rewrite on every edit.
        if (entry->get_text() != m->code()) {
            entry->set_text(m->code());
            // Setting the text puts the cursor at the start; -1 moves it to the end so that typing
            // goes on after the last digit.
            entry->set_position(-1);
        }
    });
    // Emptying the entry runs the changed handler, so the model sees an empty edit too. An
    // insensitive entry takes no focus, so busy must be lowered and shown before this is called.
    m->refocus = [entry] {
        entry->set_text("");
        entry->grab_focus();
    };
    verify->signal_clicked().connect([m] { startTask(m->submit()); });
    back->signal_clicked().connect([this] { owner.pop(); });
    auto refresh = [m, code, spinner, verify]() mutable {
        code.showError(m->error());
        code.entry->set_sensitive(!m->busy());
        spinner->set_visible(m->busy());
        if (m->busy()) spinner->start();
        verify->set_visible(!m->busy());
        // A shorter code cannot be sent from the button.
        verify->set_sensitive(m->code().size() == 6);
    };
    finish(*page, card.page, refresh);
    Glib::signal_idle().connect_once([entry] { entry->grab_focus(); });
    return page;
}

// The code and its key are known only after the set-up call answers, so the page starts with a
// spinner and fills its body later. It has three states, set by refresh: loading, failed with a
// retry button, and ready.
std::unique_ptr<SignInPages::Impl::Page> SignInPages::Impl::makeEnrolment(const std::string& token) {
    const S t = texts();
    std::unique_ptr<Page> page;
    auto* m = newPage<EnrolmentModel>(page, pageName(SignInPage::enrolment), token);
    Card card = makeCard(420);
    addIcon(*card.content, "security-high-symbolic", 64);
    addLabel(*card.content, t.twoFactorEnrolTitle(), "title");
    addLabel(*card.content, t.twoFactorEnrolSubtitle(), "subtitle");
    auto* spinner = Gtk::make_managed<Gtk::Spinner>();
    card.content->pack_start(*spinner, false, false);
    auto* failed = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    auto* failedText = addLabel(*failed, "", "field-error");
    auto* retry = Gtk::make_managed<Gtk::Button>(t.twoFactorEnrolRetry());
    retry->set_halign(Gtk::ALIGN_CENTER);
    failed->pack_start(*retry, false, false);
    card.content->pack_start(*failed, false, false);
    auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
    card.content->pack_start(*body, false, false);
    auto* back = linkButton(t.twoFactorScreenBackToLogin());
    back->set_name("enrol-back");
    card.content->pack_start(*back, false, false);
    retry->signal_clicked().connect([m] { startTask(m->startSetup()); });
    back->signal_clicked().connect([this] { owner.popToFirst(); });
    // Shared because refresh exists in several copies, one in the listener and one in the idle
    // callback below. With a plain bool each copy would build its own body.
    auto built = std::make_shared<bool>(false);
    // Filled by buildBody and read by refresh, which are separate closures. The widget pointers
    // are null until the body is built, so refresh touches them only behind the built flag.
    auto fields = std::make_shared<std::pair<Field, BusyButton>>();
    auto buildBody = [this, m, body, t, fields] {
        auto* panel = Gtk::make_managed<Gtk::Box>();
        panel->get_style_context()->add_class("qr-panel");
        panel->set_halign(Gtk::ALIGN_CENTER);
        // Refresh builds the body only when the address is present, so the empty fallback is not
        // reached from there.
        auto* qr = qrCode(m->otpauthUrl().value_or(""));
        qr->set_name("enrol-qr");
        panel->pack_start(*qr, false, false);
        body->pack_start(*panel, false, false);
        addLabel(*body, t.twoFactorEnrolManualKeyLabel(), "subtitle");
        if (const auto& key = m->manualEntryKey()) {
            auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
            row->set_halign(Gtk::ALIGN_CENTER);
            auto* keyLabel = Gtk::make_managed<Gtk::Label>(*key);
            keyLabel->set_selectable(true);
            keyLabel->get_style_context()->add_class("manual-key");
            keyLabel->set_line_wrap(true);
            // A key need not contain spaces, so it wraps between any two characters instead of at
            // words.
            keyLabel->set_line_wrap_mode(Pango::WRAP_CHAR);
            keyLabel->set_max_width_chars(24);
            // A wrapped key must not show a hyphen that is not part of it: users type what they see.
            PangoAttrList* noHyphens = pango_attr_list_new();
            // The list takes over the attribute, and the label takes its own reference to the
            // list, so the unref below gives up just the reference made here.
            pango_attr_list_insert(noHyphens, pango_attr_insert_hyphens_new(FALSE));
            gtk_label_set_attributes(keyLabel->gobj(), noHyphens);
            pango_attr_list_unref(noHyphens);
            auto* copy = Gtk::make_managed<Gtk::Button>();
            copy->set_name("enrol-copy");
            copy->set_image_from_icon_name("edit-copy-symbolic");
            copy->set_tooltip_text(t.twoFactorEnrolCopyKey());
            copy->set_relief(Gtk::RELIEF_NONE);
            row->pack_start(*keyLabel, false, false);
            row->pack_start(*copy, false, false);
            body->pack_start(*row, false, false);
            // The handler keeps its own copy, so copying does not depend on what the model holds
            // later.
            const std::string text = *key;
            copy->signal_clicked().connect([this, text] {
                Gtk::Clipboard::get()->set_text(text);
                // Reads the texts at the time of the click, so the notice uses the language chosen
                // by then and not the one the page was built in.
                owner.showNotice(texts().twoFactorEnrolKeyCopied());
            });
        }
        fields->first = makeField("", t.twoFactorEnrolCodeHint(), Gtk::INPUT_PURPOSE_DIGITS);
        Gtk::Entry* entry = fields->first.entry;
        entry->set_name("enrol-code");
        entry->set_alignment(Gtk::ALIGN_CENTER);
        entry->get_style_context()->add_class("code-entry");
        body->pack_start(*fields->first.box, false, false);
        fields->second = makeButton(t.twoFactorEnrolVerify(), true);
        fields->second.button->set_name("enrol-verify");
        body->pack_start(*fields->second.button, false, false);
        entry->signal_changed().connect([m, entry] {
            m->edit(entry->get_text());
            if (entry->get_text() != m->code()) {
                entry->set_text(m->code());
                entry->set_position(-1);
            }
        });
        // No busy check is needed: refresh makes this entry insensitive while a code is being
        // verified.
        entry->signal_activate().connect([m] { startTask(m->verify()); });
        fields->second.button->signal_clicked().connect([m] { startTask(m->verify()); });
        // The page's own show_all ran while the body was still empty, so the new widgets have to
        // be shown here. The error line and the spinner stay hidden through their no_show_all
        // mark.
        body->show_all();
        Glib::signal_idle().connect_once([entry] { entry->grab_focus(); });
    };
    auto refresh = [m, spinner, failed, failedText, body, back, built, fields, buildBody]() mutable {
        spinner->set_visible(m->loading());
        if (m->loading()) spinner->start();
        failed->set_visible(!m->loading() && m->setupError().has_value());
        failedText->set_text(m->setupError().value_or(""));
        // All three conditions must hold. A failed set-up leaves the body unbuilt, and a later
        // successful retry builds it.
        const bool ready = !m->loading() && !m->setupError() && m->otpauthUrl();
        if (ready && !*built) {
            *built = true;
            buildBody();
        }
        body->set_visible(ready);
        if (*built) {
            fields->first.showError(m->codeError());
            fields->first.entry->set_sensitive(!m->verifying());
            // Carries a change by the model back to the entry: after a refused code the model's
            // code is empty while the entry still shows six digits. The comparison leaves the
            // cursor alone during ordinary typing.
            if (fields->first.entry->get_text() != m->code()) fields->first.entry->set_text(m->code());
            fields->second.setBusy(m->verifying());
        }
        // Going back would close the model, and the answer to the code being checked would be
        // dropped.
        back->set_sensitive(!m->verifying());
    };
    // No refresh yet: spinner, failure box and body are not marked no_show_all, so the show_all in
    // add would reveal all three whatever a refresh had set. The idle refresh below runs after
    // that and picks the right one.
    finish(*page, card.page, refresh, false);
    Glib::signal_idle().connect_once([refresh]() mutable { refresh(); });
    // Started after finish, so the refresh listener is already connected when the model reports
    // its progress.
    startTask(m->startSetup());
    return page;
}

std::unique_ptr<SignInPages::Impl::Page> SignInPages::Impl::makeCompleteProfile() {
    const S t = texts();
    std::unique_ptr<Page> page;
    auto* m = newPage<CompleteProfileModel>(page, "complete-profile");
    Card card = makeCard(440);
    addIcon(*card.content, "go-home-symbolic", 48);
    addLabel(*card.content, t.completeProfileTitle(), "title");
    addLabel(*card.content, t.completeProfileSubtitle(), "subtitle");
    auto name = makeField(t.profileScreenSchoolName(), t.schoolNameDialogNameHint(), Gtk::INPUT_PURPOSE_FREE_FORM);
    name.entry->set_name("complete-school-name");
    card.content->pack_start(*name.box, false, false);
    // Separate from the field's own error line: this one shows the model's general error, the
    // other shows what is wrong with the name typed.
    auto* error = addLabel(*card.content, "", "field-error");
    error->set_no_show_all(true);
    auto submit = makeButton(t.completeProfileContinue(), true);
    submit.button->set_name("complete-continue");
    card.content->pack_start(*submit.button, false, false);
    auto* skip = linkButton(t.completeProfileSkip());
    skip->set_name("complete-skip");
    card.content->pack_start(*skip, false, false);
    name.entry->signal_changed().connect([m, e = name.entry] { m->schoolName = e->get_text(); });
    name.entry->signal_activate().connect([m] {
        if (!m->submitting()) startTask(m->submit());
    });
    submit.button->signal_clicked().connect([m] { startTask(m->submit()); });
    skip->signal_clicked().connect([m] { m->skip(); });
    auto refresh = [m, name, error, submit, skip]() mutable {
        name.showError(m->fieldError());
        error->set_text(m->error().value_or(""));
        error->set_visible(m->error().has_value());
        submit.setBusy(m->submitting());
        skip->set_sensitive(!m->submitting());
    };
    finish(*page, card.page, refresh);
    Glib::signal_idle().connect_once([e = name.entry] { e->grab_focus(); });
    return page;
}

// Three children share one stack: a spinner, an error card with a retry button, and the form. The
// same bindings table serves both directions, from the entries to the model as the user types and
// from the model to the entries after a load.
std::unique_ptr<SignInPages::Impl::Page> SignInPages::Impl::makeProfile() {
    const S t = texts();
    std::unique_ptr<Page> page;
    auto* m = newPage<ProfileModel>(page, "profile", *language);
    auto* contents = Gtk::make_managed<Gtk::Stack>();
    auto* spinner = Gtk::make_managed<Gtk::Spinner>();
    spinner->start();
    spinner->set_size_request(32, 32);
    contents->add(*spinner, "loading");
    Card failed = makeCard(440);
    addIcon(*failed.content, "dialog-error-symbolic", 48);
    auto* failedText = addLabel(*failed.content, "");
    auto* retry = Gtk::make_managed<Gtk::Button>(t.retry());
    retry->set_image_from_icon_name("view-refresh-symbolic");
    retry->set_always_show_image(true);
    failed.content->pack_start(*retry, false, false);
    contents->add(*failed.page, "error");
    Card card = makeCard(500);
    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* heading = Gtk::make_managed<Gtk::Label>(t.profileScreenYourProfile());
    heading->get_style_context()->add_class("title");
    auto* close = Gtk::make_managed<Gtk::Button>();
    close->set_image_from_icon_name("window-close-symbolic");
    close->set_tooltip_text(t.close());
    close->set_relief(Gtk::RELIEF_NONE);
    close->set_name("profile-close");
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name("avatar-default-symbolic", Gtk::ICON_SIZE_DIALOG);
    header->pack_start(*icon, false, false);
    header->pack_start(*heading, false, false);
    header->pack_end(*close, false, false);
    card.content->pack_start(*header, false, false);
    auto* languageLabel = Gtk::make_managed<Gtk::Label>(t.profileScreenLanguage());
    languageLabel->set_halign(Gtk::ALIGN_START);
    card.content->pack_start(*languageLabel, false, false);
    auto* languages = Gtk::make_managed<Gtk::ComboBoxText>();
    languages->set_name("profile-language");
    for (const auto code : LocalizationService::supportedLanguages) {
        languages->append(std::string(code), languageDisplayName(code));
    }
    // Set before the changed signal is connected further down, so showing the current language
    // does not count as choosing one.
    languages->set_active_id(m->languageCode());
    card.content->pack_start(*languages, false, false);
    std::map<std::string, Field> fields;
    fields["email"] = makeField(t.email(), "", Gtk::INPUT_PURPOSE_EMAIL);
    fields["schoolName"] = makeField(t.profileScreenSchoolName(), "", Gtk::INPUT_PURPOSE_FREE_FORM);
    fields["name"] = makeField(t.name(), "", Gtk::INPUT_PURPOSE_NAME);
    fields["surname"] = makeField(t.profileScreenSurname(), "", Gtk::INPUT_PURPOSE_NAME);
    fields["phone"] = makeField(t.profileScreenPhone(), "", Gtk::INPUT_PURPOSE_PHONE);
    fields["address"] = makeField(t.profileScreenAddress(), "", Gtk::INPUT_PURPOSE_FREE_FORM);
    fields["taxId"] = makeField(t.profileScreenTaxId(), t.profileScreenTaxIdHint(), Gtk::INPUT_PURPOSE_FREE_FORM);
    // Email and school name are shown but cannot be edited. They are bound all the same, so that a
    // finished load fills them like the others.
    fields["email"].entry->set_sensitive(false);
    fields["schoolName"].entry->set_sensitive(false);
    card.content->pack_start(*fields["email"].box, false, false);
    card.content->pack_start(*fields["schoolName"].box, false, false);
    auto* editable = orRule(t.profileScreenEditable());
    card.content->pack_start(*editable, false, false);
    auto* names = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    names->set_homogeneous(true);
    names->pack_start(*fields["name"].box, true, true);
    names->pack_start(*fields["surname"].box, true, true);
    card.content->pack_start(*names, false, false);
    for (const char* key : {"phone", "address", "taxId"}) card.content->pack_start(*fields[key].box, false, false);
    auto save = makeButton(t.profileScreenSaveChanges(), true);
    save.button->set_name("profile-save");
    card.content->pack_start(*save.button, false, false);
    contents->add(*card.page, "card");
    const Bindings<ProfileModel> bindings{{"name", &ProfileModel::name},
                                          {"surname", &ProfileModel::surname},
                                          {"phone", &ProfileModel::phone},
                                          {"address", &ProfileModel::address},
                                          {"taxId", &ProfileModel::taxId},
                                          {"email", &ProfileModel::email},
                                          {"schoolName", &ProfileModel::schoolName}};
    bindFields(fields, bindings, "profile-", m);
    fields["taxId"].entry->signal_activate().connect([m] {
        if (!m->saving()) startTask(m->save());
    });
    save.button->signal_clicked().connect([m] { startTask(m->save()); });
    retry->signal_clicked().connect([m] { startTask(m->load()); });
    close->signal_clicked().connect([this] {
        // Looked up at the click, not when the page is built, because openProfile sets onClose
        // after the pages are constructed.
        if (owner.onClose) owner.onClose();
    });
    languages->signal_changed().connect([m, languages] {
        const std::string code = languages->get_active_id();
        // The id is empty when nothing is selected, and picking the current language again starts
        // no task.
        if (!code.empty() && code != m->languageCode()) startTask(m->chooseLanguage(code));
    });
    // A language picked here changes this page at once too, what was typed kept.
    const auto editableLabel = dynamic_cast<Gtk::Label*>(editable->get_children().at(1));
    // Changes captions, hints and tooltips but leaves the entries' text alone. The captured
    // handles are copies that point to the same widgets.
    auto relabel = [retry, heading, close, languageLabel, editableLabel, fields, save](const S& now) mutable {
        retry->set_label(now.retry());
        heading->set_text(now.profileScreenYourProfile());
        close->set_tooltip_text(now.close());
        languageLabel->set_text(now.profileScreenLanguage());
        editableLabel->set_text(now.profileScreenEditable());
        fields["email"].caption->set_text(now.email());
        fields["schoolName"].caption->set_text(now.profileScreenSchoolName());
        fields["name"].caption->set_text(now.name());
        fields["surname"].caption->set_text(now.profileScreenSurname());
        fields["phone"].caption->set_text(now.profileScreenPhone());
        fields["address"].caption->set_text(now.profileScreenAddress());
        fields["taxId"].caption->set_text(now.profileScreenTaxId());
        fields["taxId"].entry->set_placeholder_text(now.profileScreenTaxIdHint());
        save.caption->set_text(now.profileScreenSaveChanges());
    };
    auto shownLanguage = std::make_shared<std::string>(m->languageCode());
    auto wasLoading = std::make_shared<bool>(true);
    auto refresh = [this, m, contents, failedText, fields, save, wasLoading, bindings, relabel,
                    shownLanguage]() mutable {
        // Compares with the language last drawn, so the many refreshes that have nothing to do
        // with language skip the relabelling. The texts are fetched anew because t still holds the
        // ones from when the page was built.
        if (m->languageCode() != *shownLanguage) {
            *shownLanguage = m->languageCode();
            relabel(texts());
        }
        // Loading wins over an error, so a retry shows the spinner at once, and the form appears
        // only when neither applies.
        contents->set_visible_child(m->loading() ? "loading" : m->loadError() ? "error" : "card");
        failedText->set_text(m->loadError().value_or(""));
        // Fills the entries just on the step from loading to loaded. Later refreshes, such as
        // those around a save, leave the text and the cursor where the user has them.
        if (*wasLoading && !m->loading()) {
            for (const auto& [key, member] : bindings) fields[key].entry->set_text(m->*member);
        }
        *wasLoading = m->loading();
        fields["name"].showError(m->nameError());
        fields["surname"].showError(m->surnameError());
        save.setBusy(m->saving());
    };
    finish(*page, contents, refresh);
    // Runs after the page has been added to the stack, with the refresh listener already
    // connected.
    Glib::signal_idle().connect_once([m] { startTask(m->load()); });
    return page;
}

// Impl receives a reference to this object while it is still being constructed, which works
// because its constructor only stores it. The root chosen here becomes the first page, which pop,
// replace and popToFirst leave in place.
SignInPages::SignInPages(SignInContext context, SignInRoot root, LocalizationService* language)
    : _impl(std::make_unique<Impl>(*this, std::move(context), language)) {
    switch (root) {
        case SignInRoot::login:
            _impl->add(_impl->makeLogin());
            break;
        case SignInRoot::completeProfile:
            _impl->add(_impl->makeCompleteProfile());
            break;
        case SignInRoot::profile:
            _impl->add(_impl->makeProfile());
            break;
    }
}

// Defined here, where Impl is a complete type, since the unique_ptr needs that to delete it.
SignInPages::~SignInPages() = default;

Gtk::Widget& SignInPages::widget() {
    return _impl->overlay;
}
std::size_t SignInPages::depth() const {
    return _impl->pages.size();
}
std::string SignInPages::topName() const {
    return _impl->pages.empty() ? "" : _impl->pages.back()->name;
}
SignInPageModel* SignInPages::topModel() {
    return _impl->pages.empty() ? nullptr : _impl->pages.back()->model.get();
}
std::string SignInPages::snackText() const {
    // The label keeps its last text after the message slides away, so the reveal state decides:
    // once the time is up, this returns an empty string.
    return _impl->snack.get_reveal_child() ? std::string(_impl->snackLabel.get_text()) : std::string();
}
bool SignInPages::snackIsError() const {
    // Describes the latest message and keeps its value after that message is hidden.
    return _impl->snackError;
}

void SignInPages::push(SignInPage page, std::string token) {
    _impl->add(_impl->make(page, token));
}

void SignInPages::replace(SignInPage page, std::string token) {
    // The first page is not replaced. From login and registration, this leads to login and the new
    // page; from login alone, the new page simply goes on top. Going back then returns to login in
    // both cases.
    if (_impl->pages.size() > 1) {
        _impl->removeTop();
    }
    push(page, std::move(token));
}

void SignInPages::pop() {
    if (_impl->pages.size() > 1) {
        _impl->removeTop();
    }
}

void SignInPages::popToFirst() {
    while (_impl->pages.size() > 1) {
        _impl->removeTop();
    }
}

// Drops answers still to come but leaves pages and widgets as they are. closeFlow needs this
// because it deletes the pages only later, and a flow could resume in between.
void SignInPages::closeAll() {
    for (auto& page : _impl->pages) {
        page->model->close();
    }
}

void SignInPages::showError(const std::string& text) {
    _impl->showSnack(text, true);
}
void SignInPages::showNotice(const std::string& text) {
    _impl->showSnack(text, false);
}

// ---- The sign-in flow over a window ----

namespace {

struct FlowInstall {
    Gtk::Overlay* host = nullptr;
    SignInContext context;
    LocalizationService* language = nullptr;
    // Not null means that the flow is open; open, openProfile and isOpen all go by this.
    std::unique_ptr<SignInPages> pages;
    Connection listener;
};

// Keyed by the window's address and held for the whole run, so uninstall has to be called before a
// window is destroyed. Each record sits in its own allocation, so the raw pointers in the
// listeners stay good while the map changes.
std::map<Gtk::Window*, std::unique_ptr<FlowInstall>>& flows() {
    static std::map<Gtk::Window*, std::unique_ptr<FlowInstall>> installed;
    return installed;
}

// Also called from the auth listener itself and from the profile's close button. With no pages
// open it merely cuts the listener, so uninstall can call it in any state.
void closeFlow(FlowInstall& flow) {
    flow.listener.disconnect();
    if (flow.pages) {
        flow.pages->closeAll();
        static_cast<Gtk::Container*>(flow.host)->remove(flow.pages->widget());
        // Deferred: the flow may be closing from inside one of its own pages' flows.
        auto* pages = flow.pages.release();
        Glib::signal_idle().connect_once([pages] { delete pages; });
    }
}

}  // namespace

// Only records what the window needs; nothing is shown until open or openProfile. A null language
// is allowed and makes openProfile do nothing.
void SignInFlow::install(Gtk::Window& window, Gtk::Overlay& host, SignInContext context,
                         LocalizationService* language) {
    auto flow = std::make_unique<FlowInstall>(FlowInstall{&host, std::move(context), language, nullptr, {}});
    flows()[&window] = std::move(flow);
}

void SignInFlow::uninstall(Gtk::Window& window) {
    const auto it = flows().find(&window);
    if (it == flows().end()) {
        return;
    }
    // Must come before the erase, because the listener holds a raw pointer to the record.
    closeFlow(*it->second);
    flows().erase(it);
}

void SignInFlow::open(Gtk::Window& window) {
    const auto it = flows().find(&window);
    // Does nothing for a window without a record or with pages already open, so repeated calls do
    // not stack a second flow.
    if (it == flows().end() || it->second->pages) {
        return;
    }
    FlowInstall& flow = *it->second;
    flow.pages = std::make_unique<SignInPages>(flow.context, SignInRoot::login);
    flow.host->add_overlay(flow.pages->widget());
    flow.pages->widget().show();
    FlowInstall* raw = &flow;
    flow.listener = flow.context.auth.addListener([raw] {
        // Adopting a token changes the auth state while the page's own flow is still running, so
        // this can close the pages from within one of them.
        if (raw->context.auth.isAuthenticated()) {
            closeFlow(*raw);
        }
    });
}

void SignInFlow::openProfile(Gtk::Window& window) {
    const auto it = flows().find(&window);
    // Needs an installed window, nothing open, a language service and a signed-in user; if one is
    // lacking, the call does nothing.
    if (it == flows().end() || it->second->pages || it->second->language == nullptr ||
        !it->second->context.auth.isAuthenticated()) {
        return;
    }
    FlowInstall& flow = *it->second;
    flow.pages = std::make_unique<SignInPages>(flow.context, SignInRoot::profile, flow.language);
    FlowInstall* raw = &flow;
    flow.pages->onClose = [raw] { closeFlow(*raw); };
    flow.host->add_overlay(flow.pages->widget());
    flow.pages->widget().show();
    // Signing out from the profile ends it too.
    flow.listener = flow.context.auth.addListener([raw] {
        // The opposite test from open: the sign-in pages end when a user is signed in, the profile
        // when none is.
        if (!raw->context.auth.isAuthenticated()) {
            closeFlow(*raw);
        }
    });
}

bool SignInFlow::isOpen(Gtk::Window& window) {
    const auto it = flows().find(&window);
    return it != flows().end() && it->second->pages != nullptr;
}

SignInPages* SignInFlow::pages(Gtk::Window& window) {
    const auto it = flows().find(&window);
    // The flow owns the result, so it must not be kept past the closing. It is null both for an
    // unknown window and for one with nothing open.
    return it == flows().end() ? nullptr : it->second->pages.get();
}

}  // namespace morvalen
