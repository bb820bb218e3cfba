/*
 * Draws one meeting as a scrolling page of cards: properties, attendees and scheduling.
 * registerPanel() ties the panel's name to a builder and its type to a view; that view calls
 * meetingView(), which reads the meeting into a MeetingSummary and builds all widgets from it. The
 * summary is local to that call, so the page is a snapshot and a later change to the meeting needs
 * a new view. Child widgets are managed, so their container owns them, and only the page itself is
 * handed out as a unique_ptr.
 */
#include "ui/panels/entities/meeting_panel.h"

#include <gtkmm.h>

#include <string>
#include <utility>

#include "generated/s.h"
#include "objects/mv_object.h"
#include "ui/panels/entities/meeting_panel_model.h"
#include "ui/panels/panel_chrome.h"
#include "ui/panels/panel_factory.h"
#include "ui/panels/panel_views.h"
#include "ui/panels/summary_panel_widgets.h"
#include "ui/theme/program_styles.h"

namespace morvalen {
namespace {

namespace sw = summary_widgets;

// A label at the left in the muted colour, the value at the right in bold.
Gtk::Widget* meetingPropertyRow(const std::string& label, const std::string& value, const std::string& name) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    row->set_margin_start(16);
    row->set_margin_end(16);
    row->set_margin_top(10);
    row->set_margin_bottom(10);
    row->pack_start(*sw::text(label, false, true), Gtk::PACK_SHRINK);
    auto* shown = sw::text(value, true);
    // The value label takes all the width the muted label leaves, so its text has to be aligned to
    // its right end to sit at the edge of the card.
    shown->set_xalign(1.0f);
    shown->set_name(name);
    row->pack_end(*shown, Gtk::PACK_EXPAND_WIDGET);
    return row;
}

// Stacks the rows in the order given, with a divider before each row but the first: four rows get
// three dividers, a single row gets none. The rows must be managed widgets without a parent, since
// the card takes them over.
Gtk::Box* meetingRowsCard(const std::vector<Gtk::Widget*>& rows) {
    auto* card = sw::card();
    bool first = true;
    for (auto* row : rows) {
        if (!first) {
            auto* divider = Gtk::make_managed<Gtk::Box>();
            divider->get_style_context()->add_class("mv-summary-divider");
            card->pack_start(*divider, Gtk::PACK_SHRINK);
        }
        first = false;
        card->pack_start(*row, Gtk::PACK_SHRINK);
    }
    return card;
}

// A flat button with an icon, used for the edit, add and remove places. An empty label or tooltip
// means none is set, so the callers pass "" for the one they don't need. The name is set for
// finding the widget and is not shown.
Gtk::Button* meetingIdleButton(const char* icon, const std::string& label, const std::string& tooltip,
                               const std::string& name) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    if (!label.empty()) button->set_label(label);
    button->set_image_from_icon_name(icon, Gtk::ICON_SIZE_BUTTON);
    // GTK may hide the image of a button that also has a label, depending on the user's settings;
    // this keeps the icon of the add button visible.
    button->set_always_show_image(true);
    button->set_relief(Gtk::RELIEF_NONE);
    button->set_valign(Gtk::ALIGN_CENTER);
    if (!tooltip.empty()) button->set_tooltip_text(tooltip);
    button->set_name(name);
    // No action is defined for it yet.
    button->set_sensitive(false);
    return button;
}

// One card with an avatar icon, the name over the role, and the remove button at the end. The
// index serves only the widget name.
Gtk::Widget* meetingAttendeeCard(const MeetingAttendee& attendee, std::size_t index) {
    auto* card = sw::card();
    auto* row = sw::iconRow("avatar-default-symbolic");
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    texts->set_valign(Gtk::ALIGN_CENTER);
    auto* name = sw::text(attendee.name, true);
    // Widget names count from 1, so index 0 becomes "meeting-attendee:1". The remove buttons are
    // not numbered: each card's button has the same name.
    name->set_name("meeting-attendee:" + std::to_string(index + 1));
    texts->pack_start(*name, Gtk::PACK_SHRINK);
    // Without a role no second label is made, and the name alone stays centred beside the icon.
    if (!attendee.role.empty()) {
        auto* role = sw::text(attendee.role, false, true);
        role->get_style_context()->add_class("mv-summary-small");
        texts->pack_start(*role, Gtk::PACK_SHRINK);
    }
    row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    row->pack_end(*meetingIdleButton("list-remove-symbolic", "", "", "meeting-attendee-remove"), Gtk::PACK_SHRINK);
    card->pack_start(*row, Gtk::PACK_SHRINK);
    return card;
}

// Builds the page from top to bottom: the header, then the three sections in one column, then the
// scroller around that column. The object may be null or something other than a meeting, because
// the summary supplies fallback texts for both.
std::unique_ptr<Gtk::Widget> meetingView(const std::shared_ptr<BasePanel>& panel) {
    installProgramStyles();
    const S texts = S::of();
    const MeetingSummary summary(panel->entity().object, texts);
    auto page = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    page->set_name("meeting-panel");
    page->get_style_context()->add_class("mv-summary-panel");
    auto* header = Gtk::make_managed<PanelHeaderBar>(summary.name());
    header->title().set_name("meeting-title");
    header->pack_end(*meetingIdleButton("document-edit-symbolic", "", texts.edit(), "meeting-edit"), Gtk::PACK_SHRINK);
    page->pack_start(*header, Gtk::PACK_SHRINK);

    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 24);
    column->set_margin_top(20);
    column->set_margin_bottom(24);
    column->set_margin_start(24);
    column->set_margin_end(24);

    auto* properties = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
    properties->pack_start(*sw::heading(texts.fixSessionsPanelProperties()), Gtk::PACK_SHRINK);
    // The rows appear in the order of this list. Their values are finished texts from the summary,
    // so nothing is formatted here.
    properties->pack_start(
        *meetingRowsCard(
            {meetingPropertyRow(texts.name(), summary.name(), "meeting-name"),
             meetingPropertyRow(texts.standByDialogTypeLabel(), summary.type(), "meeting-type"),
             meetingPropertyRow(texts.specializedPanelsDuration(), summary.durationText(), "meeting-duration"),
             meetingPropertyRow(texts.specializedPanelsLocation(), summary.location(), "meeting-location")}),
        Gtk::PACK_SHRINK);
    column->pack_start(*properties, Gtk::PACK_SHRINK);

    auto* attendees = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
    auto* attendeesHead = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* attendeesTitle = sw::heading(summary.attendeesHeading());
    attendeesTitle->set_name("meeting-attendees-heading");
    attendeesHead->pack_start(*attendeesTitle, Gtk::PACK_EXPAND_WIDGET);
    attendeesHead->pack_end(*meetingIdleButton("list-add-symbolic", texts.add(), "", "meeting-add-attendee"),
                            Gtk::PACK_SHRINK);
    attendees->pack_start(*attendeesHead, Gtk::PACK_SHRINK);
    // With nobody to list, one card with a centred sentence takes the place of the attendee cards;
    // the heading above it is shown either way and then counts 0.
    if (summary.attendees().empty()) {
        auto* card = sw::card();
        auto* none = sw::text(texts.specializedPanelsNoAttendees(), false, true);
        none->set_name("meeting-no-attendees");
        none->set_xalign(0.5f);
        none->set_margin_top(16);
        none->set_margin_bottom(16);
        card->pack_start(*none, Gtk::PACK_SHRINK);
        attendees->pack_start(*card, Gtk::PACK_SHRINK);
    } else {
        for (std::size_t index = 0; index < summary.attendees().size(); ++index) {
            attendees->pack_start(*meetingAttendeeCard(summary.attendees()[index], index), Gtk::PACK_SHRINK);
        }
    }
    column->pack_start(*attendees, Gtk::PACK_SHRINK);

    auto* scheduling = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
    scheduling->pack_start(*sw::heading(texts.optionsPanelsScheduling()), Gtk::PACK_SHRINK);
    // This first row is shown in both cases, so an unscheduled meeting still gets a card, with the
    // single answer "no".
    std::vector<Gtk::Widget*> rows = {meetingPropertyRow(
        texts.specializedPanelsScheduled(),
        summary.isScheduled() ? texts.groupLectureOptionsPanelYes() : texts.groupLectureOptionsPanelNo(),
        "meeting-scheduled")};
    // The summary fills day, time and room with fallback texts while the meeting is not placed;
    // leaving the rows out keeps those from being shown. A scheduled meeting thus has four rows
    // here, an unscheduled one has one.
    if (summary.isScheduled()) {
        rows.push_back(meetingPropertyRow(texts.specializedPanelsDay(), summary.scheduledDay(), "meeting-day"));
        rows.push_back(meetingPropertyRow(texts.excelTimeColumnHeader(), summary.scheduledTime(), "meeting-time"));
        rows.push_back(meetingPropertyRow(texts.room(), summary.scheduledRoom(), "meeting-room"));
    }
    scheduling->pack_start(*meetingRowsCard(rows), Gtk::PACK_SHRINK);
    column->pack_start(*scheduling, Gtk::PACK_SHRINK);

    auto* centred = Gtk::make_managed<CentredColumn>(800);
    centred->add(*column);
    // Only the column lies inside the scroller. The header was packed into the page before it, so
    // it stays in place while the sections scroll.
    page->pack_start(*sw::scroller(*centred), Gtk::PACK_EXPAND_WIDGET);
    // GTK 3 widgets start hidden, and showing only the page would leave its children unseen. This
    // has to come after the last child is packed.
    page->show_all();
    return page;
}

}  // namespace

MeetingPanel::MeetingPanel(std::shared_ptr<DataEnvironment> environment, std::shared_ptr<MVObject> meeting)
    : BasePanel(std::move(environment), "MeetingPanel", PanelEntity{std::move(meeting), nullptr}) {}

// Has to run before a panel named "MeetingPanel" is asked for. The builder is found by that
// string, which the constructor also passes to BasePanel, while the view is found by the C++ type;
// a rename must change both strings together.
void MeetingPanel::registerPanel() {
    PanelFactory::registerBuilder("MeetingPanel", [](const PanelBuildRequest& request) {
        return std::make_shared<MeetingPanel>(request.environment, request.entity);
    });
    PanelViews::registerView<MeetingPanel>([](const std::shared_ptr<BasePanel>& panel) {
        PanelView view;
        view.state = panel->createState();
        view.widget = meetingView(panel);
        return view;
    });
}

}  // namespace morvalen
