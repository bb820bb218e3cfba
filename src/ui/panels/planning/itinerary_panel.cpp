#include "ui/panels/planning/itinerary_panel.h"

#include <gtkmm.h>

#include <functional>
#include <string>
#include <utility>

#include "environment/data_environment.h"
#include "generated/s.h"
#include "ui/dialogs/modal_dialog.h"
#include "ui/panels/flow_model_view.h"
#include "ui/panels/flow_panel_state.h"
#include "ui/panels/panel_chrome.h"
#include "ui/panels/panel_factory.h"
#include "ui/panels/panel_views.h"
#include "ui/panels/planning/itinerary_model.h"
#include "ui/panels/summary_panel_widgets.h"

namespace morvalen {
namespace {

namespace sw = summary_widgets;

Gtk::Window* openItineraryDialog = nullptr;

// Loads again whenever the tab comes back, which restores the order by time.
class ItineraryPanelState : public FlowPanelState<ItineraryModel> {
public:
    using FlowPanelState<ItineraryModel>::FlowPanelState;
    void onPanelShowing() override { model()->load(); }
};

// "Sort Options": "By Time" and "By Name", each closing the dialog when tapped.
class ItinerarySortDialog : public ModalDialog {
public:
    ItinerarySortDialog(Gtk::Window& parent, Executor& executor, std::function<void()> byTime,
                        std::function<void()> byName)
        : ModalDialog(parent, executor, S::of().itineraryPanelSortOptions(), true) {
        const S texts = S::of();
        openItineraryDialog = &_dialog;
        _dialog.set_name("itinerary-sort-dialog");
        auto& area = _content();
        area.set_size_request(300, -1);
        auto* title = sw::heading(texts.itineraryPanelSortOptions());
        area.pack_start(*title, false, false);
        _choice(_byTime, "document-open-recent-symbolic", texts.itineraryPanelByTime(), "itinerary-sort-by-time",
                std::move(byTime));
        _choice(_byName, "view-sort-ascending-symbolic", texts.itineraryPanelByName(), "itinerary-sort-by-name",
                std::move(byName));
        area.show_all();
    }
    ~ItinerarySortDialog() override {
        if (openItineraryDialog == &_dialog) openItineraryDialog = nullptr;
    }

private:
    void _choice(Gtk::Button& button, const char* icon, const std::string& label, const std::string& name,
                 std::function<void()> action) {
        button.set_label(label);
        button.set_image_from_icon_name(icon, Gtk::ICON_SIZE_BUTTON);
        button.set_always_show_image(true);
        button.set_relief(Gtk::RELIEF_NONE);
        button.set_name(name);
        if (auto* child = dynamic_cast<Gtk::Label*>(button.get_child())) child->set_xalign(0.0f);
        button.signal_clicked().connect([this, action = std::move(action)] {
            if (_closed) return;
            _close();
            action();
        });
        _content().pack_start(button, false, false);
    }
    void _dismissed() override { _close(); }

    Gtk::Button _byTime;
    Gtk::Button _byName;
};

// The lecture's name, its details line and, when it has one, its scheduled time; "Close" and
// "Edit" both close it.
class ItineraryDetailsDialog : public ModalDialog {
public:
    ItineraryDetailsDialog(Gtk::Window& parent, Executor& executor, const std::string& name,
                           const std::optional<std::string>& scheduled)
        : ModalDialog(parent, executor, name, true) {
        const S texts = S::of();
        openItineraryDialog = &_dialog;
        _dialog.set_name("itinerary-details-dialog");
        auto& area = _content();
        area.set_size_request(320, -1);
        auto* title = sw::heading(name);
        title->set_name("itinerary-details-title");
        area.pack_start(*title, false, false);
        auto* details = sw::text(texts.itineraryPanelLectureDetails());
        details->set_name("itinerary-details-line");
        area.pack_start(*details, false, false);
        if (scheduled) {
            auto* when = sw::text(texts.itineraryPanelScheduled(*scheduled));
            when->set_name("itinerary-details-scheduled");
            area.pack_start(*when, false, false);
        }
        _addButton(_closeButton, texts.close(), "itinerary-details-close").signal_clicked().connect([this] {
            _close();
        });
        _addButton(_editButton, texts.edit(), "itinerary-details-edit", true).signal_clicked().connect([this] {
            _close();
        });
        area.show_all();
    }
    ~ItineraryDetailsDialog() override {
        if (openItineraryDialog == &_dialog) openItineraryDialog = nullptr;
    }

private:
    void _dismissed() override { _close(); }

    Gtk::Button _closeButton;
    Gtk::Button _editButton;
};

Gtk::Window* itineraryParentOf(Gtk::Widget& widget) {
    return dynamic_cast<Gtk::Window*>(widget.get_toplevel());
}

Gtk::Widget* itineraryCard(const std::shared_ptr<ItineraryModel>& model, const ItineraryModel::Entry& entry,
                           std::size_t position, const S& texts) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_relief(Gtk::RELIEF_NONE);
    button->set_name("itinerary-card:" + std::to_string(position + 1));
    button->get_style_context()->add_class("mv-summary-card");
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    row->set_margin_top(6);
    row->set_margin_bottom(6);
    row->set_margin_start(4);
    row->set_margin_end(4);
    auto* badge = Gtk::make_managed<Gtk::Label>(std::to_string(position + 1));
    badge->set_size_request(40, 40);
    badge->set_valign(Gtk::ALIGN_CENTER);
    badge->get_style_context()->add_class("mv-summary-badge");
    row->pack_start(*badge, Gtk::PACK_SHRINK);
    auto* textColumn = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    textColumn->set_valign(Gtk::ALIGN_CENTER);
    const std::string name = ItineraryModel::lectureName(entry, texts);
    auto* title = sw::text(name, true);
    title->set_name("itinerary-name:" + std::to_string(position + 1));
    textColumn->pack_start(*title, Gtk::PACK_SHRINK);
    auto* details = sw::text(texts.itineraryPanelLectureDetails(), false, true);
    details->get_style_context()->add_class("mv-summary-small");
    textColumn->pack_start(*details, Gtk::PACK_SHRINK);
    row->pack_start(*textColumn, Gtk::PACK_EXPAND_WIDGET);
    std::optional<std::string> scheduled;
    if (const auto time = ItineraryModel::scheduledTime(entry)) {
        scheduled = ItineraryModel::timeLabel(*time, texts);
        auto* chip = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
        chip->set_valign(Gtk::ALIGN_CENTER);
        chip->get_style_context()->add_class("mv-summary-chip");
        auto* clock = Gtk::make_managed<Gtk::Image>();
        clock->set_from_icon_name("document-open-recent-symbolic", Gtk::ICON_SIZE_MENU);
        chip->pack_start(*clock, Gtk::PACK_SHRINK);
        auto* label = Gtk::make_managed<Gtk::Label>(*scheduled);
        label->set_name("itinerary-chip:" + std::to_string(position + 1));
        chip->pack_start(*label, Gtk::PACK_SHRINK);
        row->pack_end(*chip, Gtk::PACK_SHRINK);
    }
    button->add(*row);
    // The name and time are taken when the card is built, which is when the dialog would read them.
    button->signal_clicked().connect([button, model, name, scheduled] {
        auto* parent = itineraryParentOf(*button);
        const auto& environment = model->environment();
        if (parent == nullptr || !environment) return;
        auto* dialog = new ItineraryDetailsDialog(*parent, environment->executor(), name, scheduled);
        dialog->dialog().show();
    });
    return button;
}

Gtk::Widget* itineraryView(const std::shared_ptr<ItineraryModel>& model) {
    sw::installStyles();
    const S texts = S::of();
    auto* page = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    page->set_name("itinerary");
    page->get_style_context()->add_class("mv-summary-panel");
    auto* header = Gtk::make_managed<PanelHeaderBar>(texts.itineraryPanelLectureItinerary());
    header->setSubtitle(model->countText(texts));
    header->subtitle().set_name("itinerary-count");
    header->addRefresh(texts.itineraryPanelRefresh(), [model] { model->load(); });
    auto* sort = Gtk::make_managed<Gtk::Button>();
    sort->set_image_from_icon_name("view-sort-ascending-symbolic", Gtk::ICON_SIZE_BUTTON);
    sort->set_relief(Gtk::RELIEF_NONE);
    sort->set_valign(Gtk::ALIGN_CENTER);
    sort->set_tooltip_text(texts.itineraryPanelSortOptions());
    sort->set_name("itinerary-sort");
    sort->signal_clicked().connect([sort, model] {
        auto* parent = itineraryParentOf(*sort);
        const auto& environment = model->environment();
        if (parent == nullptr || !environment) return;
        auto* dialog = new ItinerarySortDialog(
            *parent, environment->executor(), [model] { model->load(); }, [model] { model->sortByName(); });
        dialog->dialog().show();
    });
    header->pack_end(*sort, Gtk::PACK_SHRINK);
    page->pack_start(*header, Gtk::PACK_SHRINK);

    const auto& entries = model->displayed();
    if (entries.empty()) {
        page->pack_start(*sw::emptyState("view-list-symbolic", texts.itineraryPanelNoLecturesAvailable(),
                                         "itinerary-empty", texts.itineraryPanelAddLecturesToView()),
                         Gtk::PACK_EXPAND_WIDGET);
        return page;
    }
    auto* list = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    list->set_margin_top(16);
    list->set_margin_bottom(16);
    list->set_margin_start(16);
    list->set_margin_end(16);
    for (std::size_t index = 0; index < entries.size(); ++index) {
        list->pack_start(*itineraryCard(model, entries[index], index, texts), Gtk::PACK_SHRINK);
    }
    page->pack_start(*sw::scroller(*list), Gtk::PACK_EXPAND_WIDGET);
    return page;
}

}  // namespace

ItineraryPanel::ItineraryPanel(std::shared_ptr<DataEnvironment> environment, std::shared_ptr<SelectedEntities> lectures)
    : BasePanel(std::move(environment), "ItineraryPanel", PanelEntity{nullptr, std::move(lectures)}) {}

std::shared_ptr<ItineraryModel> ItineraryPanel::createModel() const {
    std::vector<ItineraryModel::Entry> entries;
    if (entity().list) entries = *entity().list;
    return std::make_shared<ItineraryModel>(environment(), std::move(entries));
}

std::unique_ptr<BasePanelState> ItineraryPanel::createState() {
    return std::make_unique<ItineraryPanelState>(shared_from_this(), createModel());
}

Gtk::Window* ItineraryPanel::openDialog() {
    return openItineraryDialog;
}

void ItineraryPanel::registerPanel() {
    PanelFactory::registerBuilder("ItineraryPanel", [](const PanelBuildRequest& request) {
        return std::make_shared<ItineraryPanel>(request.environment, request.lectures);
    });
    PanelViews::registerView<ItineraryPanel>([](const std::shared_ptr<BasePanel>& panel) {
        auto model = std::static_pointer_cast<ItineraryPanel>(panel)->createModel();
        PanelView view;
        view.state = std::make_unique<ItineraryPanelState>(panel, model);
        view.widget = makeFlowModelView(model, [model] { return itineraryView(model); });
        return view;
    });
}

}  // namespace morvalen
