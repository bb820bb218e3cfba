/*
 * Shows a list of lectures as a page of numbered cards, with a dialog to choose the order and one
 * for the details of a card. User actions go to the model, which sorts and, when its cards have
 * changed, asks the view for a rebuild; the view then updates the existing page instead of making
 * a new one. State and page of one view share one model, so a load started by the state when the
 * tab comes back reaches the page on the screen. Cards keep a copy of what they show, and the list
 * compares its copy with the model's cards to find what to change.
 */
#include "ui/panels/planning/itinerary_panel.h"

#include <gtkmm.h>

#include <algorithm>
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
#include "ui/theme/program_styles.h"

namespace morvalen {
namespace {

namespace sw = summary_widgets;

// The itinerary dialog opened last, or null. It owns nothing: each dialog enters itself when
// constructed and takes itself out when destroyed.
Gtk::Window* openItineraryDialog = nullptr;

// Loads again whenever the tab comes back, which restores the order by time.
class ItineraryPanelState : public FlowPanelState<ItineraryModel> {
public:
    using FlowPanelState<ItineraryModel>::FlowPanelState;
    // When the cards come out the same, the model asks for no rebuild and the page stays as it is.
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
        // Clears the pointer only while it still names this dialog, so the end of an older dialog
        // doesn't hide a newer one from openDialog().
        if (openItineraryDialog == &_dialog) openItineraryDialog = nullptr;
    }

private:
    void _choice(Gtk::Button& button, const char* icon, const std::string& label, const std::string& name,
                 std::function<void()> action) {
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
        row->set_halign(Gtk::ALIGN_START);
        auto* image = Gtk::make_managed<Gtk::Image>();
        image->set_from_icon_name(icon, Gtk::ICON_SIZE_BUTTON);
        row->pack_start(*image, Gtk::PACK_SHRINK);
        row->pack_start(*Gtk::make_managed<Gtk::Label>(label), Gtk::PACK_SHRINK);
        button.add(*row);
        button.set_relief(Gtk::RELIEF_NONE);
        button.set_name(name);
        button.signal_clicked().connect([this, action = std::move(action)] {
            // A click that still arrives once the dialog is closed must not sort again.
            if (_closed) return;
            _close();
            action();
        });
        _content().pack_start(button, false, false);
    }
    // Dismissing the dialog leaves the order as it is, because only the two buttons run an action.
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
        // A lecture without a scheduled time gets no line at all, not an empty one.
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

// A widget outside a window is its own top level, so the cast gives null for it; callers then open
// no dialog.
Gtk::Window* itineraryParentOf(Gtk::Widget& widget) {
    return dynamic_cast<Gtk::Window*>(widget.get_toplevel());
}

// One numbered card; a card of another lecture or position takes its texts in place.
class ItineraryCard : public Gtk::Button {
public:
    // Builds the parts that are the same for every card. Number, name and time stay blank until
    // showCard() fills them, which the list does before it packs the card.
    ItineraryCard(std::shared_ptr<ItineraryModel> model, const S& texts) : _model(std::move(model)) {
        set_relief(Gtk::RELIEF_NONE);
        get_style_context()->add_class("mv-summary-card");
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
        row->set_margin_top(6);
        row->set_margin_bottom(6);
        row->set_margin_start(4);
        row->set_margin_end(4);
        _badge.set_size_request(40, 40);
        _badge.set_valign(Gtk::ALIGN_CENTER);
        _badge.get_style_context()->add_class("mv-summary-badge");
        row->pack_start(_badge, Gtk::PACK_SHRINK);
        auto* textColumn = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
        textColumn->set_valign(Gtk::ALIGN_CENTER);
        _title = sw::text("", true);
        textColumn->pack_start(*_title, Gtk::PACK_SHRINK);
        auto* details = sw::text(texts.itineraryPanelLectureDetails(), false, true);
        details->get_style_context()->add_class("mv-summary-small");
        textColumn->pack_start(*details, Gtk::PACK_SHRINK);
        row->pack_start(*textColumn, Gtk::PACK_EXPAND_WIDGET);
        _chip.set_valign(Gtk::ALIGN_CENTER);
        _chip.get_style_context()->add_class("mv-summary-chip");
        auto* clock = Gtk::make_managed<Gtk::Image>();
        clock->set_from_icon_name("document-open-recent-symbolic", Gtk::ICON_SIZE_MENU);
        _chip.pack_start(*clock, Gtk::PACK_SHRINK);
        _chip.pack_start(_time, Gtk::PACK_SHRINK);
        // Keeps the page's show_all() from revealing the chip on a card without a time; showCard()
        // alone decides whether it is visible.
        _chip.set_no_show_all(true);
        row->pack_end(_chip, Gtk::PACK_SHRINK);
        add(*row);
        row->show_all();
    }

    // Fills a new card or changes one already on the screen, so it has to set each text and name
    // that depends on the card or its place. Positions count from 0 and numbers from 1: position 0
    // gives the badge "1" and the widget name "itinerary-card:1".
    void showCard(const ItineraryModel::Card& card, std::size_t position) {
        const std::string number = std::to_string(position + 1);
        set_name("itinerary-card:" + number);
        _badge.set_text(number);
        _title->set_text(card.name);
        _title->set_name("itinerary-name:" + number);
        _time.set_name("itinerary-chip:" + number);
        if (card.scheduled) {
            _time.set_text(*card.scheduled);
            _time.show();
            _chip.show();
        } else {
            // The widget may have shown a card with a time before, so the chip has to be hidden
            // explicitly.
            _chip.hide();
        }
        // The copy is what a click opens, so the details dialog agrees with the card even if the
        // lecture has changed since.
        _card = card;
    }

protected:
    // The name and time are those the card shows, read when the list was loaded or sorted.
    void on_clicked() override {
        auto* parent = itineraryParentOf(*this);
        const auto& environment = _model->environment();
        // The dialog needs a parent window and the environment's executor; without either the
        // click does nothing.
        if (parent == nullptr || !environment) return;
        auto* dialog = new ItineraryDetailsDialog(*parent, environment->executor(), _card.name, _card.scheduled);
        dialog->dialog().show();
    }

private:
    std::shared_ptr<ItineraryModel> _model;
    ItineraryModel::Card _card;
    Gtk::Label _badge;
    Gtk::Label* _title = nullptr;
    Gtk::Box _chip{Gtk::ORIENTATION_HORIZONTAL, 6};
    Gtk::Label _time;
};

// The cards, built lazily: a first batch that more than fills a window, then the next batch
// whenever the list is scrolled near its end, so a long itinerary opens at once. A new list of
// cards replaces only the cards built that differ.
class ItineraryCardList : public Gtk::Box {
public:
    // The number of cards added in one step, and also the number below which update() adds more
    // without waiting for a scroll.
    static constexpr std::size_t batch = 20;

    ItineraryCardList(std::shared_ptr<ItineraryModel> model, Glib::RefPtr<Gtk::Adjustment> scrolling)
        : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8),
          _model(std::move(model)),
          _cards(_model->cards()),
          _scrolling(std::move(scrolling)) {
        set_name("itinerary-cards");
        set_margin_top(16);
        set_margin_bottom(16);
        set_margin_start(16);
        set_margin_end(16);
        _appendBatch();
        _scrolled = _scrolling->signal_value_changed().connect([this] {
            // True within 400 pixels of the end. With a page of 600 and a total height of 1700,
            // the next batch comes from a scroll position of 700 on, since 700 + 600 = 1300 = 1700
            // - 400. Once all cards are built, the call adds nothing.
            if (_scrolling->get_value() + _scrolling->get_page_size() >= _scrolling->get_upper() - 400) _appendBatch();
        });
    }
    // The adjustment is reference counted and may outlive this list, while the handler uses this;
    // without the disconnect a later scroll could call into a destroyed list.
    ~ItineraryCardList() override { _scrolled.disconnect(); }

    // Brings the built cards in line with the model without building the whole list. With 40 built
    // and 25 new cards, 25 are compared and 15 removed; with 5 built and 30 new, 5 are compared
    // and 20 added, and the rest wait for a scroll.
    void update() {
        const auto& cards = _model->cards();
        const std::size_t kept = std::min(_built, cards.size());
        for (std::size_t i = 0; i < kept; ++i) {
            // Cards are compared by position, so after a new sort a widget stays in its place and
            // takes the texts of the lecture that now belongs there.
            if (!(_cards[i] == cards[i])) _widgets[i]->showCard(cards[i], i);
        }
        for (std::size_t i = kept; i < _built; ++i) remove(*_widgets[i]);
        // The container owns the cards, so the pointers to those just removed have to go as well.
        _widgets.resize(kept);
        _built = kept;
        // Replaced only after the comparison above, which needs the old cards, and before
        // _appendBatch(), which reads the new ones.
        _cards = cards;
        // A short list may not fill the window, and then no scroll would come to ask for the
        // missing cards.
        if (_built < batch) _appendBatch();
    }

private:
    void _appendBatch() {
        const S texts = S::of();
        const std::size_t end = std::min(_cards.size(), _built + batch);
        // _built is both the count of cards built and the position of the next one, and it has to
        // match the size of _widgets after each round.
        for (; _built < end; ++_built) {
            auto* card = Gtk::make_managed<ItineraryCard>(_model, texts);
            card->showCard(_cards[_built], _built);
            pack_start(*card, Gtk::PACK_SHRINK);
            // Batches added on a scroll come after the page's show_all(), so each card is shown by
            // itself.
            card->show();
            _widgets.push_back(card);
        }
    }

    std::shared_ptr<ItineraryModel> _model;
    std::vector<ItineraryModel::Card> _cards;
    std::vector<ItineraryCard*> _widgets;  // the cards built, in order
    std::size_t _built = 0;
    Glib::RefPtr<Gtk::Adjustment> _scrolling;
    sigc::connection _scrolled;
};

// The page: the header with its count, and the cards or the empty state. Kept between loads, so
// a tab shown again changes only what its cards changed.
class ItineraryPage : public Gtk::Box {
public:
    explicit ItineraryPage(std::shared_ptr<ItineraryModel> model)
        : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), _model(std::move(model)) {
        installProgramStyles();
        const S texts = S::of();
        set_name("itinerary");
        get_style_context()->add_class("mv-summary-panel");
        auto* header = Gtk::make_managed<PanelHeaderBar>(texts.itineraryPanelLectureItinerary());
        _header = header;
        header->subtitle().set_name("itinerary-count");
        // The handler holds the model and not the page. A refresh also brings back the order by
        // time, as load() sorts again.
        header->addRefresh(texts.itineraryPanelRefresh(), [model = _model] { model->load(); });
        auto* sort = Gtk::make_managed<Gtk::Button>();
        sort->set_image_from_icon_name("view-sort-ascending-symbolic", Gtk::ICON_SIZE_BUTTON);
        sort->set_relief(Gtk::RELIEF_NONE);
        sort->set_valign(Gtk::ALIGN_CENTER);
        sort->set_tooltip_text(texts.itineraryPanelSortOptions());
        sort->set_name("itinerary-sort");
        // The raw pointer to the button is valid here because the handler belongs to that button
        // and runs on its click.
        sort->signal_clicked().connect([sort, model = _model] {
            auto* parent = itineraryParentOf(*sort);
            const auto& environment = model->environment();
            if (parent == nullptr || !environment) return;
            auto* dialog = new ItinerarySortDialog(
                *parent, environment->executor(), [model] { model->load(); }, [model] { model->sortByName(); });
            dialog->dialog().show();
        });
        header->pack_end(*sort, Gtk::PACK_SHRINK);
        pack_start(*header, Gtk::PACK_SHRINK);
        // Builds the first body; it comes last because update() writes the count into the header.
        update();
    }

    // Sets the count, then either updates the present body or swaps it. A swap is needed only on
    // the first call and when the list turns from empty to filled or back.
    void update() {
        const S texts = S::of();
        _header->setSubtitle(_model->countText(texts));
        const bool empty = _model->cards().empty();
        if (_body != nullptr && empty == _showsEmpty) {
            // _cards is null while the empty state is shown, and an empty page that stays empty
            // has nothing to change.
            if (_cards != nullptr) _cards->update();
            return;
        }
        if (_body != nullptr) remove(*_body);
        // The old list was inside the removed body, so its pointer must not be kept; it stays null
        // when the empty state follows.
        _cards = nullptr;
        _showsEmpty = empty;
        if (empty) {
            _body = sw::emptyState("view-list-symbolic", texts.itineraryPanelNoLecturesAvailable(), "itinerary-empty",
                                   texts.itineraryPanelAddLecturesToView());
        } else {
            auto* scrolled = Gtk::make_managed<Gtk::ScrolledWindow>();
            // With no horizontal scrolling the cards have to fit the width of the page.
            scrolled->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
            // The list listens to the adjustment of the window that scrolls it, which is how it
            // learns that its end is near.
            _cards = Gtk::make_managed<ItineraryCardList>(_model, scrolled->get_vadjustment());
            scrolled->add(*_cards);
            _body = scrolled;
        }
        pack_start(*_body, Gtk::PACK_EXPAND_WIDGET);
        _body->show_all();
    }

private:
    std::shared_ptr<ItineraryModel> _model;
    PanelHeaderBar* _header = nullptr;
    Gtk::Widget* _body = nullptr;
    ItineraryCardList* _cards = nullptr;
    bool _showsEmpty = false;
};

}  // namespace

ItineraryPanel::ItineraryPanel(std::shared_ptr<DataEnvironment> environment, std::shared_ptr<SelectedEntities> lectures)
    : BasePanel(std::move(environment), "ItineraryPanel", PanelEntity{nullptr, std::move(lectures)}) {}

// Copies the list, so each model sorts its own and the shared selection keeps its order. A panel
// without a list gives a model without entries, which shows the empty state.
std::shared_ptr<ItineraryModel> ItineraryPanel::createModel() const {
    std::vector<ItineraryModel::Entry> entries;
    if (entity().list) entries = *entity().list;
    return std::make_shared<ItineraryModel>(environment(), std::move(entries));
}

// The state gets a model of its own here; the registered view below doesn't use this method,
// because its widget needs the same model as its state.
std::unique_ptr<BasePanelState> ItineraryPanel::createState() {
    return std::make_unique<ItineraryPanelState>(shared_from_this(), createModel());
}

// Null while no itinerary dialog exists; the caller gets no ownership.
Gtk::Window* ItineraryPanel::openDialog() {
    return openItineraryDialog;
}

void ItineraryPanel::registerPanel() {
    PanelFactory::registerBuilder("ItineraryPanel", [](const PanelBuildRequest& request) {
        return std::make_shared<ItineraryPanel>(request.environment, request.lectures);
    });
    PanelViews::registerView<ItineraryPanel>([](const std::shared_ptr<BasePanel>& panel) {
        // Made once and given to both state and widget; with two models, a load by the state would
        // never reach the page.
        auto model = std::static_pointer_cast<ItineraryPanel>(panel)->createModel();
        PanelView view;
        view.state = std::make_unique<ItineraryPanelState>(panel, model);
        // The page stays; each rebuild the model asks for updates it in place.
        view.widget = makeFlowModelView(model, [model, page = static_cast<ItineraryPage*>(nullptr)]() mutable {
            // The pointer lives in the closure, which is mutable for that reason: the first call
            // builds the page, and later calls update it and return the same widget.
            if (page == nullptr) {
                page = Gtk::make_managed<ItineraryPage>(model);
            } else {
                page->update();
            }
            return static_cast<Gtk::Widget*>(page);
        });
        return view;
    });
}

}  // namespace morvalen
