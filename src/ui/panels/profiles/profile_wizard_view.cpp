/*
 * Builds the wizard's widgets from the model and sends the user's edits back to it. The
 * constructor shows a spinner and queues an idle callback that parses the definition and loads it
 * into the model; later changes are shown by discarding the whole content and building it again.
 * Rebuilds requested by handlers or by the model go through _rebuildLater, which defers them to
 * the main loop and merges repeated requests. Deferred callbacks hold weak pointers, because the
 * view or the current content may be gone by the time they run.
 */
#include "ui/panels/profiles/profile_wizard_view.h"

#include <gtkmm.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "environment/data_environment.h"
#include "generated/s.h"
#include "objects/profiles/profile.h"
#include "time/mv_time.h"
#include "ui/panels/profiles/profile_wizard_model.h"
#include "ui/panels/profiles/profile_wizard_parser.h"

namespace morvalen {

namespace {

// The time a field shows ("8:30", "08:30"), else 00:00.
MVTime profileWizardFieldTime(const std::string& text) {
    try {
        return MVTime::parse(text);
    } catch (const std::exception&) {
        return MVTime::fromMinutes(0);
    }
}

}  // namespace

ProfileWizardView::ProfileWizardView(std::shared_ptr<DataEnvironment> environment, std::string profileType,
                                     std::shared_ptr<Profile> profile, std::string assetsDirectory)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      _model(std::make_shared<ProfileWizardModel>(*environment, profileType, std::move(profile))) {
    set_name("profile-wizard");
    _model->start();
    const std::weak_ptr<bool> alive = _alive;
    // The model is shared through model() and can outlive the view, so the callback checks the
    // _alive token before it touches this.
    _model->setRebuild([this, alive] {
        if (alive.lock()) _rebuildLater();
    });
    _rebuild();
    // The definition is read once the progress indicator is on the screen; a wizard closed before
    // then creates nothing.
    const std::weak_ptr<ProfileWizardModel> weakModel = _model;
    Glib::signal_idle().connect([weakModel, profileType, assetsDirectory] {
        auto model = weakModel.lock();
        // Both checks are needed: the lock fails when the model is gone, and mounted() is false
        // when the view was destroyed while someone else still holds the model.
        if (model && model->mounted()) model->load(ProfileWizardParser(profileType).go(assetsDirectory));
        return false;
    });
}

ProfileWizardView::~ProfileWizardView() {
    *_alive = false;
    // Detaches the model from the view first, so that another holder of the model cannot call back
    // into a destroyed widget; dispose then keeps a still queued load from running.
    _model->setRebuild(nullptr);
    _model->dispose();
}

// Finds switches of the current content only: null while loading, and a returned pointer is dead
// after the next rebuild.
Gtk::Switch* ProfileWizardView::sectionSwitch(int id) const {
    for (const auto& [sectionId, toggle] : _switches) {
        if (sectionId == id) return toggle;
    }
    return nullptr;
}

// Covers text, integer and time inputs of sections that are switched on; boolean inputs are never
// entered in _fields. When two inputs share a label, the first one built is returned.
Gtk::Entry* ProfileWizardView::inputField(const std::string& label) const {
    for (const auto& [text, field] : _fields) {
        if (text == label) return field;
    }
    return nullptr;
}

// Rebuilding from inside a signal handler would destroy the widget that is still emitting the
// signal, so the work waits for the idle loop. Several requests before then lead to one rebuild.
void ProfileWizardView::_rebuildLater() {
    if (_rebuildPending) return;
    _rebuildPending = true;
    const std::weak_ptr<bool> alive = _alive;
    Glib::signal_idle().connect([this, alive] {
        if (!alive.lock()) return false;
        // Cleared before _rebuild so that a request made during the rebuild queues another one
        // instead of being lost.
        _rebuildPending = false;
        _rebuild();
        return false;
    });
}

void ProfileWizardView::_rebuild() {
    // The old content is taken out of the box before it is destroyed. Its managed children go with
    // it, which is why the raw pointers in _name, _switches and _fields are reset below.
    if (_content) remove(*_content);
    _content.reset();
    // Replacing the token expires the weak pointers held by resize callbacks of the previous
    // content.
    _built = std::make_shared<bool>(true);
    _name = nullptr;
    _switches.clear();
    _fields.clear();
    const S texts = S::of();
    if (_model->isLoading()) {
        auto* spinner = Gtk::make_managed<Gtk::Spinner>();
        spinner->set_size_request(32, 32);
        spinner->start();
        auto page = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        page->set_center_widget(*spinner);
        _content = std::move(page);
    } else if (_model->topSteps().empty()) {
        // An unreadable definition ends up here as well, because the parser then delivers no
        // steps.
        auto page = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        auto* label = Gtk::make_managed<Gtk::Label>(texts.profileWizardNoSections());
        label->set_name("profile-wizard-no-sections");
        label->get_style_context()->add_class("mv-muted");
        page->set_center_widget(*label);
        _content = std::move(page);
    } else {
        auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
        column->set_margin_start(16);
        column->set_margin_end(16);
        column->set_margin_bottom(16);

        auto* title = Gtk::make_managed<Gtk::Label>(_model->dialogTitle(texts));
        title->set_xalign(0);
        title->get_style_context()->add_class("mv-wizard-title");
        column->pack_start(*title, Gtk::PACK_SHRINK);

        auto* nameLabel = Gtk::make_managed<Gtk::Label>(texts.profileWizardProfileName());
        nameLabel->set_xalign(0);
        nameLabel->get_style_context()->add_class("mv-wizard-input-label");
        _name = Gtk::make_managed<Gtk::Entry>();
        _name->set_name("profile-wizard-name");
        // The text is set before the handler is connected; otherwise each rebuild would count as a
        // rename and save the profile.
        _name->set_text(_model->nameText());
        _name->signal_changed().connect([this] { _model->onNameChanged(_name->get_text()); });
        column->pack_start(*nameLabel, Gtk::PACK_SHRINK);
        column->pack_start(*_name, Gtk::PACK_SHRINK);

        for (const std::size_t top : _model->topSteps()) {
            const WizardStep& step = _model->steps()[top];
            auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
            card->get_style_context()->add_class("mv-wizard-section");
            auto* heading = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
            auto* caption = Gtk::make_managed<Gtk::Label>(ProfileWizardModel::sectionTitle(texts, step));
            caption->set_xalign(0);
            caption->set_line_wrap(true);
            caption->get_style_context()->add_class("mv-wizard-section-title");
            auto* toggle = Gtk::make_managed<Gtk::Switch>();
            toggle->set_valign(Gtk::ALIGN_CENTER);
            const bool on = _model->sectionEnabled(step.id);
            // Set before connecting, for the same reason as the name. The handler keeps the step's
            // id by value and requests no rebuild itself; that is left to the callback given to
            // setRebuild.
            toggle->set_active(on);
            toggle->property_active().signal_changed().connect(
                [this, toggle, id = step.id] { _model->setSectionEnabled(id, toggle->get_active()); });
            _switches.emplace_back(step.id, toggle);
            heading->pack_start(*caption, Gtk::PACK_EXPAND_WIDGET);
            heading->pack_end(*toggle, Gtk::PACK_SHRINK);
            card->pack_start(*heading, Gtk::PACK_SHRINK);

            const auto content = _model->contentStep(top);
            // The message appears only for a next that names no existing step. A section with a
            // next of -1 shows just its heading, and so does one that is switched off.
            if (on && step.next != -1 && !content) {
                auto* missing = Gtk::make_managed<Gtk::Label>(texts.profileWizardContentNotFound());
                missing->set_xalign(0);
                missing->get_style_context()->add_class("mv-error-icon");
                card->pack_start(*missing, Gtk::PACK_SHRINK);
            } else if (on && content) {
                const auto& inputs = _model->steps()[*content].inputs;
                for (std::size_t i = 0; i < inputs.size(); ++i) {
                    const WizardInput& input = inputs[i];
                    const std::string label = ProfileWizardModel::inputLabel(texts, input);
                    // The reference names the content step, not the top step, since that is where
                    // the inputs are stored.
                    const ProfileWizardModel::InputRef ref{*content, i};
                    if (input.type == 2) {
                        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
                        auto* text = Gtk::make_managed<Gtk::Label>(label);
                        text->set_xalign(0);
                        auto* flag = Gtk::make_managed<Gtk::Switch>();
                        // Only "true" in any letter case switches the flag on: "TRUE" does, while
                        // "1" or a missing value does not. Changes are written back in lower case.
                        std::string lowered = input.value.value_or("");
                        for (auto& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                        flag->set_active(lowered == "true");
                        flag->property_active().signal_changed().connect([this, flag, ref] {
                            _model->setInputValue(ref, flag->get_active() ? "true" : "false");
                            _rebuildLater();
                        });
                        row->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
                        row->pack_end(*flag, Gtk::PACK_SHRINK);
                        card->pack_start(*row, Gtk::PACK_SHRINK);
                        continue;
                    }
                    auto* text = Gtk::make_managed<Gtk::Label>(label);
                    text->set_xalign(0);
                    text->get_style_context()->add_class("mv-wizard-input-label");
                    auto* field = Gtk::make_managed<Gtk::Entry>();
                    field->set_text(input.value.value_or(""));
                    _fields.emplace_back(label, field);
                    if (input.type == 1) {
                        // Typing is blocked so that the text can only change through the picker,
                        // which writes HH:MM. This is also why no changed handler is connected for
                        // time inputs.
                        field->set_editable(false);
                        field->set_icon_from_icon_name("preferences-system-time-symbolic", Gtk::ENTRY_ICON_SECONDARY);
                        field->signal_icon_release().connect(
                            [this, field, ref](Gtk::EntryIconPosition, const GdkEventButton*) {
                                _openTimePicker(*field, ref.step, ref.input);
                            });
                        field->signal_button_release_event().connect(
                            [this, field, ref](GdkEventButton*) {
                                _openTimePicker(*field, ref.step, ref.input);
                                // Returning false lets the entry carry on with its own handling of
                                // the click.
                                return false;
                            },
                            false);
                    } else {
                        if (input.type == 0) {
                            // The minimum appears only in the hint, and the input purpose merely
                            // advises on-screen keyboards; the text reaches the model as typed.
                            field->set_placeholder_text(texts.profileWizardEnterNumberHint(input.min));
                            field->set_input_purpose(Gtk::INPUT_PURPOSE_DIGITS);
                        }
                        // Each edit is stored at once, but no rebuild is requested here, as that
                        // would replace the entry while the user is typing in it.
                        field->signal_changed().connect(
                            [this, field, ref] { _model->setInputValue(ref, field->get_text()); });
                    }
                    card->pack_start(*text, Gtk::PACK_SHRINK);
                    card->pack_start(*field, Gtk::PACK_SHRINK);
                }
            }
            column->pack_start(*card, Gtk::PACK_SHRINK);
        }
        auto scroller = std::make_unique<Gtk::ScrolledWindow>();
        scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        // A centred column at most 800 px wide.
        auto* centre = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
        centre->set_center_widget(*column);
        scroller->add(*centre);
        const std::weak_ptr<bool> built = _built;
        scroller->signal_size_allocate().connect([column, built](Gtk::Allocation& allocation) {
            // The 32 px are the column's two 16 px margins. An allocation of 700 gives 668, one of
            // 1200 is capped at 800, and one of 150 is raised to 200.
            const int width = std::max(200, std::min(800, allocation.get_width() - 32));
            int current = 0, unused = 0;
            column->get_size_request(current, unused);
            // Setting a size request causes another allocation, so without this test the handler
            // would keep triggering itself.
            if (current == width) return;
            // The request is changed after the running layout pass has finished. By then the
            // content may have been replaced, so column is used only while its token lives.
            Glib::signal_idle().connect_once([column, width, built] {
                if (built.lock()) column->set_size_request(width, -1);
            });
        });
        _content = std::move(scroller);
    }
    pack_start(*_content, Gtk::PACK_EXPAND_WIDGET);
    _content->show_all();
}

void ProfileWizardView::_openTimePicker(Gtk::Entry& field, std::size_t step, std::size_t input) {
    const MVTime time = profileWizardFieldTime(field.get_text());
    auto* popover = Gtk::make_managed<Gtk::Popover>(field);
    popover->set_name("profile-wizard-time-picker");
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    box->set_margin_start(8);
    box->set_margin_end(8);
    box->set_margin_top(8);
    box->set_margin_bottom(8);
    auto* hours = Gtk::make_managed<Gtk::SpinButton>(Gtk::Adjustment::create(time.getHour(), 0, 23, 1, 1, 0));
    // The remainder drops the full hours: 8:30 is day minute 510, which leaves 30.
    auto* minutes =
        Gtk::make_managed<Gtk::SpinButton>(Gtk::Adjustment::create(time.getDayMinute() % 60, 0, 59, 1, 5, 0));
    hours->set_name("profile-wizard-hours");
    minutes->set_name("profile-wizard-minutes");
    hours->set_wrap(true);
    minutes->set_wrap(true);
    auto* confirm = Gtk::make_managed<Gtk::Button>(S::of().ok());
    confirm->set_name("profile-wizard-time-ok");
    confirm->get_style_context()->add_class("suggested-action");
    const std::weak_ptr<bool> alive = _alive;
    confirm->signal_clicked().connect([this, alive, popover, hours, minutes, step, input] {
        char text[8];
        // Pads to two digits, so 8 and 5 give "08:05"; with the terminator that takes six of the
        // eight bytes.
        std::snprintf(text, sizeof text, "%02d:%02d", hours->get_value_as_int(), minutes->get_value_as_int());
        popover->popdown();
        if (!alive.lock()) return;
        _model->setInputValue({step, input}, text);
        // The entry is not updated directly, so the chosen time becomes visible only through this
        // rebuild.
        _rebuildLater();
    });
    box->pack_start(*hours, Gtk::PACK_SHRINK);
    box->pack_start(*Gtk::make_managed<Gtk::Label>(":"), Gtk::PACK_SHRINK);
    box->pack_start(*minutes, Gtk::PACK_SHRINK);
    box->pack_start(*confirm, Gtk::PACK_SHRINK);
    popover->add(*box);
    popover->show_all();
    popover->popup();
}

}  // namespace morvalen
