/*
 * Draws the four stand-by panels as GTK pages and registers them with the panel system. Each page
 * function reads its model and builds a fresh widget tree instead of updating an existing one. A
 * click or a toggle only calls the model, which asks for a rebuild, and the page function then
 * runs again on the new state. registerStandByView ties panel, model and page together, so that a
 * panel's state and its widget share one model. Each panel's registerPanel() has to run before the
 * factory can build that panel by name and before its view can be drawn.
 */
#include "ui/panels/entities/stand_by_panels.h"

#include <gtkmm.h>

#include <string>
#include <utility>

#include "generated/s.h"
#include "ui/panels/entities/stand_by_panels_model.h"
#include "ui/panels/flow_model_view.h"
#include "ui/panels/flow_panel_state.h"
#include "ui/panels/panel_chrome.h"
#include "ui/panels/panel_factory.h"
#include "ui/panels/panel_views.h"
#include "ui/panels/summary_panel_widgets.h"
#include "ui/theme/program_styles.h"

namespace morvalen {
namespace {

namespace sw = summary_widgets;

Gtk::Box* standByPage(const std::string& name) {
    installProgramStyles();
    auto* page = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    page->set_name(name);
    page->get_style_context()->add_class("mv-summary-panel");
    return page;
}

// Derives the names of the two labels from the page's name: "standby-professor" gives
// "standby-professor-title" and "standby-professor-subtitle". The header is returned so that the
// caller can add its own subtitle, button or refresh control.
PanelHeaderBar* standByHeader(Gtk::Box& page, const std::string& title, const std::string& name) {
    auto* header = Gtk::make_managed<PanelHeaderBar>(title);
    header->title().set_name(name + "-title");
    header->subtitle().set_name(name + "-subtitle");
    page.pack_start(*header, Gtk::PACK_SHRINK);
    return header;
}

// Adds the scrolled column for the cards and returns the inner box, not the scroller. The caller
// must pack the header first, because children stand in packing order. Only this box is inside the
// scroller, so the header stays in place while the cards move.
Gtk::Box* standByList(Gtk::Box& page) {
    auto* list = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    list->set_margin_top(16);
    list->set_margin_bottom(16);
    list->set_margin_start(16);
    list->set_margin_end(16);
    page.pack_start(*sw::scroller(*list), Gtk::PACK_EXPAND_WIDGET);
    return list;
}

// The person icon (in the primary colour, or in the text colour on a marked card), the title and
// the muted subtitle of a teacher's card.
Gtk::Box* standByTeacherRow(const StandByTeacherCard& teacher, bool bold, bool primaryIcon, const std::string& name) {
    // The icon keeps its natural size and the texts take the spare width, so a widget that the
    // caller later adds with pack_end, such as the check mark of an assigned teacher, lands at the
    // far edge.
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name("avatar-default-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR);
    if (primaryIcon) icon->get_style_context()->add_class("mv-summary-primary");
    row->pack_start(*icon, Gtk::PACK_SHRINK);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    texts->set_valign(Gtk::ALIGN_CENTER);
    auto* title = sw::text(teacher.title, bold);
    title->set_name(name);
    texts->pack_start(*title, Gtk::PACK_SHRINK);
    // Without a subtitle no label is made at all, so the title alone is centred beside the icon.
    if (!teacher.subtitle.empty()) {
        auto* subtitle = sw::text(teacher.subtitle, false, true);
        subtitle->get_style_context()->add_class("mv-summary-small");
        texts->pack_start(*subtitle, Gtk::PACK_SHRINK);
    }
    row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    return row;
}

Gtk::Widget* standByCandidatesView(const std::shared_ptr<StandByCandidatesModel>& model) {
    const S texts = S::of();
    auto* page = standByPage("standby-candidates");
    auto* header = standByHeader(*page, texts.specializedPanelsStandbyCandidates(), "standby-candidates");
    header->setSubtitle(model->selectedText(texts));
    const auto candidates = model->candidates(texts);
    if (candidates.empty()) {
        page->pack_start(*sw::emptyState("system-users-symbolic", texts.specializedPanelsNoCandidatesAvailable(),
                                         "standby-no-candidates"),
                         Gtk::PACK_EXPAND_WIDGET);
        return page;
    }
    auto* list = standByList(*page);
    for (const auto& candidate : candidates) {
        auto* card = sw::card();
        auto* check = Gtk::make_managed<Gtk::CheckButton>();
        check->set_name("standby-candidate:" + candidate.key);
        // The stored selection must be applied before the toggled handler is connected.
        // set_active() emits the signal when it changes the state, so in the other order each
        // selected card would call setSelected() during the build and request another rebuild.
        check->set_active(model->isSelected(candidate.key));
        check->set_margin_start(12);
        check->set_margin_end(12);
        check->set_margin_top(8);
        check->set_margin_bottom(8);
        auto* row = standByTeacherRow(candidate, true, true, "standby-candidate-name:" + candidate.key);
        row->set_margin_start(4);
        check->add(*row);
        // A copy, because candidate refers into a local vector that is gone when the handler runs.
        const std::string key = candidate.key;
        // Passes the box's new state instead of flipping the stored one, so a repeated call leaves
        // the selection as it is. The raw pointer to check is valid here, since the signal belongs
        // to that same button.
        check->signal_toggled().connect([model, check, key] { model->setSelected(key, check->get_active()); });
        card->pack_start(*check, Gtk::PACK_SHRINK);
        list->pack_start(*card, Gtk::PACK_SHRINK);
    }
    return page;
}

// Makes both forms of the add control. With a label it is a normal button with icon and text; with
// an empty label it is a flat icon button explained by its tooltip.
Gtk::Button* standByAddButton(const std::string& label, const std::string& tooltip, const std::string& name) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    if (!label.empty()) {
        button->set_label(label);
        // GTK 3 may hide the image of a button that also has a label, so the icon is asked for
        // explicitly.
        button->set_always_show_image(true);
    } else {
        button->set_relief(Gtk::RELIEF_NONE);
    }
    button->set_image_from_icon_name("list-add-symbolic", Gtk::ICON_SIZE_BUTTON);
    if (!tooltip.empty()) button->set_tooltip_text(tooltip);
    button->set_name(name);
    button->set_valign(Gtk::ALIGN_CENTER);
    button->set_halign(Gtk::ALIGN_CENTER);
    // Adding asks for a day and a time that a stand-by duty cannot hold yet.
    button->set_sensitive(StandByTimeSlotsModel::canAddTimeSlot);
    return button;
}

// The add control stands in the header in either case, and a second time, with its text, below the
// message when there are no records. The two have different widget names so that they can be told
// apart.
Gtk::Widget* standByTimeSlotsView(const std::shared_ptr<StandByTimeSlotsModel>& model) {
    const S texts = S::of();
    auto* page = standByPage("standby-time-slots");
    auto* header = standByHeader(*page, texts.specializedPanelsStandbyTimeSlots(), "standby-time-slots");
    header->setSubtitle(model->subtitle(texts));
    header->pack_end(*standByAddButton("", texts.specializedPanelsAddTimeSlot(), "standby-add-time-slot"),
                     Gtk::PACK_SHRINK);
    const auto& records = model->records();
    if (records.empty()) {
        auto* empty = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
        empty->set_valign(Gtk::ALIGN_CENTER);
        empty->pack_start(*sw::emptyState("document-open-recent-symbolic", texts.specializedPanelsNoTimeSlotsAssigned(),
                                          "standby-no-time-slots"),
                          Gtk::PACK_SHRINK);
        empty->pack_start(*standByAddButton(texts.specializedPanelsAddTimeSlot(), "", "standby-add-time-slot-empty"),
                          Gtk::PACK_SHRINK);
        page->pack_start(*empty, Gtk::PACK_EXPAND_WIDGET);
        return page;
    }
    auto* list = standByList(*page);
    // Counted by index because a record has no key of its own: the position gives the title, the
    // button's name and the argument for removal. Index 0 gets the button
    // "standby-remove-time-slot:1".
    for (std::size_t index = 0; index < records.size(); ++index) {
        auto* card = sw::card();
        auto* row = sw::iconRow("document-open-recent-symbolic");
        auto* textColumn = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
        textColumn->pack_start(*sw::text(StandByTimeSlotsModel::cardTitle(index, texts), true), Gtk::PACK_SHRINK);
        textColumn->pack_start(*sw::text(StandByTimeSlotsModel::cardSubtitle(records[index], texts), false, true),
                               Gtk::PACK_SHRINK);
        row->pack_start(*textColumn, Gtk::PACK_EXPAND_WIDGET);
        auto* remove = Gtk::make_managed<Gtk::Button>();
        remove->set_image_from_icon_name("user-trash-symbolic", Gtk::ICON_SIZE_BUTTON);
        remove->set_relief(Gtk::RELIEF_NONE);
        remove->set_valign(Gtk::ALIGN_CENTER);
        remove->set_name("standby-remove-time-slot:" + std::to_string(index + 1));
        // The captured index fits the list as it was when this page was built. Removing an entry
        // shifts the later ones down, so the page has to be built again for the indices to match;
        // removeTimeSlot() requests that and ignores an index past the end.
        remove->signal_clicked().connect([model, index] { model->removeTimeSlot(index); });
        row->pack_end(*remove, Gtk::PACK_SHRINK);
        card->pack_start(*row, Gtk::PACK_SHRINK);
        list->pack_start(*card, Gtk::PACK_SHRINK);
    }
    return page;
}

// The cards work like radio buttons: a click stores the card's key, and the next build marks that
// card and no longer the former one.
Gtk::Widget* standByProfessorView(const std::shared_ptr<StandByProfessorModel>& model) {
    const S texts = S::of();
    auto* page = standByPage("standby-professor");
    auto* header = standByHeader(*page, texts.specializedPanelsStandbyProfessor(), "standby-professor");
    header->setSubtitle(model->subtitle(texts));
    const auto professors = model->professors(texts);
    if (professors.empty()) {
        page->pack_start(*sw::emptyState("avatar-default-symbolic", texts.specializedPanelsNoProfessorsAvailable(),
                                         "standby-no-professors"),
                         Gtk::PACK_EXPAND_WIDGET);
        return page;
    }
    auto* list = standByList(*page);
    for (const auto& professor : professors) {
        // assignedKey() is an optional, and an empty one compares unequal to any string, so no
        // card is marked before the first assignment.
        const bool marked = model->assignedKey() == professor.key;
        auto* card = Gtk::make_managed<Gtk::Button>();
        card->set_relief(Gtk::RELIEF_NONE);
        card->set_name("standby-professor:" + professor.key);
        card->get_style_context()->add_class("mv-summary-card");
        if (marked) card->get_style_context()->add_class("marked");
        auto* row = standByTeacherRow(professor, marked, !marked, "standby-professor-name:" + professor.key);
        row->set_margin_start(6);
        row->set_margin_end(6);
        row->set_margin_top(6);
        row->set_margin_bottom(6);
        if (marked) {
            auto* check = Gtk::make_managed<Gtk::Image>();
            check->set_from_icon_name("emblem-ok-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR);
            check->set_name("standby-professor-marked");
            check->get_style_context()->add_class("mv-summary-primary");
            row->pack_end(*check, Gtk::PACK_SHRINK);
        }
        card->add(*row);
        // Copied for the handler, as professor refers into a vector local to this build.
        const std::string key = professor.key;
        card->signal_clicked().connect([model, key] { model->assign(key); });
        list->pack_start(*card, Gtk::PACK_SHRINK);
    }
    return page;
}

Gtk::Widget* standByTimetableView(const std::shared_ptr<StandByTimetableModel>& model) {
    const S texts = S::of();
    auto* page = standByPage("standby-timetable");
    auto* header = standByHeader(*page, texts.specializedPanelsStandbyTimetable(), "standby-timetable");
    // Added before the empty case is decided, so the control is there with and without sessions.
    // It changes no data: refresh() asks for a rebuild, which calls sessions() again.
    header->addRefresh(texts.lectureMgmtPanelsRefresh(), [model] { model->refresh(); });
    const auto sessions = model->sessions();
    if (sessions.empty()) {
        page->pack_start(*sw::emptyState("x-office-calendar-symbolic",
                                         texts.specializedPanelsNoStandbySessionsScheduled(), "standby-no-sessions"),
                         Gtk::PACK_EXPAND_WIDGET);
        return page;
    }
    auto* list = standByList(*page);
    for (const auto& session : sessions) {
        auto* card = sw::card();
        auto* row = sw::iconRow("appointment-soon-symbolic", 12);
        auto* textColumn = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
        textColumn->pack_start(*sw::text(StandByTimetableModel::cardTitle(session, texts), true), Gtk::PACK_SHRINK);
        textColumn->pack_start(*sw::text(StandByTimetableModel::cardSubtitle(session, texts), false, true),
                               Gtk::PACK_SHRINK);
        row->pack_start(*textColumn, Gtk::PACK_EXPAND_WIDGET);
        auto* chevron = Gtk::make_managed<Gtk::Image>();
        chevron->set_from_icon_name("go-next-symbolic", Gtk::ICON_SIZE_BUTTON);
        row->pack_end(*chevron, Gtk::PACK_SHRINK);
        card->pack_start(*row, Gtk::PACK_SHRINK);
        list->pack_start(*card, Gtk::PACK_SHRINK);
    }
    return page;
}

// Registers the view of one stand-by panel class: its model over the document, its page.
template <typename Panel, typename Model>
void registerStandByView(Gtk::Widget* (*page)(const std::shared_ptr<Model>&)) {
    PanelViews::registerView<Panel>([page](const std::shared_ptr<BasePanel>& panel) {
        // One model for both the state and the widget. Calling the panel's createState() here
        // would give the state a second model, and what the user marks in the widget would not
        // reach it.
        auto model = std::make_shared<Model>(panel->environment());
        PanelView view;
        view.state = std::make_unique<FlowPanelState<Model>>(panel, model);
        // The closure keeps the model and draws the whole page from its current content each time
        // it is called.
        view.widget = makeFlowModelView(model, [model, page] { return page(model); });
        return view;
    });
}

}  // namespace

// The string is also the builder's key in registerPanel(), so a rename has to change both.
StandByCandidateSelectPanel::StandByCandidateSelectPanel(std::shared_ptr<DataEnvironment> environment)
    : BasePanel(std::move(environment), "StandByCandidateSelectPanel") {}

std::unique_ptr<BasePanelState> StandByCandidateSelectPanel::createState() {
    // shared_from_this() needs a panel that a shared_ptr already holds, which the builder's
    // make_shared provides; it cannot be used in the constructor.
    return std::make_unique<FlowPanelState<StandByCandidatesModel>>(
        shared_from_this(), std::make_shared<StandByCandidatesModel>(environment()));
}

void StandByCandidateSelectPanel::registerPanel() {
    // Only the environment is taken from the request. A stand-by panel has no entity, so its model
    // does not know the duty it is shown for.
    PanelFactory::registerBuilder("StandByCandidateSelectPanel", [](const PanelBuildRequest& request) {
        return std::make_shared<StandByCandidateSelectPanel>(request.environment);
    });
    registerStandByView<StandByCandidateSelectPanel, StandByCandidatesModel>(standByCandidatesView);
}

StandByTimeSlotAssignPanel::StandByTimeSlotAssignPanel(std::shared_ptr<DataEnvironment> environment)
    : BasePanel(std::move(environment), "StandByTimeSlotAssignPanel") {}

std::unique_ptr<BasePanelState> StandByTimeSlotAssignPanel::createState() {
    return std::make_unique<FlowPanelState<StandByTimeSlotsModel>>(
        shared_from_this(), std::make_shared<StandByTimeSlotsModel>(environment()));
}

void StandByTimeSlotAssignPanel::registerPanel() {
    PanelFactory::registerBuilder("StandByTimeSlotAssignPanel", [](const PanelBuildRequest& request) {
        return std::make_shared<StandByTimeSlotAssignPanel>(request.environment);
    });
    registerStandByView<StandByTimeSlotAssignPanel, StandByTimeSlotsModel>(standByTimeSlotsView);
}

StandByProfessorAssignPanel::StandByProfessorAssignPanel(std::shared_ptr<DataEnvironment> environment)
    : BasePanel(std::move(environment), "StandByProfessorAssignPanel") {}

std::unique_ptr<BasePanelState> StandByProfessorAssignPanel::createState() {
    return std::make_unique<FlowPanelState<StandByProfessorModel>>(
        shared_from_this(), std::make_shared<StandByProfessorModel>(environment()));
}

void StandByProfessorAssignPanel::registerPanel() {
    PanelFactory::registerBuilder("StandByProfessorAssignPanel", [](const PanelBuildRequest& request) {
        return std::make_shared<StandByProfessorAssignPanel>(request.environment);
    });
    registerStandByView<StandByProfessorAssignPanel, StandByProfessorModel>(standByProfessorView);
}

StandByTimeTablePanel::StandByTimeTablePanel(std::shared_ptr<DataEnvironment> environment)
    : BasePanel(std::move(environment), "StandByTimeTablePanel") {}

std::unique_ptr<BasePanelState> StandByTimeTablePanel::createState() {
    return std::make_unique<FlowPanelState<StandByTimetableModel>>(
        shared_from_this(), std::make_shared<StandByTimetableModel>(environment()));
}

void StandByTimeTablePanel::registerPanel() {
    PanelFactory::registerBuilder("StandByTimeTablePanel", [](const PanelBuildRequest& request) {
        return std::make_shared<StandByTimeTablePanel>(request.environment);
    });
    // The model type named here has to be the one the page function takes, or the template call
    // does not compile.
    registerStandByView<StandByTimeTablePanel, StandByTimetableModel>(standByTimetableView);
}

}  // namespace morvalen
