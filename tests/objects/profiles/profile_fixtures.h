#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "objects/mv_object.h"
#include "objects/profiles/profile_item.h"
#include "objects/session_owner.h"
#include "objects/sessions/session.h"
#include "time/mv_time.h"
#include "time/time_collection.h"

namespace morvalen::profile_fixtures {

// A week of `days` days with `slots` teaching slots of 60 minutes from 08:00.
inline std::shared_ptr<TimeCollection> week(int days = 5, int slots = 8) {
    auto collection = std::make_shared<TimeCollection>("Week");
    collection->initialize(days);
    collection->setSessionsPerDay(slots);
    return collection;
}

// A level matrix of zeros shaped by the collection.
inline LevelMatrix levelsFor(const TimeCollection& collection) {
    LevelMatrix levels;
    for (int day = 0; day < collection.getDays(); ++day) levels.emplace_back(collection.getNumSlots(day), 0);
    return levels;
}

inline MVTime at(int hour, int minute = 0) {
    return MVTime::fromHoursMinutes(hour, minute);
}

// Per-day times from "HH:MM"-free minutes: none where the entry is empty.
inline DayTimes times(std::initializer_list<std::optional<int>> minutes) {
    DayTimes out;
    for (const auto& m : minutes) out.push_back(m ? std::optional<MVTime>(MVTime::fromMinutes(*m)) : std::nullopt);
    return out;
}

// A usage matrix of `days` rows of `slots` flags with the given (day, slot) pairs set.
inline UsageMatrix usage(int days, int slots, const std::vector<std::pair<int, int>>& used) {
    UsageMatrix out(days, std::vector<bool>(slots, false));
    for (const auto& [day, slot] : used) out[day][slot] = true;
    return out;
}

// The (day, slot) cells holding the level.
inline std::set<std::pair<int, int>> cellsAt(const LevelMatrix& levels, std::int64_t level) {
    std::set<std::pair<int, int>> out;
    for (std::size_t d = 0; d < levels.size(); ++d) {
        for (std::size_t s = 0; s < levels[d].size(); ++s) {
            if (levels[d][s] == level) out.emplace(static_cast<int>(d), static_cast<int>(s));
        }
    }
    return out;
}

// The days whose every cell holds 2.
inline std::set<int> blockedDays(const LevelMatrix& levels) {
    std::set<int> out;
    for (std::size_t d = 0; d < levels.size(); ++d) {
        bool all = !levels[d].empty();
        for (const auto cell : levels[d]) all = all && cell == 2;
        if (all) out.insert(static_cast<int>(d));
    }
    return out;
}

// Every cell of the listed days, for comparing against cellsAt.
inline std::set<std::pair<int, int>> wholeDays(const LevelMatrix& levels, std::initializer_list<int> days) {
    std::set<std::pair<int, int>> out;
    for (const int d : days) {
        for (std::size_t s = 0; s < levels[d].size(); ++s) out.emplace(d, static_cast<int>(s));
    }
    return out;
}

// An owner of sessions on its own collection: stands in for a teacher or a group lecture.
class FakeOwner : public MVObject, public SessionOwner {
public:
    explicit FakeOwner(std::shared_ptr<TimeCollection> collection) : _collection(std::move(collection)) {}

    std::shared_ptr<TimeCollection> getTimeCollection() const override { return _collection; }
    std::vector<std::shared_ptr<Session>> getSessions() override { return sessions; }

    // A session on the owner's collection at (day, slot).
    std::shared_ptr<Session> add(std::int64_t day, std::int64_t slot, std::int64_t length = 1,
                                 SessionStatus status = SessionStatus::fixed) {
        auto session = std::make_shared<Session>();
        session->setTimeCollection(_collection);
        session->day = day;
        session->hour = slot;
        session->setBaseLength(length);
        session->status = status;
        sessions.push_back(session);
        return session;
    }

    std::vector<std::shared_ptr<Session>> sessions;

private:
    std::shared_ptr<TimeCollection> _collection;
};

}  // namespace morvalen::profile_fixtures
