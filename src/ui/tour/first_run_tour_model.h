#pragma once

#include <optional>
#include <string>
#include <vector>

#include "generated/s.h"

namespace morvalen {

// The places the tour points at, in index order.
enum class FirstRunTourTarget { tree, check, solve, exportReports, views };

enum class TourStepKind { explain, offer, guided };

struct TourStep {
    TourStepKind kind = TourStepKind::explain;
    std::optional<FirstRunTourTarget> target;
    friend bool operator==(const TourStep&, const TourStep&) = default;
};

struct TourRect {
    double x = 0, y = 0, width = 0, height = 0;
    double right() const { return x + width; }
    double bottom() const { return y + height; }
    double centreX() const { return x + width / 2; }
    friend bool operator==(const TourRect&, const TourRect&) = default;
};

// Where the card goes for one step, and what the scrim cuts out.
struct TourCardLayout {
    double x = 0, y = 0, width = 0, maxHeight = 0;
    enum class Arrow { none, up, left } arrow = Arrow::none;
    double arrowX = 0, arrowY = 0, arrowWidth = 0, arrowHeight = 0;
    // The target grown by holeMargin on every side.
    std::optional<TourRect> hole;
};

// The tour's rules, GTK-free: the step list, the counter, the texts, the card's place and the
// step logic of the overlay's buttons.
class FirstRunTourModel {
public:
    static constexpr double cardWidth = 320;
    static constexpr double cardHeightGuess = 230;
    static constexpr double holeMargin = 6;
    static constexpr double holeRadius = 10;
    static constexpr double ringWidth = 3;
    static constexpr double scrimOpacity = 0.45;

    // Explanations of tree, check, solve, export (and views when laid out), the offer, then the
    // guided tree, check and solve.
    static std::vector<TourStep> buildSteps(bool viewsLaidOut);
    // low when high is below low, else value clamped into low..high.
    static double fit(double value, double low, double high);
    static TourCardLayout layout(const std::optional<FirstRunTourTarget>& target, const std::optional<TourRect>& rect,
                                 double width, double height);

    explicit FirstRunTourModel(std::vector<TourStep> steps) : _steps(std::move(steps)) {}

    const std::vector<TourStep>& steps() const noexcept { return _steps; }
    std::size_t index() const noexcept { return _index; }
    const TourStep& current() const { return _steps.at(_index); }
    std::optional<FirstRunTourTarget> target() const { return current().target; }
    bool isLast() const { return _index + 1 >= _steps.size(); }
    // -1 when there is no offer step.
    int offerPosition() const;
    bool inExplanations() const;

    // "N of M", or none on the offer.
    std::optional<std::string> counter(const S& texts) const;
    std::string title(const S& texts) const;
    std::string body(const S& texts) const;
    std::string secondaryLabel(const S& texts) const;
    std::string primaryLabel(const S& texts) const;

    // What a button asks the overlay to do.
    enum class Action { stay, close, activateThenAdvance, closeThenActivate };
    // Next on an explanation, Yes on the offer: advance, or close on the last step.
    Action next();
    // Skip / No / Escape: to the offer from an explanation, otherwise close.
    Action skip();
    // The main button, whatever the step.
    Action primary();
    // After the activation of a guided step completed.
    void advance();

private:
    std::vector<TourStep> _steps;
    std::size_t _index = 0;
};

}  // namespace morvalen
