#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/panels/panel_flow_model.h"

namespace morvalen {

class MVObject;
class S;

// Where an itinerary entry's first session lies (its first session in list order, not the earliest).
struct ItineraryTime {
    std::int64_t day = 0;
    std::int64_t slot = 0;
    // Minutes since midnight of that slot in the session's time collection; none when the
    // collection has no such slot.
    std::optional<std::int64_t> startMinutes;

    // Earlier in the week: by day, then by slot.
    bool before(const ItineraryTime& other) const { return day != other.day ? day < other.day : slot < other.slot; }
};

// A set of lectures as numbered cards, ordered by the time of each one's first session or by
// name. Entries are the selected objects; one may be missing (none).
class ItineraryModel : public PanelFlowModel {
public:
    using Entry = std::shared_ptr<MVObject>;

    ItineraryModel(std::shared_ptr<DataEnvironment> environment, std::vector<Entry> entries);

    // "Unknown Lecture" for a missing entry, "Unnamed Lecture" for one without a name.
    static std::string lectureName(const Entry& entry, const S& texts);
    static std::string lectureId(const Entry& entry);
    // The first session's place; none without sessions or while that session is unplaced (an
    // unplaced first session is no scheduled time, so the entry goes last).
    static std::optional<ItineraryTime> scheduledTime(const Entry& entry);
    // "Mon 08:00": the weekday of the day index (from day 7 on "Day " + day number), a space and
    // the slot's start; "HH:00" from the slot index when the collection has no such slot.
    static std::string timeLabel(const ItineraryTime& time, const S& texts);

    // What one card shows, read when the list is loaded or sorted.
    struct Card {
        Entry entry;
        std::string name;
        std::optional<std::string> scheduled;  // the time label, none without a scheduled time
        bool operator==(const Card&) const = default;
    };

    // The displayed order; empty until the first load.
    const std::vector<Entry>& displayed() const noexcept { return _displayed; }
    // The cards of the displayed order.
    const std::vector<Card>& cards() const noexcept { return _cards; }
    // "3 lectures in sequence".
    std::string countText(const S& texts) const;

    // Copies the input and sorts it by time (entries without a time last, in input order); the
    // panel loads on creation, when shown again, on refresh and by "By Time".
    void load();
    // "By Name": the displayed list by name, plain code-unit order (capitals first).
    void sortByName();

private:
    void _sortByTime();
    // Reads the cards of the displayed order and rebuilds the page only when one of them differs
    // from what it shows: the tab loads each time it is shown, mostly to the same cards.
    void _showCards();

    std::vector<Entry> _entries;
    std::vector<Entry> _displayed;
    std::vector<Card> _cards;
    bool _loaded = false;
};

}  // namespace morvalen
