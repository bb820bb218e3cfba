#pragma once

#include <gtkmm/drawingarea.h>

#include <chrono>

#include "interfaces/timer.h"
#include "ui/problems/auto_check_countdown_model.h"

namespace morvalen {

class Executor;

// The small clock of the problems panel's header: a 14 x 14 disc whose sector fills clockwise
// as the re-check period runs out, with the time left in its tooltip. Follows the executor's
// clock twice a second while it exists.
class AutoCheckCountdown : public Gtk::DrawingArea {
public:
    using WallTime = std::chrono::system_clock::time_point;

    AutoCheckCountdown(Executor& executor, WallTime reference);
    ~AutoCheckCountdown() override;

    // A new period began: start again at the full interval.
    void setReference(WallTime reference);
    const problems_view::CountdownFace& face() const noexcept { return _face; }
    const problems_view::SweepPainter& painter() const noexcept { return _painter; }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

private:
    void _tick();

    Executor& _executor;
    WallTime _reference;
    problems_view::CountdownFace _face;
    problems_view::SweepPainter _painter;
    Timer _timer;
};

}  // namespace morvalen
