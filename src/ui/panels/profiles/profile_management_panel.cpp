/*
 * Connects the profile management panel to the panel registry and draws it with GTK. A registered
 * builder makes the panel, and a registered view function pairs it with a state whose model the
 * view shares. The view shows either the list or the wizard, whichever the model asks for. A click
 * changes the model first and then queues a rebuild, which discards the whole page and builds it
 * again from the model.
 */
#include "ui/panels/profiles/profile_management_panel.h"

#include <gtkmm.h>

#include <utility>

#include "environment/data_environment.h"
#include "generated/s.h"
#include "objects/profiles/profile.h"
#include "ui/panels/accessibility_helpers.h"
#include "ui/panels/panel_factory.h"
#include "ui/panels/panel_views.h"
#include "ui/panels/profiles/profile_management_model.h"
#include "ui/panels/profiles/profile_management_view.h"
#include "ui/panels/profiles/profile_wizard_view.h"
#include "ui/theme/program_style_sheets.h"
#include "ui/theme/program_styles.h"

namespace morvalen {

namespace {

// The names after @ are named colours that this sheet uses without defining, so they have to come
// from another style sheet. The mv-wizard classes are styled here too, although the list and the
// back row do not set them.
constexpr const char* profilePanelCss = R"css(
.mv-profile-card { background-color: @mv_surface; border: 1px solid @mv_border; border-radius: 8px; padding: 12px; }
.mv-profile-card-name { font-weight: 600; font-size: 15px; }
.mv-profile-card-summary { font-size: 13px; color: alpha(@mv_text_primary, 0.7); }
.mv-profile-badge { color: @mv_accent; }
.mv-profile-top-row { padding: 12px 16px; }
.mv-wizard-title { font-size: 18px; font-weight: 600; }
.mv-wizard-section { background-color: @mv_surface; border: 1px solid @mv_border; border-radius: 8px; padding: 12px; }
.mv-wizard-section-title { font-weight: 600; }
.mv-wizard-input-label { font-size: 13px; }
)css";

// The button shows an icon and no text, so the tooltip also goes to the accessibility helper as
// its wording. It is a managed widget: the container it is packed into owns it.
Gtk::Button* profileIconButton(const char* icon, const std::string& tooltip) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_image_from_icon_name(icon, Gtk::ICON_SIZE_BUTTON);
    button->set_relief(Gtk::RELIEF_NONE);
    button->set_tooltip_text(tooltip);
    button->set_valign(Gtk::ALIGN_CENTER);
    withActionButtonSemantics(*button, tooltip, tooltip);
    return button;
}

}  // namespace

const char* style_sheets::profiles() {
    return profilePanelCss;
}

// ---- Panel and state ----

ProfileManagementPanel::ProfileManagementPanel(std::shared_ptr<DataEnvironment> environment, std::string profileType,
                                               std::string assetsDirectory)
    : BasePanel(std::move(environment), "ProfileManagementPanel"),
      _profileType(std::move(profileType)),
      _assetsDirectory(std::move(assetsDirectory)) {}

// shared_from_this() needs the panel to be owned by a shared_ptr already, as it is when the
// registered builder makes it.
std::unique_ptr<BasePanelState> ProfileManagementPanel::createState() {
    return std::make_unique<ProfileManagementPanelState>(
        std::static_pointer_cast<ProfileManagementPanel>(shared_from_this()));
}

void ProfileManagementPanel::registerPanel(const std::string& assetsDirectory) {
    // The directory is captured by value because the builder is called long after registerPanel()
    // has returned. The request's mode serves as the profile type, so one registration covers both
    // kinds.
    PanelFactory::registerBuilder("ProfileManagementPanel", [assetsDirectory](const PanelBuildRequest& request) {
        return std::make_shared<ProfileManagementPanel>(request.environment, request.mode, assetsDirectory);
    });
    // The cast in here needs no check as long as the function is called only for the panel type it
    // is registered under.
    PanelViews::registerView<ProfileManagementPanel>([](const std::shared_ptr<BasePanel>& panel) {
        auto profiles = std::static_pointer_cast<ProfileManagementPanel>(panel);
        auto state = std::make_unique<ProfileManagementPanelState>(profiles);
        PanelView view;
        // The widget has to be made before the state is moved into the view, because
        // state->model() is read here. Widget and state share one model, so what a click changes
        // is also what the state reports.
        view.widget =
            std::make_unique<ProfileManagementView>(state->model(), panel->environment(), profiles->assetsDirectory());
        view.state = std::move(state);
        return view;
    });
}

// The panel is copied into the base, not moved, because the model's initializer still reads it.
// The model keeps only a reference to the environment, which therefore has to outlive it.
ProfileManagementPanelState::ProfileManagementPanelState(std::shared_ptr<ProfileManagementPanel> panel)
    : BasePanelState(panel),
      _model(std::make_shared<ProfileManagementModel>(*panel->environment(), panel->profileType())) {}

ProfileManagementPanelState::~ProfileManagementPanelState() = default;

// Compares what two panels show, not which objects they are: a newly built panel with the same
// type, environment and assets directory can take over the view. If one of the three differs, or
// the other panel is of another class, a new view is needed.
bool ProfileManagementPanelState::canFollow(const BasePanel& panel) const {
    const auto* next = dynamic_cast<const ProfileManagementPanel*>(&panel);
    const auto* shown = dynamic_cast<const ProfileManagementPanel*>(this->panel().get());
    return next != nullptr && shown != nullptr && next->profileType() == shown->profileType() &&
           next->environment() == shown->environment() && next->assetsDirectory() == shown->assetsDirectory();
}

// ---- View ----

ProfileManagementView::ProfileManagementView(std::shared_ptr<ProfileManagementModel> model,
                                             std::shared_ptr<DataEnvironment> environment, std::string assetsDirectory)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      _model(std::move(model)),
      _environment(std::move(environment)),
      _assetsDirectory(std::move(assetsDirectory)) {
    installProgramStyles();
    set_name("profile-management-panel");
    get_style_context()->add_class("mv-panel");
    // The first build can run directly, since no button handler is active yet.
    _rebuild();
}

ProfileManagementView::~ProfileManagementView() {
    *_alive = false;
}

void ProfileManagementView::_rebuildLater() {
    // Buttons that start a rebuild are destroyed by it: it runs once their handler is done.
    const std::weak_ptr<bool> alive = _alive;
    Glib::signal_idle().connect([this, alive] {
        // The weak pointer expires together with the view's _alive member, so a rebuild still
        // queued when the view is destroyed does nothing instead of using a dead object.
        if (alive.lock()) _rebuild();
        // Returning false removes the idle handler, so one click leads to one rebuild.
        return false;
    });
}

// Takes the old page out before destroying it, then clears the plain pointers, since they pointed
// at widgets inside that page. Afterwards newButton() is null while the wizard is shown, and
// backButton() and wizard() are null while the list is shown.
void ProfileManagementView::_rebuild() {
    if (_content) remove(*_content);
    _content.reset();
    _new = _back = nullptr;
    _wizard = nullptr;
    _summaries.clear();
    _edits.clear();
    _content = _model->showWizard() ? _buildWizard() : _buildList();
    pack_start(*_content, Gtk::PACK_EXPAND_WIDGET);
    _content->show_all();
}

// Names and summaries are read once, while the page is built, so a later change to a profile
// appears only after the next rebuild. The returned box owns the managed widgets packed into it.
std::unique_ptr<Gtk::Widget> ProfileManagementView::_buildList() {
    const S texts = S::of();
    auto page = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    auto* top = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    top->get_style_context()->add_class("mv-profile-top-row");
    _new = Gtk::make_managed<Gtk::Button>(texts.profileMgmtPanelNewProfile(_model->typeName(texts)));
    _new->set_name("profile-new");
    _new->set_image_from_icon_name("list-add-symbolic", Gtk::ICON_SIZE_BUTTON);
    _new->set_always_show_image(true);
    _new->get_style_context()->add_class("suggested-action");
    // Capturing this is enough, because the button belongs to the view's page and does not outlive
    // the view.
    _new->signal_clicked().connect([this] {
        _model->openNew();
        _rebuildLater();
    });
    top->pack_end(*_new, Gtk::PACK_SHRINK);
    page->pack_start(*top, Gtk::PACK_SHRINK);

    auto* cards = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    cards->set_name("profile-cards");
    cards->set_margin_start(16);
    cards->set_margin_end(16);
    cards->set_margin_bottom(16);
    for (const auto& profile : _model->profiles()) {
        auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
        card->get_style_context()->add_class("mv-profile-card");
        auto* badge = Gtk::make_managed<Gtk::Image>();
        badge->set_from_icon_name(_model->lectureMode() ? "x-office-document-symbolic" : "avatar-default-symbolic",
                                  Gtk::ICON_SIZE_DND);
        badge->get_style_context()->add_class("mv-profile-badge");
        badge->set_valign(Gtk::ALIGN_START);
        // The badge is decoration that repeats the kind of profile, so assistive technology can
        // pass over it.
        excludeFromSemantics(*badge);
        card->pack_start(*badge, Gtk::PACK_SHRINK);

        auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
        auto* name = Gtk::make_managed<Gtk::Label>(profile->getName());
        name->set_xalign(0);
        name->set_ellipsize(Pango::ELLIPSIZE_END);
        name->get_style_context()->add_class("mv-profile-card-name");
        const std::string summary = ProfileManagementModel::summary(texts, *profile);
        // Keeps the full text, even where the label below cuts it off after three lines.
        _summaries.push_back(summary);
        auto* line = Gtk::make_managed<Gtk::Label>(summary);
        line->set_xalign(0);
        line->set_line_wrap(true);
        line->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
        // The limit of three lines takes effect only together with wrapping and ellipsizing, so
        // the settings around it belong together.
        line->set_lines(3);
        line->set_ellipsize(Pango::ELLIPSIZE_END);
        line->set_max_width_chars(80);
        line->get_style_context()->add_class("mv-profile-card-summary");
        column->pack_start(*name, Gtk::PACK_SHRINK);
        column->pack_start(*line, Gtk::PACK_SHRINK);
        card->pack_start(*column, Gtk::PACK_EXPAND_WIDGET);

        auto* edit = profileIconButton("document-edit-symbolic", texts.edit());
        auto* duplicate = profileIconButton("edit-copy-symbolic", texts.profileMgmtPanelDuplicate());
        auto* removeButton = profileIconButton("user-trash-symbolic", texts.delete_());
        // The handler holds its own shared pointer, so the profile stays alive until the click
        // even if the school has dropped it in the meantime.
        edit->signal_clicked().connect([this, profile] {
            _model->openEdit(profile);
            _rebuildLater();
        });
        // The list is rebuilt only after a successful copy; after a failure the present cards are
        // still right.
        duplicate->signal_clicked().connect([this, profile] {
            if (_model->duplicateProfile(profile)) _rebuildLater();
        });
        // Deletion needs no more than the id, so this handler does not keep the profile alive.
        removeButton->signal_clicked().connect([this, id = profile->id] {
            if (_model->deleteProfile(id)) _rebuildLater();
        });
        _edits.push_back(edit);
        card->pack_start(*edit, Gtk::PACK_SHRINK);
        card->pack_start(*duplicate, Gtk::PACK_SHRINK);
        card->pack_start(*removeButton, Gtk::PACK_SHRINK);
        cards->pack_start(*card, Gtk::PACK_SHRINK);
    }
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    // With no horizontal scrolling the cards have to fit the width of the panel, which makes long
    // names end in an ellipsis and long summaries wrap.
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->add(*cards);
    page->pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);
    return page;
}

std::unique_ptr<Gtk::Widget> ProfileManagementView::_buildWizard() {
    const S texts = S::of();
    auto page = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    header->get_style_context()->add_class("mv-profile-top-row");
    _back = Gtk::make_managed<Gtk::Button>();
    _back->set_name("profile-back");
    _back->set_relief(Gtk::RELIEF_NONE);
    // With a profile to edit, the button's caption names the edit; for a new profile it offers the
    // way back to the list. A click does the same in both cases.
    const std::string caption = _model->editingProfile() ? texts.profileMgmtPanelEditProfile(_model->typeName(texts))
                                                         : texts.profileMgmtPanelBackToList();
    withActionButtonSemantics(*_back, caption, caption);
    // There is no saving step on the way back, because ProfileWizardModel writes changes to the
    // profile as they are made.
    _back->signal_clicked().connect([this] {
        _model->backToList();
        _rebuildLater();
    });
    // The arrow and the caption are one button: a click on the words goes back as well.
    auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* arrow = Gtk::make_managed<Gtk::Image>();
    arrow->set_from_icon_name("go-previous-symbolic", Gtk::ICON_SIZE_BUTTON);
    auto* label = Gtk::make_managed<Gtk::Label>(caption);
    label->set_name("profile-back-caption");
    label->get_style_context()->add_class("mv-title-medium");
    content->pack_start(*arrow, Gtk::PACK_SHRINK);
    content->pack_start(*label, Gtk::PACK_SHRINK);
    // A GTK button holds a single child, hence the box around the arrow and the caption.
    _back->add(*content);
    header->pack_start(*_back, Gtk::PACK_SHRINK);
    page->pack_start(*header, Gtk::PACK_SHRINK);
    // editingProfile() is null for a new profile, and a ProfileWizardModel given null adds a
    // profile to the school when it loads. Rebuilding this page in that state is therefore not a
    // mere redraw.
    _wizard = Gtk::make_managed<ProfileWizardView>(_environment, _model->profileType(), _model->editingProfile(),
                                                   _assetsDirectory);
    page->pack_start(*_wizard, Gtk::PACK_EXPAND_WIDGET);
    return page;
}

}  // namespace morvalen
