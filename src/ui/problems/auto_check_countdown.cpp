/*
 * Draws a pie that fills as the re-check period passes. A periodic timer calls _tick, which asks
 * the model for the current face, refreshes the tooltip and stores a new painter if something
 * visible changed. on_draw reads just that stored painter, so time and theme colours enter through
 * _tick and a redraw for another cause shows the same state.
 */
#include "ui/problems/auto_check_countdown.h"

#include <gtkmm.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "interfaces/clock.h"
#include "interfaces/executor.h"

namespace morvalen {

namespace {

// Looks the colour up by name in the widget's current style and uses the fallback when the theme
// does not define it. Channels go from 0..1 to 0..255 with rounding, so 0.5 becomes 128; note that
// Rgba takes alpha first.
Rgba themeColour(Gtk::Widget& widget, const char* name, const Rgba& fallback) {
    Gdk::RGBA colour;
    if (!widget.get_style_context()->lookup_color(name, colour)) return fallback;
    const auto channel = [](double value) { return static_cast<std::uint8_t>(std::lround(value * 255.0)); };
    return Rgba{channel(colour.get_alpha()), channel(colour.get_red()), channel(colour.get_green()),
                channel(colour.get_blue())};
}

void setSource(const Cairo::RefPtr<Cairo::Context>& cr, const Rgba& colour) {
    cr->set_source_rgba(colour.r / 255.0, colour.g / 255.0, colour.b / 255.0, colour.a / 255.0);
}

}  // namespace

AutoCheckCountdown::AutoCheckCountdown(Executor& executor, WallTime reference)
    : _executor(executor), _reference(reference), _timer(executor) {
    set_size_request(problems_view::countdownSide, problems_view::countdownSide);
    set_halign(Gtk::ALIGN_CENTER);
    set_valign(Gtk::ALIGN_CENTER);
    set_name("auto-check-countdown");
    // Real progress lies in 0..1, so -1 makes the first _tick differ from the painter and store
    // its colours.
    _painter.progress = -1.0;
    _tick();
    _timer.startPeriodic(problems_view::countdownTick, [this] { _tick(); });
}

AutoCheckCountdown::~AutoCheckCountdown() {
    // The timer's callback captures this, so it must not run once destruction has begun.
    _timer.stop();
}

void AutoCheckCountdown::setReference(WallTime reference) {
    if (reference == _reference) return;
    _reference = reference;
    // Updates face and tooltip at once instead of waiting up to half a second for the next tick.
    _tick();
}

void AutoCheckCountdown::_tick() {
    _face = problems_view::countdownAt(_reference, _executor.clock().wallNow());
    if (get_tooltip_text() != _face.label) set_tooltip_text(_face.label);
    const AppColors& fallback = AppColors::light();
    problems_view::SweepPainter next{_face.progress, themeColour(*this, "mv_accent", fallback.accent),
                                     themeColour(*this, "mv_accent_soft", fallback.accentSoft)};
    // Once the period is over progress stays at 1, so later ticks cause no redraw unless a theme
    // colour changes.
    if (problems_view::shouldRepaint(next, _painter)) {
        _painter = next;
        queue_draw();
    }
}

bool AutoCheckCountdown::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double side = std::min(get_allocated_width(), get_allocated_height());
    const auto geometry = problems_view::sweepGeometry(side, _painter.progress);
    // Centres the square drawing area when the allocation is wider or taller than it.
    cr->translate((get_allocated_width() - side) / 2.0, (get_allocated_height() - side) / 2.0);
    setSource(cr, _painter.track);
    cr->arc(geometry.centreX, geometry.centreY, geometry.radius, 0, 2 * M_PI);
    cr->fill();
    if (geometry.hasSector) {
        setSource(cr, _painter.sweep);
        // Starting at the centre makes the arc join it by a straight edge, and closing the path
        // adds the other edge of the sector.
        cr->move_to(geometry.centreX, geometry.centreY);
        cr->arc(geometry.centreX, geometry.centreY, geometry.radius, geometry.startAngle, geometry.endAngle);
        cr->close_path();
        cr->fill();
    }
    // The ring comes last so that it stays visible over both the track and the sector.
    setSource(cr, _painter.sweep);
    cr->set_line_width(geometry.ringWidth);
    cr->arc(geometry.centreX, geometry.centreY, geometry.ringRadius, 0, 2 * M_PI);
    cr->stroke();
    return true;
}

}  // namespace morvalen
