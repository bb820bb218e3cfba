/*
 * Shows the sublectures of a lecture in three panels: one where a course's sublectures are
 * searched, added, edited and deleted, and two where a group switches sublectures on and off. The
 * two widget classes share a base that listens to a notifying source and replaces the content when
 * it reports a change, so handlers act on the source and leave redrawing the content to it. Each
 * registerPanel() supplies a builder, which casts the request's entity to the type the panel
 * needs, and a view, which creates the widget together with its model.
 */
#include "ui/panels/entities/sub_lecture_panels.h"

#include <gtkmm.h>

#include "environment/data_environment.h"
#include "generated/s.h"
#include "objects/course_multi_lecture.h"
#include "objects/course_sub_lecture.h"
#include "objects/group_multi_lecture.h"
#include "objects/group_sub_lecture.h"
#include "ui/panels/entities/gtk_lecture_panel_host.h"
#include "ui/panels/entities/lecture_panel_widgets.h"
#include "ui/panels/entities/sub_lecture_panels_model.h"
#include "ui/panels/panel_factory.h"
#include "ui/panels/panel_views.h"
#include "ui/theme/program_styles.h"
#include "ui/widgets/frame_refresh.h"

namespace morvalen {

namespace {

// A panel widget whose content is rebuilt, posted, whenever its source notifies.
class RebuildingLectureBox : public Gtk::Box {
public:
    // The style class is set here once, so both views get the panel look. The executor is kept as
    // a reference and must outlive the widget.
    explicit RebuildingLectureBox(Executor& executor) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), _executor(executor) {
        installProgramStyles();
        get_style_context()->add_class("mv-panel");
    }
    ~RebuildingLectureBox() override { *_alive = false; }

protected:
    // Called by each subclass constructor once its source exists. The listener asks _frames for
    // the rebuild instead of running it on the spot, so a button whose click changes the source is
    // not destroyed while its own handler is still running.
    void _follow(ChangeNotifier& source) {
        _listening = source.addListener([this] { _frames.request(); });
    }
    // Pure virtual, so this class cannot run it from its constructor; each subclass makes the
    // first call itself once its model is set.
    virtual void _rebuild() = 0;

    Executor& _executor;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    FrameRefresh _frames{*this, [this] { _rebuild(); }};
    // Declared after _frames and so destroyed before it, since the listener uses _frames.
    Connection _listening;
};

// Keeps the search field and the add button outside _body. A rebuild replaces the content of _body
// alone, so the typed text and the focus in the search field survive it.
class CourseSubLecturesView : public RebuildingLectureBox {
public:
    explicit CourseSubLecturesView(const std::shared_ptr<CourseLectureSubLecturesPanel>& panel)
        : RebuildingLectureBox(panel->environment()->executor()) {
        set_name("course-sublectures");
        _host = std::make_shared<GtkLecturePanelHost>(*this, _executor);
        _model = std::make_shared<CourseLectureSubLecturesModel>(panel->environment(), panel->multiLecture(), _host);
        const S texts = S::of();
        get_accessible()->set_name(texts.sublecturesTabSemanticsLabel(panel->multiLecture()->getName()));

        auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        header->set_margin_top(12);
        header->set_margin_bottom(12);
        header->set_margin_start(16);
        header->set_margin_end(16);
        _search.set_name("sublecture-search");
        _search.set_placeholder_text(texts.sublecturesTabSearchHint());
        _search.get_accessible()->set_name(texts.sublecturesTabSearchSemantics());
        _search.set_icon_from_icon_name("edit-find-symbolic", Gtk::ENTRY_ICON_PRIMARY);
        // Each edit hands the model the whole text, then shows or hides the clear icon to match.
        _search.signal_changed().connect([this] {
            _model->setSearchText(_search.get_text());
            _showClear();
        });
        _search.signal_icon_release().connect([this](Gtk::EntryIconPosition where, const GdkEventButton*) {
            // Clearing through set_text() emits the changed signal, so the handler above resets
            // the model's search text and removes the icon; nothing more is needed here. The
            // search icon on the primary side does not react.
            if (where == Gtk::ENTRY_ICON_SECONDARY) _search.set_text("");
        });
        header->pack_start(_search, Gtk::PACK_EXPAND_WIDGET);
        _add.set_name("sublecture-add");
        auto* addFace = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
        auto* addIcon = Gtk::make_managed<Gtk::Image>();
        addIcon->set_from_icon_name("list-add-symbolic", Gtk::ICON_SIZE_BUTTON);
        addFace->pack_start(*addIcon, Gtk::PACK_SHRINK);
        addFace->pack_start(*Gtk::make_managed<Gtk::Label>(texts.sublectureDialogAddTitle()), Gtk::PACK_SHRINK);
        _add.add(*addFace);
        _add.get_accessible()->set_name(texts.sublecturesTabAddSemantics());
        _add.get_style_context()->add_class("suggested-action");
        _add.signal_clicked().connect([this] { startTask(_model->_addSubLecture()); });
        header->pack_start(_add, Gtk::PACK_SHRINK);
        pack_start(*header, Gtk::PACK_SHRINK);
        auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
        // No horizontal scrolling: the rows have to fit the panel's width, and a vertical bar
        // appears when the list is too long.
        scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        scroller->add(_body);
        pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);
        // The first build is made directly instead of waiting for a notification. It has to follow
        // the creation of _model, which _rebuild() reads.
        _follow(*_model);
        _rebuild();
        show_all();
    }
    ~CourseSubLecturesView() override {
        // Host and model are shared pointers that others may still hold, so neither is sure to end
        // with the view. The host is therefore detached and the model disposed explicitly, while
        // the view's members still exist.
        _host->detach();
        _model->dispose();
    }
    const std::shared_ptr<CourseLectureSubLecturesModel>& model() const { return _model; }

private:
    // Offers the clear icon only while there is something to clear.
    void _showClear() {
        if (_search.get_text().empty()) {
            _search.unset_icon(Gtk::ENTRY_ICON_SECONDARY);
        } else {
            _search.set_icon_from_icon_name("edit-clear-symbolic", Gtk::ENTRY_ICON_SECONDARY);
            _search.set_icon_tooltip_text(S::of().objectGeneratorListClearSearch(), Gtk::ENTRY_ICON_SECONDARY);
        }
    }

    // Chooses one of three contents: a spinner while the model is busy, the empty state, or the
    // list card. Each branch ends with show_all(), because new GTK 3 widgets start hidden and the
    // constructor's show_all() covers only the first build.
    void _rebuild() override {
        const S texts = S::of();
        // _body is reused, so the old content has to go first; otherwise the new would be added
        // below it.
        lecture_widgets::clear(_body);
        // Set before the early returns, so the button follows the busy state in all three cases
        // and cannot start a second task meanwhile.
        _add.set_sensitive(!_model->busy());
        if (_model->busy()) {
            auto* spinner = Gtk::make_managed<Gtk::Spinner>();
            spinner->set_name("sublecture-busy");
            spinner->set_size_request(32, 32);
            spinner->start();
            spinner->set_margin_top(32);
            _body.pack_start(*spinner, Gtk::PACK_SHRINK);
            _body.show_all();
            return;
        }
        const auto shown = _model->_getFilteredSubLectures();
        // Covers both a lecture without sublectures and a search text that matches none.
        if (shown.empty()) {
            _body.pack_start(
                *lecture_widgets::emptyState("accessories-dictionary-symbolic", texts.sublecturesTabEmptyTitle(),
                                             texts.sublecturesTabEmptyDescription()),
                Gtk::PACK_SHRINK);
            _body.show_all();
            return;
        }
        auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        card->set_name("sublecture-list");
        card->get_style_context()->add_class("mv-lecture-card");
        card->set_margin_start(16);
        card->set_margin_end(16);
        bool first = true;
        for (const auto& subLecture : shown) {
            // A separator goes before each row but the first, so three rows get two.
            if (!first) card->pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);
            first = false;
            auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
            row->set_name("sublecture-row");
            row->get_style_context()->add_class("mv-lecture-row");
            auto* swatch = lecture_widgets::colourSwatch(subLecture->color(), false);
            // Insensitive, so here the swatch displays the colour without reacting to clicks.
            swatch->set_sensitive(false);
            row->pack_start(*swatch, Gtk::PACK_SHRINK);
            auto* name = Gtk::make_managed<Gtk::Label>(subLecture->getName());
            name->set_name("sublecture-name");
            name->set_xalign(0.0f);
            row->pack_start(*name, Gtk::PACK_EXPAND_WIDGET);
            auto* edit = Gtk::make_managed<Gtk::Button>();
            edit->set_name("sublecture-edit");
            edit->set_image_from_icon_name("document-edit-symbolic");
            edit->set_relief(Gtk::RELIEF_NONE);
            edit->set_tooltip_text(texts.sublecturesTabEditTooltip());
            // Captures subLecture by value, so the button still has its sublecture after the local
            // list is gone.
            edit->signal_clicked().connect([this, subLecture] { startTask(_model->_editSubLecture(subLecture)); });
            row->pack_start(*edit, Gtk::PACK_SHRINK);
            auto* remove = Gtk::make_managed<Gtk::Button>();
            remove->set_name("sublecture-delete");
            remove->set_image_from_icon_name("user-trash-symbolic");
            remove->set_relief(Gtk::RELIEF_NONE);
            remove->get_style_context()->add_class("mv-danger-button");
            remove->set_tooltip_text(texts.sublecturesTabDeleteTooltip());
            remove->signal_clicked().connect([this, subLecture] { startTask(_model->_deleteSubLecture(subLecture)); });
            row->pack_start(*remove, Gtk::PACK_SHRINK);
            card->pack_start(*row, Gtk::PACK_SHRINK);
        }
        _body.pack_start(*card, Gtk::PACK_SHRINK);
        _body.show_all();
    }

    std::shared_ptr<GtkLecturePanelHost> _host;
    std::shared_ptr<CourseLectureSubLecturesModel> _model;
    Gtk::Entry _search;
    Gtk::Button _add;
    Gtk::Box _body{Gtk::ORIENTATION_VERTICAL, 0};
};

// Serves two panels. With _single false it lists one switch per sublecture; with _single true it
// shows one switch and some details on that sublecture and its parent.
class GroupSwitchesView : public RebuildingLectureBox {
public:
    GroupSwitchesView(const std::shared_ptr<DataEnvironment>& environment,
                      std::shared_ptr<GroupSubLectureSwitches> switches, bool single)
        : RebuildingLectureBox(environment->executor()), _switches(std::move(switches)), _single(single) {
        set_name(single ? "group-sublecture-panel" : "group-sublectures");
        _body.set_margin_top(16);
        _body.set_margin_start(16);
        _body.set_margin_end(16);
        pack_start(_body, Gtk::PACK_EXPAND_WIDGET);
        _follow(*_switches);
        _rebuild();
        show_all();
    }

private:
    void _rebuild() override {
        const S texts = S::of();
        lecture_widgets::clear(_body);
        const auto rows = _switches->rows();
        // _single is checked before the empty case, so a single panel without a row stays blank
        // instead of showing the list's message.
        if (_single) {
            _buildSingle(texts, rows);
        } else if (rows.empty()) {
            _body.pack_start(*lecture_widgets::emptyState("", "", texts.groupLectureSubLecturesEmpty()),
                             Gtk::PACK_SHRINK);
        } else {
            auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
            card->get_style_context()->add_class("mv-lecture-card");
            bool first = true;
            for (const auto& row : rows) {
                if (!first) card->pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);
                first = false;
                card->pack_start(*_switchRow(row.name, row.subtitle, row), Gtk::PACK_SHRINK);
            }
            _body.pack_start(*card, Gtk::PACK_SHRINK);
        }
        _body.show_all();
    }

    Gtk::Widget* _switchRow(const std::string& title, const std::string& subtitle,
                            const GroupSubLectureSwitches::Row& row) {
        // Filled by switchLine(), which creates the switch inside its line and hands it back
        // through this pointer.
        Gtk::Switch* toggle = nullptr;
        auto* line = lecture_widgets::switchLine(title, subtitle, row.performed, toggle);
        line->set_name("sublecture-switch-" + row.name);
        toggle->set_name("performed-switch");
        auto subLecture = row.subLecture;
        // Connected after switchLine() has received row.performed, so the starting position is not
        // reported as a change by the user. When the signal comes, get_active() already gives the
        // new state.
        toggle->property_active().signal_changed().connect(
            [this, toggle, subLecture] { _switches->setPerformed(subLecture, toggle->get_active()); });
        return line;
    }

    void _buildSingle(const S& texts, const std::vector<GroupSubLectureSwitches::Row>& rows) {
        // front() must not be called on an empty vector, hence the return. Further rows would be
        // ignored, as this form is meant for one sublecture.
        if (rows.empty()) return;
        const auto& row = rows.front();
        _body.pack_start(*_switchRow(texts.groupSublecturePanelPerformOptional(),
                                     texts.groupSublecturePanelPerformOptionalSubtitle(), row),
                         Gtk::PACK_SHRINK);
        _body.pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);
        _body.pack_start(*lecture_widgets::sectionTitle(texts.groupSublecturePanelSubLectureInformation()),
                         Gtk::PACK_SHRINK);
        _body.pack_start(*_infoRow(texts.name(), row.name, "sublecture-info-name"), Gtk::PACK_SHRINK);
        _body.pack_start(*lecture_widgets::sectionTitle(texts.groupSublecturePanelParentLecture()), Gtk::PACK_SHRINK);
        _body.pack_start(*_infoRow("MultiLecture", _switches->parentName(), "sublecture-info-parent"),
                         Gtk::PACK_SHRINK);
    }

    Gtk::Widget* _infoRow(const std::string& label, const std::string& value, const std::string& name) {
        auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        auto* key = Gtk::make_managed<Gtk::Label>(label + ":");
        key->set_xalign(0.0f);
        // The common minimum width lines up the values of both information rows. The key gets its
        // colon above, so "MultiLecture" is shown as "MultiLecture:".
        key->set_size_request(140, -1);
        key->get_style_context()->add_class("mv-info-row-label");
        line->pack_start(*key, Gtk::PACK_SHRINK);
        auto* shown = Gtk::make_managed<Gtk::Label>(value);
        shown->set_name(name);
        shown->set_xalign(0.0f);
        line->pack_start(*shown, Gtk::PACK_EXPAND_WIDGET);
        return line;
    }

    std::shared_ptr<GroupSubLectureSwitches> _switches;
    bool _single;
    Gtk::Box _body{Gtk::ORIENTATION_VERTICAL, 10};
};

}  // namespace

CourseLectureSubLecturesPanel::CourseLectureSubLecturesPanel(std::shared_ptr<DataEnvironment> environment,
                                                             std::shared_ptr<CourseMultiLecture> multiLecture)
    : BasePanel(std::move(environment), "CourseLectureSubLecturesPanel",
                PanelEntity{std::move(multiLecture), nullptr}) {}

// BasePanel keeps the entity as a general object, so its type is restored here; the result is null
// if the entity is absent or of another type.
std::shared_ptr<CourseMultiLecture> CourseLectureSubLecturesPanel::multiLecture() const {
    return std::dynamic_pointer_cast<CourseMultiLecture>(entity().object);
}

void CourseLectureSubLecturesPanel::registerPanel() {
    PanelFactory::registerBuilder("CourseLectureSubLecturesPanel", [](const PanelBuildRequest& request) {
        return std::make_shared<CourseLectureSubLecturesPanel>(
            request.environment, std::dynamic_pointer_cast<CourseMultiLecture>(request.entity));
    });
    PanelViews::registerView<CourseLectureSubLecturesPanel>([](const std::shared_ptr<BasePanel>& panel) {
        PanelView view;
        // The state comes from the panel's own createState(); the sublecture model is created
        // inside the widget instead.
        view.state = panel->createState();
        view.widget =
            std::make_unique<CourseSubLecturesView>(std::static_pointer_cast<CourseLectureSubLecturesPanel>(panel));
        return view;
    });
}

GroupLectureSubLecturesPanel::GroupLectureSubLecturesPanel(std::shared_ptr<DataEnvironment> environment,
                                                           std::shared_ptr<GroupMultiLecture> multiLecture)
    : BasePanel(std::move(environment), "GroupLectureSubLecturesPanel", PanelEntity{std::move(multiLecture), nullptr}) {
}

std::shared_ptr<GroupMultiLecture> GroupLectureSubLecturesPanel::multiLecture() const {
    return std::dynamic_pointer_cast<GroupMultiLecture>(entity().object);
}

void GroupLectureSubLecturesPanel::registerPanel() {
    PanelFactory::registerBuilder("GroupLectureSubLecturesPanel", [](const PanelBuildRequest& request) {
        return std::make_shared<GroupLectureSubLecturesPanel>(
            request.environment, std::dynamic_pointer_cast<GroupMultiLecture>(request.entity));
    });
    PanelViews::registerView<GroupLectureSubLecturesPanel>([](const std::shared_ptr<BasePanel>& panel) {
        auto group = std::static_pointer_cast<GroupLectureSubLecturesPanel>(panel);
        PanelView view;
        view.state = panel->createState();
        // The last argument, false, selects the list form with a switch for each row.
        view.widget = std::make_unique<GroupSwitchesView>(
            panel->environment(),
            std::make_shared<GroupSubLectureSwitches>(panel->environment(), group->multiLecture()), false);
        return view;
    });
}

GroupSubLecturePanel::GroupSubLecturePanel(std::shared_ptr<DataEnvironment> environment,
                                           std::shared_ptr<GroupSubLecture> subLecture)
    : BasePanel(std::move(environment), "GroupSubLecturePanel", PanelEntity{std::move(subLecture), nullptr}) {}

// Null unless the entity is a GroupSubLecture.
std::shared_ptr<GroupSubLecture> GroupSubLecturePanel::subLecture() const {
    return std::dynamic_pointer_cast<GroupSubLecture>(entity().object);
}

void GroupSubLecturePanel::registerPanel() {
    PanelFactory::registerBuilder("GroupSubLecturePanel", [](const PanelBuildRequest& request) {
        return std::make_shared<GroupSubLecturePanel>(request.environment,
                                                      std::dynamic_pointer_cast<GroupSubLecture>(request.entity));
    });
    PanelViews::registerView<GroupSubLecturePanel>([](const std::shared_ptr<BasePanel>& panel) {
        auto single = std::static_pointer_cast<GroupSubLecturePanel>(panel);
        PanelView view;
        view.state = panel->createState();
        // The switches are made from the one sublecture, and true selects the single form, which
        // reads the first row.
        view.widget = std::make_unique<GroupSwitchesView>(
            panel->environment(), std::make_shared<GroupSubLectureSwitches>(panel->environment(), single->subLecture()),
            true);
        return view;
    });
}

}  // namespace morvalen
