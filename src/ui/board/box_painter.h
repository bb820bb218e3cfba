#pragma once

#include <gtkmm.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/app_colors.h"
#include "board/session_labels.h"
#include "objects/model_fwd.h"

namespace morvalen {

class BoardModel;

// The theme's colours as the widget's style sheet defines them, the light set where it does not.
AppColors boardColors(Gtk::Widget& widget);

// An ARGB colour as the cairo source.
void setArgb(const Cairo::RefPtr<Cairo::Context>& cr, std::uint32_t argb, double alphaFactor = 1.0);
void setRgba(const Cairo::RefPtr<Cairo::Context>& cr, const Rgba& colour, double alphaFactor = 1.0);
void roundedRect(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h, double r);
// A themed symbolic icon in the colour, centred on (cx, cy).
void paintIcon(const Cairo::RefPtr<Cairo::Context>& cr, const std::string& name, int size, std::uint32_t argb,
               double cx, double cy);
// One line of text, cut with an ellipsis to the width, centred in the rectangle.
void paintCentredLine(const Cairo::RefPtr<Cairo::Context>& cr, Gtk::Widget& widget, const std::string& text, double x,
                      double y, double w, double h, double size, int weight, std::uint32_t argb, bool mono = false);

// The symbolic icon of a session's status mark; none for no mark.
const char* statusIconName(SessionStatusIcon icon);

struct BoxPaintOptions {
    bool selected = false;
    bool conflict = false;
    bool unplaced = false;
    std::optional<std::uint32_t> colorOverride;
};

// Draws the box that the board chooses for the session (multi-session, multi-lecture, meeting or
// lecture box) into the rectangle, its margins included.
void paintSessionBox(const Cairo::RefPtr<Cairo::Context>& cr, Gtk::Widget& widget, const BoardModel& board,
                     const std::shared_ptr<Session>& session, double x, double y, double w, double h,
                     const BoxPaintOptions& options, const AppColors& theme);

// The tooltip of the box the chooser gives (multi-session or multi-lecture details), or empty.
std::string sessionBoxTooltip(const BoardModel& board, const std::shared_ptr<Session>& session);

// The "×3" badge at the top right of a chip or drag image.
void paintLengthBadge(const Cairo::RefPtr<Cairo::Context>& cr, Gtk::Widget& widget, std::int64_t length, double right,
                      double top);

}  // namespace morvalen
