/*
 * Decides what the tour shows and what its buttons mean, without touching a widget. buildSteps()
 * makes the list, an index marks the current step, and the texts, counter and button labels are
 * derived from that step. primary() and skip() either move the index themselves or return an
 * Action for the caller to carry out; after activateThenAdvance the caller must call advance()
 * once the action has ended. layout() is independent of the index and works from the rectangle and
 * size it is given.
 */
#include "ui/tour/first_run_tour_model.h"

#include <algorithm>

namespace morvalen {

// With views there are nine steps: explanations at 0 to 4, the offer at 5, guided steps at 6 to 8.
// Without views the offer sits at 4.
std::vector<TourStep> FirstRunTourModel::buildSteps(bool viewsLaidOut) {
    using T = FirstRunTourTarget;
    std::vector<TourStep> steps;
    for (const T target : {T::tree, T::check, T::solve, T::exportReports}) {
        steps.push_back({TourStepKind::explain, target});
    }
    if (viewsLaidOut) {
        steps.push_back({TourStepKind::explain, T::views});
    }
    steps.push_back({TourStepKind::offer, std::nullopt});
    for (const T target : {T::tree, T::check, T::solve}) {
        steps.push_back({TourStepKind::guided, target});
    }
    return steps;
}

// std::clamp is undefined when high is below low, which happens in small windows; there the lower
// bound wins.
double FirstRunTourModel::fit(double value, double low, double high) {
    if (high < low) {
        return low;
    }
    return std::clamp(value, low, high);
}

TourCardLayout FirstRunTourModel::layout(const std::optional<FirstRunTourTarget>& target,
                                         const std::optional<TourRect>& rect, double width, double height) {
    TourCardLayout card;
    // Leaves 16 on both sides: a width of 1000 gives the full 320, a width of 300 gives 268.
    card.width = fit(cardWidth, 0, width - 32);
    const double w = card.width;
    // No rectangle: a centred card without hole or arrow. A height of 800 gives y = (800 - 230) /
    // 2 = 285.
    if (!rect) {
        card.x = (width - w) / 2;
        card.y = fit((height - cardHeightGuess) / 2, 16, height);
    } else {
        const TourRect& r = *rect;
        card.hole = TourRect{r.x - holeMargin, r.y - holeMargin, r.width + 2 * holeMargin, r.height + 2 * holeMargin};
        // The tree gets the card at its right if gap, card and margin fit: with a right edge at
        // 250 and a full card, from a width of 600 on.
        if (target == FirstRunTourTarget::tree && r.right() + 14 + w + 16 <= width) {
            card.x = r.right() + 14;
            card.y = fit(r.y + 48, 16, height / 2);
            card.arrow = TourCardLayout::Arrow::left;
            card.arrowWidth = 8;
            card.arrowHeight = 16;
            // The gap is 14 and the arrow 8, so the tip lies 6 from the target, exactly on the
            // hole's edge. The upward arrow below follows the same sum.
            card.arrowX = card.x - 8;
            card.arrowY = card.y + 20;
        } else {
            const double below = r.bottom() + 14;
            // The real card height is unknown here, so the guess decides. With a height of 800 and
            // a bottom edge at 600, 614 + 230 exceeds 800, and the card goes over the target
            // without an arrow.
            if (below + cardHeightGuess > height) {
                card.x = fit(r.x + 16, 16, width - w - 16);
                card.y = fit(r.y + 48, 16, height - cardHeightGuess);
            } else {
                card.y = below;
                card.x = fit(r.centreX() - w / 2, 16, width - w - 16);
                card.arrow = TourCardLayout::Arrow::up;
                card.arrowWidth = 16;
                card.arrowHeight = 8;
                // The arrow follows the target's centre, not the card's, so it still points right
                // when the card was pushed in from the window's edge.
                card.arrowX = r.centreX() - 8;
                card.arrowY = card.y - 8;
            }
        }
    }
    // At least 120, so a card near the bottom keeps a usable scrolling area.
    card.maxHeight = fit(height - card.y - 16, 120, height);
    return card;
}

int FirstRunTourModel::offerPosition() const {
    for (std::size_t i = 0; i < _steps.size(); ++i) {
        if (_steps[i].kind == TourStepKind::offer) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// False without an offer step, so skip() then closes at once.
bool FirstRunTourModel::inExplanations() const {
    const int offer = offerPosition();
    return offer != -1 && static_cast<int>(_index) < offer;
}

std::optional<std::string> FirstRunTourModel::counter(const S& texts) const {
    const int offer = offerPosition();
    const auto index = static_cast<long long>(_index);
    const auto count = static_cast<long long>(_steps.size());
    if (offer == -1) {
        return texts.firstRunTourStep(index + 1, count);
    }
    // Explanations and guided steps are counted separately. With nine steps and the offer at 5,
    // index 2 shows 3 of 5 and index 7 shows 2 of 3.
    switch (current().kind) {
        case TourStepKind::explain:
            return texts.firstRunTourStep(index + 1, offer);
        case TourStepKind::offer:
            return std::nullopt;
        case TourStepKind::guided:
            return texts.firstRunTourStep(index - offer, count - offer - 1);
    }
    return std::nullopt;
}

std::string FirstRunTourModel::title(const S& texts) const {
    using T = FirstRunTourTarget;
    const TourStep& step = current();
    if (step.kind == TourStepKind::offer) return texts.firstRunTourOfferTitle();
    if (step.kind == TourStepKind::guided) {
        if (step.target == T::tree) return texts.firstRunTourGuidedTreeTitle();
        if (step.target == T::check) return texts.firstRunTourGuidedCheckTitle();
        // Any guided target other than tree or check gets the Solve texts; the same holds in
        // body().
        return texts.firstRunTourGuidedSolveTitle();
    }
    // An explanation without a target is treated as the tree.
    switch (step.target.value_or(T::tree)) {
        case T::tree:
            return texts.firstRunTourTreeTitle();
        case T::check:
            return texts.firstRunTourCheckTitle();
        case T::solve:
            return texts.firstRunTourSolveTitle();
        case T::exportReports:
            return texts.firstRunTourExportTitle();
        case T::views:
            return texts.firstRunTourViewsTitle();
    }
    return {};
}

std::string FirstRunTourModel::body(const S& texts) const {
    using T = FirstRunTourTarget;
    const TourStep& step = current();
    if (step.kind == TourStepKind::offer) return texts.firstRunTourOfferBody();
    if (step.kind == TourStepKind::guided) {
        if (step.target == T::tree) return texts.firstRunTourGuidedTreeBody();
        // The interface's own labels are passed in, so the text names buttons and panels as the
        // user sees them.
        if (step.target == T::check) return texts.firstRunTourGuidedCheckBody(texts.problemsPanelTitle());
        return texts.firstRunTourGuidedSolveBody(texts.canvasToolbarLabelSolve());
    }
    switch (step.target.value_or(T::tree)) {
        case T::tree:
            return texts.firstRunTourTreeBody();
        case T::check:
            return texts.firstRunTourCheckBody(texts.canvasToolbarLabelCheck(), texts.problemsPanelTitle());
        case T::solve:
            return texts.firstRunTourSolveBody(texts.canvasToolbarLabelCheck(), texts.canvasToolbarLabelSolve(),
                                               texts.canvasToolbarLabelApply(), texts.canvasToolbarLabelDiscard());
        case T::exportReports:
            return texts.firstRunTourExportBody(texts.reports());
        case T::views:
            return texts.firstRunTourViewsBody(texts.canvasToolbarLabelDuplicate(), texts.canvasToolbarLabelColumns(),
                                               texts.canvasToolbarLabelRows(), texts.canvasToolbarLabelGrid());
    }
    return {};
}

std::string FirstRunTourModel::secondaryLabel(const S& texts) const {
    return current().kind == TourStepKind::offer ? texts.firstRunTourOfferNo() : texts.firstRunTourSkip();
}

std::string FirstRunTourModel::primaryLabel(const S& texts) const {
    switch (current().kind) {
        case TourStepKind::explain:
            // Lists from buildSteps() end with a guided step, so Done appears only for a list that
            // ends with an explanation.
            return isLast() ? texts.firstRunTourDone() : texts.firstRunTourNext();
        case TourStepKind::offer:
            return texts.firstRunTourOfferYes();
        case TourStepKind::guided:
            return isLast() ? texts.firstRunTourGuidedDoIt() : texts.firstRunTourNext();
    }
    return {};
}

FirstRunTourModel::Action FirstRunTourModel::next() {
    if (isLast()) {
        return Action::close;
    }
    ++_index;
    return Action::stay;
}

FirstRunTourModel::Action FirstRunTourModel::skip() {
    if (inExplanations()) {
        _index = static_cast<std::size_t>(offerPosition());
        return Action::stay;
    }
    return Action::close;
}

FirstRunTourModel::Action FirstRunTourModel::primary() {
    switch (current().kind) {
        case TourStepKind::explain:
            return next();
        case TourStepKind::offer:
            // Needs a step after the offer, as buildSteps() provides; past the end, current()
            // would throw.
            ++_index;
            return Action::stay;
        case TourStepKind::guided:
            // Ensures that both activate results come with a target, which the overlay
            // dereferences unchecked.
            if (!current().target) return Action::stay;
            return isLast() ? Action::closeThenActivate : Action::activateThenAdvance;
    }
    return Action::stay;
}

void FirstRunTourModel::advance() {
    if (!isLast()) {
        ++_index;
    }
}

}  // namespace morvalen
