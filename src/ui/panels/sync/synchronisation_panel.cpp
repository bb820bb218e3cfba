/*
 * Draws the synchronisation panel in GTK and wires the panel, its state and its view into the
 * panel registries. The state creates one model, and the view built for that state shares it. Data
 * flows one way: a tap or button press calls the model, the model's change callback requests a
 * rebuild, and the rebuild reads title, button states, banner and rows from the model again. Picks
 * and refusals live in the model, so row widgets can be thrown away freely. Lectures are loaded
 * when the panel is about to show and again after the view is mapped.
 */
#include "ui/panels/sync/synchronisation_panel.h"

#include <gtkmm.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "environment/data_environment.h"
#include "generated/s.h"
#include "objects/group_lecture.h"
#include "objects/sessions/session.h"
#include "ui/board/box_painter.h"
#include "ui/panels/accessibility_helpers.h"
#include "ui/panels/panel_factory.h"
#include "ui/panels/panel_views.h"
#include "ui/panels/sync/sync_panel_widgets.h"
#include "ui/panels/sync/synchronisation_model.h"
#include "ui/theme/program_style_sheets.h"
#include "ui/theme/program_styles.h"

namespace morvalen {
namespace {

// The selectors must match the class names the view adds to its widgets. Colours come from named
// theme colours, so the banner's fill is the danger colour at 12 percent opacity rather than a
// fixed tint.
constexpr const char* syncPanelCss = R"css(
.mv-sync-toolbar { background-color: @mv_surface; border-bottom: 1px solid @mv_border; padding: 10px 16px; }
.mv-sync-title { font-size: 15px; font-weight: bold; }
.mv-sync-banner { background-color: alpha(@mv_danger, 0.12); color: @mv_danger;
                  border-bottom: 1px solid alpha(@mv_danger, 0.35); padding: 6px 16px; }
.mv-sync-banner label { color: @mv_danger; }
.mv-sync-row { padding: 12px 16px; }
.mv-sync-row-title { font-weight: bold; }
.mv-sync-chip { background-color: @mv_accent_soft; color: @mv_accent; border-radius: 10px; padding: 1px 8px; }
.mv-sync-chip label, .mv-sync-chip image { color: @mv_accent; font-size: 12px; }
.mv-sync-no-sessions { font-style: italic; color: @mv_text_secondary; }
)css";

// A small square in the lecture colour before its description.
class SyncColourSquare : public Gtk::DrawingArea {
public:
    explicit SyncColourSquare(std::uint32_t argb) : _argb(argb) { set_size_request(12, 12); }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        roundedRect(cr, 0, 0, get_allocated_width(), get_allocated_height(), 3);
        setArgb(cr, _argb);
        cr->fill();
        return true;
    }

private:
    std::uint32_t _argb;
};

// One session box, painted from the model's description of it; a press is a tap.
class SyncSessionBoxArea : public Gtk::DrawingArea {
public:
    // The size request is only a minimum, so both alignments are set to start; otherwise a taller
    // or wider cell would stretch the box and its height would no longer show the session's
    // length.
    SyncSessionBoxArea(SyncSessionBox box, std::function<void()> onTap)
        : _box(std::move(box)), _onTap(std::move(onTap)) {
        set_size_request(_box.width, _box.height);
        set_halign(Gtk::ALIGN_START);
        set_valign(Gtk::ALIGN_START);
        // A drawing area gets no button presses unless it asks for them; without this mask the
        // press handler would not run.
        add_events(Gdk::BUTTON_PRESS_MASK);
        if (!_box.tooltip.empty()) set_tooltip_text(_box.tooltip);
        // The label is painted, not held in a child widget, so assistive tools learn the box's
        // text and its button role only from here.
        if (AtkObject* node = gtk_widget_get_accessible(GTK_WIDGET(gobj()))) {
            atk_object_set_role(node, ATK_ROLE_PUSH_BUTTON);
            atk_object_set_name(node, _box.text.c_str());
        }
    }

    const SyncSessionBox& box() const noexcept { return _box; }

protected:
    // Accepts the primary button alone. A double click delivers two plain presses plus a
    // GDK_2BUTTON_PRESS; the type test drops the extra one, so it counts as two taps, not three.
    // Returning false leaves other presses to further handlers.
    bool on_button_press_event(GdkEventButton* event) override {
        if (event->button != 1 || event->type != GDK_BUTTON_PRESS) return false;
        if (_onTap) _onTap();
        return true;
    }

    // Paints back to front: fill, colour bars, border, text, then badge and status icon. Later
    // steps cover earlier ones, so the border hides the bars' outer edge and the order matters.
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        const AppColors theme = boardColors(*this);
        const double w = get_allocated_width();
        const double h = get_allocated_height();
        const double border = _box.picked ? 2.0 : 1.0;
        // Cairo centres a stroke on its path, so the path moves in by half the border. For a
        // picked box 130 wide the path runs from 1 to 129 and the 2 pixel stroke covers 0 to 130,
        // with nothing cut off.
        const double inset = border / 2;
        const bool multi = _box.kind == SyncSessionBox::Kind::multi;

        cr->save();
        roundedRect(cr, inset, inset, w - border, h - border, 6);
        setArgb(cr, _box.background);
        // The path is kept because the clip below uses the same rounded shape, which stops the
        // square bars from sticking out at the corners.
        cr->fill_preserve();
        cr->save();
        cr->clip();
        double barsRight = 0;
        if (multi) {
            for (const auto stripe : _box.stripes) {
                // Bars stand side by side, 4 wide each, and barsRight ends at the right edge of
                // the last. Six stripes give 24, so the text then starts at 30.
                cr->rectangle(barsRight, 0, 4, h);
                setArgb(cr, stripe);
                cr->fill();
                barsRight += 4;
            }
        } else {
            cr->rectangle(0, 0, 4, h);
            setArgb(cr, _box.accent);
            cr->fill();
            barsRight = 4;
        }
        // Lifts the clip before the border is stroked, as the stroke's outer half lies outside the
        // clipped shape. The clip also used up the path, so the next line builds it again.
        cr->restore();
        roundedRect(cr, inset, inset, w - border, h - border, 6);
        setRgba(cr, _box.picked ? theme.accent : theme.border);
        cr->set_line_width(border);
        cr->stroke();

        // The status icon sits at the bottom right: the text keeps clear of its column.
        const double textLeft = barsRight + 6;
        // A regular box 130 wide has bars to 4 and text from 10, which leaves 114 for text without
        // a status icon and 100 with one.
        const double textWidth = w - textLeft - (_box.statusIcon == SessionStatusIcon::none ? 6.0 : 20.0);
        auto layout = create_pango_layout("");
        Pango::FontDescription font = get_pango_context()->get_font_description();
        font.set_weight(Pango::WEIGHT_BOLD);
        if (multi) paintIcon(cr, "insert-link-symbolic", 12, 0xFF4A5160, barsRight + 12, 12);
        // An absolute size is in device units, not points, so the text stays at 10 pixels whatever
        // the font resolution and keeps its proportion to the fixed box size.
        font.set_absolute_size(10 * PANGO_SCALE);
        layout->set_font_description(font);
        layout->set_text(_box.text);
        // A negative height counts lines per paragraph, here up to five. With Pango's default of
        // -1, ellipsizing would cut every paragraph to a single line.
        layout->set_height(-5);
        // Pango reads a width of -1 as no limit, so the value is held at 1 pixel or more even when
        // the allocation is too narrow for any text.
        layout->set_width(static_cast<int>(std::max(1.0, textWidth) * PANGO_SCALE));
        layout->set_ellipsize(Pango::ELLIPSIZE_END);
        layout->set_alignment(Pango::ALIGN_CENTER);
        int layoutWidth = 0, layoutHeight = 0;
        layout->get_pixel_size(layoutWidth, layoutHeight);
        // Lines that do not fit the box are left out, the last shown one ellipsized.
        const double room = h - 6;
        // A positive height limits the whole layout instead of each paragraph. A box 70 high has
        // room for 64; taller text is cut to that and measured again, since the centring below
        // needs the new height.
        if (layoutHeight > room) {
            layout->set_height(static_cast<int>(std::max(1.0, room) * PANGO_SCALE));
            layout->get_pixel_size(layoutWidth, layoutHeight);
        }
        setArgb(cr, _box.foreground);
        // Centres the text vertically: 40 pixels of text in a box of 70 start at 15. The lower
        // bound of 3 keeps the first line inside the box when the text is still too tall.
        cr->move_to(textLeft, std::max(3.0, (h - layoutHeight) / 2));
        layout->show_in_cairo_context(cr);

        if (_box.session) paintLengthBadge(cr, *this, _box.session->length(), w - 2, 2);
        if (const char* icon = statusIconName(_box.statusIcon)) {
            paintIcon(cr, icon, 14, _box.foreground, w - 12, h - 12);
        }
        cr->restore();
        return true;
    }

private:
    SyncSessionBox _box;
    std::function<void()> _onTap;
};

// The panel on screen: toolbar, banner, and the lecture rows (or the empty state). It draws what
// the model says and hands it the taps and presses; a rebuild runs in the next idle.
class SynchronisationPanelView : public Gtk::Box {
public:
    // Builds the lasting widgets once; afterwards only their text, sensitivity and visibility
    // change, while the lecture rows are made anew on each rebuild.
    explicit SynchronisationPanelView(std::shared_ptr<SynchronisationModel> model)
        : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
          _model(std::move(model)),
          _body({"sync-empty", "network-wired-disconnected-symbolic", 64, S::of().itineraryPanelNoLecturesAvailable(),
                 S::of().synchronisationPanelSelectMultipleLectures()},
                "sync-rows", "rows", [this] { _rebuild(); }) {
        installProgramStyles();
        set_name("synchronisation-panel");
        get_style_context()->add_class("mv-panel");
        const S s = S::of();

        _toolbar.get_style_context()->add_class("mv-sync-toolbar");
        _title.set_name("sync-title");
        _title.set_xalign(0.0f);
        _title.set_ellipsize(Pango::ELLIPSIZE_END);
        _title.get_style_context()->add_class("mv-sync-title");
        _toolbar.pack_start(_title, Gtk::PACK_EXPAND_WIDGET);
        _synchronize = sync_widgets::iconTextButton("sync-synchronize", "insert-link-symbolic",
                                                    s.synchronisationPanelSynchronize());
        _synchronize->get_style_context()->add_class("suggested-action");
        _synchronize->signal_clicked().connect([this] { _model->synchronize(); });
        _desynchronize = sync_widgets::iconTextButton("sync-desynchronize", "network-wired-disconnected-symbolic",
                                                      s.synchronisationPanelDesynchronize());
        _desynchronize->signal_clicked().connect([this] { _model->desynchronize(); });
        _toolbar.pack_start(*_synchronize, Gtk::PACK_SHRINK);
        _toolbar.pack_start(*_desynchronize, Gtk::PACK_SHRINK);
        pack_start(_toolbar, Gtk::PACK_SHRINK);

        _banner.set_name("sync-banner");
        _banner.get_style_context()->add_class("mv-sync-banner");
        _bannerIcon.set_from_icon_name("dialog-warning-symbolic", Gtk::ICON_SIZE_BUTTON);
        excludeFromSemantics(_bannerIcon);
        _bannerText.set_name("sync-banner-text");
        _bannerText.set_xalign(0.0f);
        _bannerText.set_line_wrap(true);
        _dismiss.set_name("sync-dismiss");
        _dismiss.set_label(s.synchronisationPanelDismiss());
        _dismiss.set_relief(Gtk::RELIEF_NONE);
        _dismiss.signal_clicked().connect([this] { _model->dismissBanner(); });
        _banner.pack_start(_bannerIcon, Gtk::PACK_SHRINK);
        _banner.pack_start(_bannerText, Gtk::PACK_EXPAND_WIDGET);
        _banner.pack_start(_dismiss, Gtk::PACK_SHRINK);
        pack_start(_banner, Gtk::PACK_SHRINK);

        auto& emptyHint = _body.emptyHint();
        emptyHint.set_line_wrap(true);
        emptyHint.set_justify(Gtk::JUSTIFY_CENTER);
        emptyHint.get_style_context()->add_class("mv-muted");
        pack_start(_body, Gtk::PACK_EXPAND_WIDGET);

        // Connected only after both buttons exist, because _rebuild dereferences their pointers.
        // The callback requests a rebuild instead of running one: a tap reaches the model from
        // inside a box's own press handler, and that box must not be destroyed there.
        _model->setOnChanged([this] { _body.requestRebuild(); });
        // Each mapping schedules one load in idle, replacing a load still pending, so a quick hide
        // and show does not load twice. The mapped test skips the load if the view was hidden
        // meanwhile, and returning false makes the idle run once. A load clears the picks, so they
        // do not outlast a new mapping.
        _mapped = signal_map().connect([this] {
            _firstLoad.disconnect();
            _firstLoad = Glib::signal_idle().connect([this] {
                if (get_mapped()) _model->loadLectures();
                return false;
            });
        });
        show_all();
        // Must follow show_all, which makes the banner visible too; the rebuild hides it again
        // when there is no message.
        _body.rebuildNow();
    }

    // The state also holds the model, which can therefore outlive this view. The callback and the
    // idle handler capture this, so both must be cut here or they would run on a destroyed view.
    ~SynchronisationPanelView() override {
        _model->setOnChanged(nullptr);
        _firstLoad.disconnect();
        _mapped.disconnect();
    }

private:
    // Brings every visible part in line with the model. Keep no pointer to a row widget beyond one
    // run, as the next run creates new ones.
    void _rebuild() {
        _title.set_text(_model->headerText());
        _synchronize->set_sensitive(_model->canSync());
        _desynchronize->set_sensitive(_model->canDesync());
        const auto banner = _model->bannerMessage();
        _bannerText.set_text(banner.value_or(""));
        _banner.set_visible(banner.has_value());
        if (banner) withErrorSemantics(_bannerText, *banner);

        auto& rows = _body.freshContent(0);
        const S s = S::of();
        // Rows are taken by mutable reference because each box is moved out into its widget
        // further down.
        for (auto& row : _model->rows()) {
            auto* rowBox = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
            rowBox->set_name("sync-row-" + std::to_string(row.lecture->id));
            rowBox->get_style_context()->add_class("mv-sync-row");
            auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
            auto* square = Gtk::make_managed<SyncColourSquare>(row.colour);
            square->set_valign(Gtk::ALIGN_CENTER);
            header->pack_start(*square, Gtk::PACK_SHRINK);
            auto* description = Gtk::make_managed<Gtk::Label>(row.description);
            description->set_xalign(0.0f);
            description->set_ellipsize(Pango::ELLIPSIZE_END);
            description->get_style_context()->add_class("mv-sync-row-title");
            header->pack_start(*description, Gtk::PACK_EXPAND_WIDGET);
            if (row.syncedChip) {
                auto* chip = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
                chip->set_name("sync-chip-" + std::to_string(row.lecture->id));
                chip->get_style_context()->add_class("mv-sync-chip");
                chip->set_valign(Gtk::ALIGN_CENTER);
                auto* link = Gtk::make_managed<Gtk::Image>();
                link->set_from_icon_name("insert-link-symbolic", Gtk::ICON_SIZE_MENU);
                excludeFromSemantics(*link);
                chip->pack_start(*link, Gtk::PACK_SHRINK);
                chip->pack_start(*Gtk::make_managed<Gtk::Label>(*row.syncedChip), Gtk::PACK_SHRINK);
                header->pack_start(*chip, Gtk::PACK_SHRINK);
            }
            rowBox->pack_start(*header, Gtk::PACK_SHRINK);

            if (row.boxes.empty()) {
                auto* none = Gtk::make_managed<Gtk::Label>(s.synchronisationPanelNoSessions());
                none->set_xalign(0.0f);
                none->get_style_context()->add_class("mv-sync-no-sessions");
                rowBox->pack_start(*none, Gtk::PACK_SHRINK);
            } else {
                auto* flow = Gtk::make_managed<Gtk::FlowBox>();
                flow->set_selection_mode(Gtk::SELECTION_NONE);
                flow->set_homogeneous(false);
                flow->set_row_spacing(8);
                flow->set_column_spacing(8);
                // GTK's default would wrap after seven boxes; the higher cap lets a wide panel
                // fill its line.
                flow->set_max_children_per_line(64);
                flow->set_valign(Gtk::ALIGN_START);
                const auto lecture = row.lecture;
                for (auto& box : row.boxes) {
                    // Copied before the box is moved away. The session must not be null, since its
                    // id goes into the widget's name. The tap handler holds its own shared
                    // pointers to lecture and session, so both stay alive after this row's data is
                    // gone.
                    const auto session = box.session;
                    const std::string name =
                        "sync-box-" + std::to_string(lecture->id) + "-" + std::to_string(session->id);
                    auto* area = Gtk::make_managed<SyncSessionBoxArea>(
                        std::move(box), [this, lecture, session] { _model->onSessionTap(*lecture, *session); });
                    area->set_name(name);
                    // The flow box would wrap the area in a child by itself; making the child here
                    // allows keyboard focus to be turned off and stretching to be prevented.
                    auto* child = Gtk::make_managed<Gtk::FlowBoxChild>();
                    child->set_can_focus(false);
                    child->set_halign(Gtk::ALIGN_START);
                    child->set_valign(Gtk::ALIGN_START);
                    child->add(*area);
                    flow->add(*child);
                }
                rowBox->pack_start(*flow, Gtk::PACK_SHRINK);
            }
            rows.pack_start(*rowBox, Gtk::PACK_SHRINK);
            rows.pack_start(*Gtk::make_managed<Gtk::Separator>(Gtk::ORIENTATION_HORIZONTAL), Gtk::PACK_SHRINK);
        }
        // Chosen by the lecture list, not by the boxes: a lecture without sessions still gets its
        // row with the "no sessions" line.
        _body.showContent(!_model->lectures().empty());
    }

    std::shared_ptr<SynchronisationModel> _model;
    sync_widgets::RebuiltBody _body;
    Gtk::Box _toolbar{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Label _title;
    Gtk::Button* _synchronize = nullptr;
    Gtk::Button* _desynchronize = nullptr;
    Gtk::Box _banner{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Image _bannerIcon;
    Gtk::Label _bannerText;
    Gtk::Button _dismiss;
    // The pending idle load. It is renewed at each mapping, not just the first.
    sigc::connection _firstLoad;
    sigc::connection _mapped;
};

}  // namespace

const char* style_sheets::synchronisation() {
    return syncPanelCss;
}

// A null selection is replaced by an empty one, so the model is built with a selection object in
// either case.
SynchronisationPanel::SynchronisationPanel(std::shared_ptr<DataEnvironment> environment,
                                           std::shared_ptr<SelectedEntities> lectures)
    : BasePanel(std::move(environment), "SynchronisationPanel",
                PanelEntity{nullptr, lectures ? std::move(lectures) : std::make_shared<SelectedEntities>()}) {}

// shared_from_this needs the panel to be owned by a shared_ptr already, as it is when the
// registered builder makes it; on a bare object it throws.
std::unique_ptr<BasePanelState> SynchronisationPanel::createState() {
    return std::make_unique<SynchronisationPanelState>(
        std::static_pointer_cast<SynchronisationPanel>(shared_from_this()));
}

// Registers two steps: the builder turns a request into a panel, and the state view turns that
// panel's state into a widget. The name given here must stay equal to the one the constructor
// passes to BasePanel.
void SynchronisationPanel::registerPanel() {
    PanelFactory::registerBuilder("SynchronisationPanel", [](const PanelBuildRequest& request) {
        return std::make_shared<SynchronisationPanel>(request.environment, request.lectures);
    });
    PanelViews::registerStateView<SynchronisationPanel, SynchronisationPanelState>(
        [](SynchronisationPanelState& state) { return std::make_unique<SynchronisationPanelView>(state.model()); });
}

// The panel pointer is copied into the base, not moved, because the model's initialiser still
// reads the environment and lectures from it.
SynchronisationPanelState::SynchronisationPanelState(std::shared_ptr<SynchronisationPanel> panel)
    : BasePanelState(panel), _model(std::make_shared<SynchronisationModel>(panel->environment(), panel->lectures())) {}

SynchronisationPanelState::~SynchronisationPanelState() = default;

// Works without a view too: with no callback set the model just holds the loaded lectures, and a
// view created later draws them in its constructor.
void SynchronisationPanelState::onPanelShowing() {
    _model->loadLectures();
}

}  // namespace morvalen
