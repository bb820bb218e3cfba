/*
 * Turns a panel controller into something its container can show, looking up a view builder by the
 * controller's runtime class. Where the registry yields no widget, the panel's own createState()
 * supplies the view instead. Two stand-alone pages, the placeholder and the empty state, share one
 * centred layout. The registry and the list of placeholder types shown are function-local statics
 * that last for the whole process and are changed without a lock.
 */
#include "ui/panels/panel_views.h"

#include <gtkmm.h>

#include <algorithm>
#include <map>

#include "generated/s.h"
#include "ui/panels/error_panel_view.h"
#include "ui/theme/program_style_sheets.h"
#include "ui/theme/program_styles.h"

namespace morvalen {
namespace {

// The panels' rules, over the colours the theme defines for light and dark.
constexpr const char* panelCss = R"css(
.mv-panel { background-color: @mv_background; color: @mv_text_primary; }
.mv-panel-title-bar { background-color: @mv_surface; border-bottom: 1px solid @mv_border; padding: 16px; }
.mv-panel-title-bar label, .mv-title-medium { font-size: 16px; font-weight: 500; }
.mv-tab-bar { background-color: @mv_surface; border-bottom: 1px solid @mv_border; }
.mv-tab-bar > header { background-color: @mv_surface; }
.mv-headline-small { font-size: 24px; }
.mv-body-large { font-size: 16px; }
.mv-body-small { font-size: 12px; }
.mv-muted { color: alpha(@mv_text_primary, 0.6); }
.mv-secondary-icon { color: alpha(@mv_accent, 0.5); }
.mv-error-icon { color: @mv_danger; }
.mv-error-details { background-color: @mv_surface_muted; border-radius: 8px; border: 1px solid @mv_border; }
.mv-error-details-text { font-family: monospace; font-size: 12px; padding: 12px; }
)css";

std::map<std::type_index, PanelViews::Builder>& registry() {
    // Filled on first use, so a registerView call finds the built-in error view already in place
    // and can replace or remove it.
    static std::map<std::type_index, PanelViews::Builder> views = [] {
        std::map<std::type_index, PanelViews::Builder> builtIn;
        builtIn.emplace(std::type_index(typeid(ErrorPanel)), [](const std::shared_ptr<BasePanel>& panel) {
            PanelView view;
            // The static cast holds because build() looks builders up by the exact runtime class,
            // so this one receives only an ErrorPanel.
            view.widget = std::make_unique<ErrorPanelView>(std::static_pointer_cast<ErrorPanel>(panel));
            return view;
        });
        return builtIn;
    }();
    return views;
}

// The column, icon and texts are managed widgets, so each belongs to the container it is packed
// into. The returned page is the one object the caller owns, and destroying it destroys the rest.
std::unique_ptr<Gtk::Widget> centredColumn(const char* iconName, int iconSize, std::vector<Gtk::Widget*> texts) {
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    column->set_halign(Gtk::ALIGN_CENTER);
    column->set_valign(Gtk::ALIGN_CENTER);
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name(iconName, Gtk::ICON_SIZE_DIALOG);
    icon->set_pixel_size(iconSize);
    icon->get_style_context()->add_class("mv-secondary-icon");
    column->pack_start(*icon, Gtk::PACK_SHRINK);
    // The first text sits 16 pixels below the icon, each later one 8 below the text before it.
    int gap = 16;
    for (auto* text : texts) {
        text->set_margin_top(gap);
        column->pack_start(*text, Gtk::PACK_SHRINK);
        gap = 8;
    }
    auto page = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    page->get_style_context()->add_class("mv-panel");
    page->set_center_widget(*column);
    // GTK 3 widgets start hidden, so the whole tree is shown here before it is handed over.
    page->show_all();
    return page;
}

// The label is managed but has no parent yet; the caller must pack it into a container, as
// centredColumn does.
Gtk::Label* styledLabel(const std::string& text, std::initializer_list<const char*> classes) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_justify(Gtk::JUSTIFY_CENTER);
    label->set_line_wrap(true);
    for (const char* name : classes) label->get_style_context()->add_class(name);
    return label;
}

}  // namespace

void PanelViews::registerView(std::type_index panelClass, Builder builder) {
    if (builder) {
        registry()[panelClass] = std::move(builder);
    } else {
        registry().erase(panelClass);
    }
}

PanelView PanelViews::build(const std::shared_ptr<BasePanel>& panel) {
    installProgramStyles();
    // The panel must not be null, since it is dereferenced for its dynamic type. The match is
    // exact: a builder registered for a base class is not found for a class derived from it.
    const auto found = registry().find(std::type_index(typeid(*panel)));
    if (found != registry().end()) {
        PanelView view = found->second(panel);
        // A builder may decline by returning a view without a widget; the panel is then treated as
        // if no builder were registered.
        if (view.widget != nullptr) return view;
    }
    PanelView view;
    view.state = panel->createState();
    return view;
}

static std::vector<std::string>& panelViewsShownPlaceholders() {
    static std::vector<std::string> types;
    return types;
}

std::unique_ptr<Gtk::Widget> PanelViews::placeholder(const std::string& panelType) {
    installProgramStyles();
    auto& shown = panelViewsShownPlaceholders();
    // Each type is recorded once, in the order first shown, however often its placeholder is
    // built.
    if (std::find(shown.begin(), shown.end(), panelType) == shown.end()) shown.push_back(panelType);
    return centredColumn("applications-engineering-symbolic", 48,
                         {styledLabel("Panel: " + panelType, {"mv-body-large"}),
                          styledLabel(S::of().panelNotYetImplemented(), {"mv-body-small", "mv-muted"})});
}

// Returns the live list and not a copy, so a later placeholder() call can extend what the caller
// sees and invalidate iterators into it.
const std::vector<std::string>& PanelViews::placeholderTypes() {
    return panelViewsShownPlaceholders();
}

std::unique_ptr<Gtk::Widget> PanelViews::emptyState() {
    installProgramStyles();
    return centredColumn("dialog-information-symbolic", 64,
                         {styledLabel(S::of().panelSelectItemHint(), {"mv-title-medium", "mv-muted"})});
}

const char* style_sheets::panels() {
    return panelCss;
}

}  // namespace morvalen
