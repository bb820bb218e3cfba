/*
 * Turns a list of selected objects into ordered cards of name and time label. Loading goes back to
 * the input list, sorts it by time and reads the cards; sorting by name reorders what is displayed
 * and reads them again. Both end in one step that asks for a rebuild only when the cards differ.
 * The input list itself is never reordered, so a load undoes a sort by name.
 */
#include "ui/panels/planning/itinerary_model.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <utility>

#include "board/board_geometry.h"
#include "generated/s.h"
#include "objects/mv_object.h"
#include "objects/session_owner.h"
#include "objects/sessions/session.h"
#include "time/mv_interval.h"
#include "time/mv_time.h"

namespace morvalen {

ItineraryModel::ItineraryModel(std::shared_ptr<DataEnvironment> environment, std::vector<Entry> entries)
    : PanelFlowModel(std::move(environment)), _entries(std::move(entries)) {
    // The order by time is ready from here on, but the cards stay empty until load() reads them.
    _displayed = _entries;
    _sortByTime();
}

std::string ItineraryModel::lectureName(const Entry& entry, const S& texts) {
    if (!entry) return texts.itineraryPanelUnknownLecture();
    const std::string name = entry->getName();
    return name.empty() ? texts.itineraryPanelUnnamedLecture() : name;
}

std::string ItineraryModel::lectureId(const Entry& entry) {
    return entry ? std::to_string(entry->id) : std::string();
}

std::optional<ItineraryTime> ItineraryModel::scheduledTime(const Entry& entry) {
    auto* owner = dynamic_cast<SessionOwner*>(entry.get());
    if (owner == nullptr) return std::nullopt;
    try {
        const auto sessions = owner->getSessions();
        if (sessions.empty() || !sessions.front()) return std::nullopt;
        const auto& first = sessions.front();
        // A negative day or hour counts as unplaced; this also keeps the table index in
        // timeLabel() from going below zero.
        if (first->day < 0 || first->hour < 0) return std::nullopt;
        ItineraryTime time{first->day, first->hour, std::nullopt};
        if (const auto interval = first->getInterval()) time.startMinutes = interval->getStartMinutes();
        return time;
    } catch (const std::exception&) {
        // An entry whose sessions can't be read counts as one without a time, so it doesn't stop
        // the whole list from loading.
        return std::nullopt;
    }
}

std::string ItineraryModel::timeLabel(const ItineraryTime& time, const S& texts) {
    static const std::vector<std::string (S::*)() const> shortDays = {
        &S::mondayShort, &S::tuesdayShort,  &S::wednesdayShort, &S::thursdayShort,
        &S::fridayShort, &S::saturdayShort, &S::sundayShort};
    // Day 0 gives the Monday text and day 6 the Sunday text; day 7 is past the table and is shown
    // as day number 8.
    const std::string day = time.day < 7 ? (texts.*shortDays[static_cast<std::size_t>(time.day)])()
                                         : texts.fixSessionsPanelDayNumber(time.day + 1);
    std::string clock;
    if (time.startMinutes) {
        clock = MVTime::fromMinutes(*time.startMinutes).toString();
    } else {
        // 24 bytes hold the longest result: 20 characters for a 64-bit number with its sign, 3 for
        // ":00" and the closing null. Slot 8 gives "08:00".
        char buffer[24];
        std::snprintf(buffer, sizeof buffer, "%02lld:00", static_cast<long long>(time.slot));
        clock = buffer;
    }
    return day + " " + clock;
}

std::string ItineraryModel::countText(const S& texts) const {
    return texts.itineraryPanelLecturesInSequence(static_cast<long long>(_displayed.size()));
}

void ItineraryModel::load() {
    _displayed = _entries;
    _sortByTime();
    _showCards();
}

void ItineraryModel::_showCards() {
    const S texts = S::of();
    std::vector<Card> cards;
    cards.reserve(_displayed.size());
    for (const auto& entry : _displayed) {
        Card card{entry, lectureName(entry, texts), std::nullopt};
        if (const auto time = scheduledTime(entry)) card.scheduled = timeLabel(*time, texts);
        cards.push_back(std::move(card));
    }
    // Without _loaded, a first load of no entries would compare empty with empty and never ask for
    // the page.
    if (_loaded && cards == _cards) return;
    _loaded = true;
    _cards = std::move(cards);
    _requestRebuild();
}

void ItineraryModel::sortByName() {
    const S texts = S::of();
    std::vector<std::pair<std::string, Entry>> named;
    named.reserve(_displayed.size());
    for (const auto& entry : _displayed) named.emplace_back(lectureName(entry, texts), entry);
    // The sort is stable, so entries of the same name keep the order they were displayed in, which
    // is by time after a load.
    std::stable_sort(named.begin(), named.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    _displayed.clear();
    for (auto& [name, entry] : named) _displayed.push_back(std::move(entry));
    _showCards();
}

void ItineraryModel::_sortByTime() {
    std::vector<std::pair<std::optional<ItineraryTime>, Entry>> timed;
    timed.reserve(_displayed.size());
    for (const auto& entry : _displayed) timed.emplace_back(scheduledTime(entry), entry);
    std::stable_sort(timed.begin(), timed.end(), [](const auto& a, const auto& b) {
        // An entry with a time goes before one without; two without count as equal and keep their
        // order. The input none, Tuesday slot 0, Monday slot 3 becomes Monday, Tuesday, none.
        if (!a.first || !b.first) return a.first.has_value() && !b.first.has_value();
        return a.first->before(*b.first);
    });
    _displayed.clear();
    for (auto& [time, entry] : timed) _displayed.push_back(std::move(entry));
}

}  // namespace morvalen
