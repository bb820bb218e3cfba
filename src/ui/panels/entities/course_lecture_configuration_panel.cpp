/*
 * Shows one course lecture as an editable form and passes each edit to a
 * CourseLectureConfigurationModel, which holds the values and the rules. Widget handlers call the
 * model; its change notice asks _frames for a refresh, and _rebuild then reads the model again and
 * refills the lower sections. The widget and the panel state share that model, and whichever goes
 * first ends its life on screen. registerPanel connects the panel's name and type to the code that
 * builds the panel, its state and its widget.
 */
#include "ui/panels/entities/course_lecture_configuration_panel.h"

#include <gtkmm.h>

#include "environment/data_environment.h"
#include "generated/s.h"
#include "objects/course_lecture.h"
#include "ui/dialogs/colour_picker_dialog_model.h"
#include "ui/panels/entities/course_lecture_configuration_model.h"
#include "ui/panels/entities/gtk_lecture_panel_host.h"
#include "ui/panels/entities/lecture_panel_widgets.h"
#include "ui/panels/panel_factory.h"
#include "ui/panels/panel_views.h"
#include "ui/theme/program_styles.h"
#include "ui/widgets/distribution_dropdown.h"
#include "ui/widgets/frame_refresh.h"
#include "ui/widgets/session_count_picker.h"

namespace morvalen {

namespace {

// The panel on one place: the basic fields are built once (so typing keeps its place); the
// rest is rebuilt from the model after each edit, posted so no widget is replaced inside its
// own handler.
class CourseLectureConfigurationView : public Gtk::Box {
public:
    // The order matters: the model needs the host, _buildFrame reads the model's texts, and
    // _rebuild writes into the heading and boxes that _buildFrame has placed.
    explicit CourseLectureConfigurationView(const std::shared_ptr<CourseLectureConfigurationPanel>& panel)
        : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), _executor(panel->environment()->executor()) {
        installProgramStyles();
        set_name("course-lecture-configuration");
        get_style_context()->add_class("mv-panel");
        _host = std::make_shared<GtkLecturePanelHost>(*this, _executor);
        _model = std::make_shared<CourseLectureConfigurationModel>(panel->environment(), panel->lecture(), _host);
        _listening = _model->addListener([this] { _frames.request(); });
        _buildFrame();
        _rebuild();
        show_all();
    }

    // The host holds on to this widget and the model shares the host, so both may outlast the view
    // while a task is pending. The host is detached first, then the model is disposed. The panel
    // state may have disposed the model already, so a second call has to be harmless.
    ~CourseLectureConfigurationView() override {
        _host->detach();
        _model->dispose();
    }

    const std::shared_ptr<CourseLectureConfigurationModel>& model() const { return _model; }

private:
    // Builds what stays for the view's whole life, including three empty boxes for _rebuild to
    // fill. headerBar sets _subtitle, which is null until then and is later used without a check.
    void _buildFrame() {
        const S texts = S::of();
        auto* header = lecture_widgets::headerBar("preferences-system-symbolic",
                                                  texts.courseLecturePanelConfiguration(), _subtitle);
        pack_start(*header, Gtk::PACK_SHRINK);

        auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
        scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
        column->set_margin_top(16);
        column->set_margin_bottom(16);
        column->set_margin_start(16);
        column->set_margin_end(16);
        auto* centre = lecture_widgets::centredColumn(*column, 680);
        scroller->add(*centre);
        pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);

        column->pack_start(*lecture_widgets::sectionTitle(texts.courseLecturePanelBasicInformation()),
                           Gtk::PACK_SHRINK);
        column->pack_start(*lecture_widgets::fieldLabel(texts.courseLecturePanelLectureName()), Gtk::PACK_SHRINK);
        _name.set_name("lecture-name");
        // The text goes in before the signal is connected, so filling the field does not count as
        // an edit. The alias field follows the same order.
        _name.set_text(_model->nameText());
        // Error line and heading are updated at once, without waiting for a rebuild. The heading
        // reads the lecture's name after the model has handled the text, so it shows what the
        // lecture holds rather than what was typed.
        _name.signal_changed().connect([this] {
            _model->onNameChanged(_name.get_text());
            _showNameError();
            _subtitle->set_text(_model->lecture()->getName());
        });
        column->pack_start(_name, Gtk::PACK_SHRINK);
        _nameError.set_name("lecture-name-error");
        _nameError.set_xalign(0.0f);
        _nameError.get_style_context()->add_class("mv-error-text");
        // Keeps the constructor's show_all from revealing the line when there is no error;
        // _showNameError shows it explicitly.
        _nameError.set_no_show_all(true);
        column->pack_start(_nameError, Gtk::PACK_SHRINK);

        column->pack_start(*lecture_widgets::fieldLabel(texts.courseLecturePanelShortNameAlias()), Gtk::PACK_SHRINK);
        _alias.set_name("lecture-alias");
        _alias.set_placeholder_text(texts.courseLecturePanelAliasHint());
        _alias.set_text(_model->aliasText());
        _alias.signal_changed().connect([this] { _model->onAliasChanged(_alias.get_text()); });
        column->pack_start(_alias, Gtk::PACK_SHRINK);
        auto* helper = Gtk::make_managed<Gtk::Label>(texts.courseLecturePanelAliasHelper());
        helper->set_xalign(0.0f);
        helper->get_style_context()->add_class("mv-subtitle");
        column->pack_start(*helper, Gtk::PACK_SHRINK);

        // The three boxes keep their places between the separators while _rebuild swaps their
        // contents, so the sections stay in order.
        column->pack_start(_basicRest, Gtk::PACK_SHRINK);
        column->pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);
        column->pack_start(_sessions, Gtk::PACK_SHRINK);
        column->pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);
        column->pack_start(_flags, Gtk::PACK_SHRINK);
    }

    void _showNameError() {
        if (const auto& problem = _model->nameError()) {
            _nameError.set_text(*problem);
            _nameError.show();
        } else {
            _nameError.hide();
        }
    }

    // Brings the widgets in line with the model. The contents of the three boxes are made anew,
    // and the combo boxes and check boxes get their values before their signals are connected, so
    // restoring a value is not written back as an edit. The name and alias entries differ: their
    // handlers stay connected throughout.
    void _rebuild() {
        const S texts = S::of();
        const auto& lecture = _model->lecture();
        _subtitle->set_text(lecture->getName());
        // After a conversion the model shows another lecture: the fields follow it.
        if (_name.get_text() != _model->nameText()) _name.set_text(_model->nameText());
        // Setting a text fires the changed signal and disturbs the cursor, so equal texts are left
        // alone. When they differ, the handler runs with the model's own text.
        if (_alias.get_text() != _model->aliasText()) _alias.set_text(_model->aliasText());
        _showNameError();
        lecture_widgets::clear(_basicRest);
        lecture_widgets::clear(_sessions);
        lecture_widgets::clear(_flags);

        // Colour and seminar.
        auto* colourRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
        auto* colourLabel = lecture_widgets::fieldLabel(texts.courseLecturePanelColor());
        // A minimum width of 120 shared with the seminar and role labels lines up the controls
        // beside them; -1 leaves the height to GTK.
        colourLabel->set_size_request(120, -1);
        colourRow->pack_start(*colourLabel, Gtk::PACK_SHRINK);
        auto* swatch = lecture_widgets::colourSwatch(lecture->color(), true);
        swatch->set_name("lecture-colour-swatch");
        swatch->signal_clicked().connect([this] { startTask(_model->_showColorPicker()); });
        colourRow->pack_start(*swatch, Gtk::PACK_SHRINK);
        _basicRest.pack_start(*colourRow, Gtk::PACK_SHRINK);

        auto* seminarRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
        auto* seminarLabel = lecture_widgets::fieldLabel(texts.professorDialogSeminarLabel());
        seminarLabel->set_size_request(120, -1);
        seminarRow->pack_start(*seminarLabel, Gtk::PACK_SHRINK);
        auto* seminar = Gtk::make_managed<Gtk::ComboBoxText>();
        seminar->set_name("lecture-seminar");
        // One list fills the combo and is copied into the handler, so a row number still points at
        // the entry whose label stood there even if the model's list has changed since.
        const auto entries = _model->seminarEntries();
        for (const auto& entry : entries) seminar->append(entry.label);
        seminar->set_active(_model->selectedSeminar());
        seminar->signal_changed().connect([this, seminar, entries] {
            const int index = seminar->get_active_row_number();
            // GTK reports -1 when no row is active. With three entries, rows 0 to 2 pass and -1 is
            // dropped.
            if (index >= 0 && index < static_cast<int>(entries.size())) {
                _model->onSeminarChosen(entries[static_cast<std::size_t>(index)].value);
            }
        });
        seminarRow->pack_start(*seminar, Gtk::PACK_SHRINK);
        _basicRest.pack_start(*seminarRow, Gtk::PACK_SHRINK);

        // Sessions.
        _sessions.pack_start(*lecture_widgets::sectionTitle(texts.courseLecturePanelSessionConfiguration()),
                             Gtk::PACK_SHRINK);
        // Picker and dropdown do not talk to each other: both take the count from the model when
        // built, so a new count reaches the dropdown through a rebuild.
        auto* picker =
            Gtk::make_managed<SessionCountPicker>(_model->sessionsPerWeek(), _model->maxSessions(),
                                                  [this](int count) { _model->onSessionsPerWeekChanged(count); });
        _sessions.pack_start(*picker, Gtk::PACK_SHRINK);
        auto* distribution = Gtk::make_managed<DistributionDropdown>(
            _model->sessionsPerWeek(), _model->selectedDistribution(),
            [this](const std::string& text) { _model->onDistributionChanged(text); });
        _sessions.pack_start(*distribution, Gtk::PACK_SHRINK);
        if (const auto& refused = _model->sessionError()) {
            auto* error = Gtk::make_managed<Gtk::Label>(*refused);
            error->set_name("lecture-session-error");
            error->set_xalign(0.0f);
            error->set_line_wrap(true);
            error->get_style_context()->add_class("mv-error-text");
            _sessions.pack_start(*error, Gtk::PACK_SHRINK);
        }
        auto* info = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        info->get_style_context()->add_class("mv-info-box");
        auto* icon = Gtk::make_managed<Gtk::Image>();
        icon->set_from_icon_name("dialog-information-symbolic", Gtk::ICON_SIZE_BUTTON);
        info->pack_start(*icon, Gtk::PACK_SHRINK);
        auto* hours = Gtk::make_managed<Gtk::Label>();
        hours->set_name("lecture-hours-per-week");
        // set_markup parses its text, so an ampersand or angle bracket in a translation must be
        // escaped; just the italics are meant as markup.
        hours->set_markup(
            "<i>" + Glib::Markup::escape_text(texts.courseLecturePanelHoursPerWeek(_model->storedSessionsPerWeek())) +
            "</i>");
        info->pack_start(*hours, Gtk::PACK_SHRINK);
        auto* computed = Gtk::make_managed<Gtk::Label>(texts.courseLecturePanelComputedAutomatically());
        computed->get_style_context()->add_class("mv-subtitle");
        info->pack_start(*computed, Gtk::PACK_SHRINK);
        _sessions.pack_start(*info, Gtk::PACK_SHRINK);

        // Flags.
        _flags.pack_start(*lecture_widgets::sectionTitle(texts.fixSessionsPanelProperties()), Gtk::PACK_SHRINK);
        auto* optional = lecture_widgets::checkLine(texts.courseLectureDialogOptional(),
                                                    texts.courseLecturePanelOptionalSubtitle(), _model->optional());
        optional->set_name("lecture-optional");
        optional->set_sensitive(_model->optionalEnabled());
        optional->signal_toggled().connect([this, optional] { _model->onOptionalChanged(optional->get_active()); });
        _flags.pack_start(*optional, Gtk::PACK_SHRINK);
        auto* multi = lecture_widgets::checkLine("MultiLecture", texts.courseLecturePanelMultiLectureSubtitle(),
                                                 _model->isMultiLecture());
        multi->set_name("lecture-multi");
        multi->set_sensitive(_model->multiLectureEnabled());
        // Runs as a task, since the model may replace the lecture with a converted one. The box is
        // read before the task starts, so the task does not depend on a widget that a rebuild may
        // remove.
        multi->signal_toggled().connect(
            [this, multi] { startTask(_model->_handleMultiLectureToggle(multi->get_active())); });
        _flags.pack_start(*multi, Gtk::PACK_SHRINK);
        if (_model->showsDiverRole()) {
            auto* roleRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
            auto* roleLabel = lecture_widgets::fieldLabel(texts.diverRoleLabel());
            roleLabel->set_size_request(120, -1);
            roleRow->pack_start(*roleLabel, Gtk::PACK_SHRINK);
            auto* role = Gtk::make_managed<Gtk::ComboBoxText>();
            role->set_name("lecture-diver-role");
            const auto roles = _model->diverRoleEntries();
            const std::string current = _model->_diverRoleSel();
            // Rows carry the role's value as their id, so the handler needs no index. With values
            // a, b, c and b as the current role, index 1 becomes active; without a match the combo
            // shows no selection.
            for (std::size_t index = 0; index < roles.size(); ++index) {
                role->append(roles[index].value, roles[index].label);
                if (roles[index].value == current) role->set_active(static_cast<int>(index));
            }
            // The id is passed by value, so the task keeps its own copy if the combo is rebuilt
            // while it waits.
            role->signal_changed().connect(
                [this, role] { startTask(_model->_onDiverRoleChanged(role->get_active_id())); });
            roleRow->pack_start(*role, Gtk::PACK_SHRINK);
            _flags.pack_start(*roleRow, Gtk::PACK_SHRINK);
        }
        // New GTK widgets start hidden, so the refilled boxes must be shown after each rebuild;
        // the constructor's show_all covers just the first.
        _basicRest.show_all();
        _sessions.show_all();
        _flags.show_all();
    }

    Executor& _executor;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    std::shared_ptr<GtkLecturePanelHost> _host;
    std::shared_ptr<CourseLectureConfigurationModel> _model;
    // Its callback uses _model, which is still empty while the members are initialised, so no
    // refresh may run before the constructor body has set it.
    FrameRefresh _frames{*this, [this] { _rebuild(); }};
    // Declared after _frames and so destroyed before it, as its callback uses _frames.
    Connection _listening;
    Gtk::Label* _subtitle = nullptr;
    Gtk::Entry _name;
    Gtk::Label _nameError;
    Gtk::Entry _alias;
    Gtk::Box _basicRest{Gtk::ORIENTATION_VERTICAL, 10};
    Gtk::Box _sessions{Gtk::ORIENTATION_VERTICAL, 10};
    Gtk::Box _flags{Gtk::ORIENTATION_VERTICAL, 10};
};

}  // namespace

CourseLectureConfigurationPanel::CourseLectureConfigurationPanel(std::shared_ptr<DataEnvironment> environment,
                                                                 std::shared_ptr<CourseLecture> lecture)
    : BasePanel(std::move(environment), "CourseLectureConfigurationPanel", PanelEntity{std::move(lecture), nullptr}) {}

// Null when the entity is empty or is not a course lecture, since the cast checks the type at run
// time.
std::shared_ptr<CourseLecture> CourseLectureConfigurationPanel::lecture() const {
    return std::dynamic_pointer_cast<CourseLecture>(entity().object);
}

// The name given to the factory must equal the one the constructor passes to BasePanel. A
// request's entity has a general type, so the builder casts it to a lecture.
void CourseLectureConfigurationPanel::registerPanel() {
    PanelFactory::registerBuilder("CourseLectureConfigurationPanel", [](const PanelBuildRequest& request) {
        return std::make_shared<CourseLectureConfigurationPanel>(
            request.environment, std::dynamic_pointer_cast<CourseLecture>(request.entity));
    });
    PanelViews::registerView<CourseLectureConfigurationPanel>([](const std::shared_ptr<BasePanel>& panel) {
        auto configuration = std::static_pointer_cast<CourseLectureConfigurationPanel>(panel);
        // Made before the state, which takes its model from the widget. The widget is moved into
        // the view last, because after the move this pointer is empty and model() could not be
        // called through it.
        auto widget = std::make_unique<CourseLectureConfigurationView>(configuration);
        PanelView view;
        view.state = std::make_unique<CourseLectureConfigurationPanelState>(panel, widget->model());
        view.widget = std::move(widget);
        return view;
    });
}

CourseLectureConfigurationPanelState::CourseLectureConfigurationPanelState(
    std::shared_ptr<BasePanel> panel, std::shared_ptr<CourseLectureConfigurationModel> model)
    : BasePanelState(std::move(panel)), _model(std::move(model)) {}

// Ends the model before the base state closes, so a late dialog answer finds it unmounted. The
// widget may still exist then; its destructor disposes the model again.
void CourseLectureConfigurationPanelState::dispose() {
    _model->dispose();
    BasePanelState::dispose();
}

}  // namespace morvalen
