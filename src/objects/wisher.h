#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "utils/change_notifier.h"

namespace morvalen {

class JsonTextWriter;
class TimeCollection;
class MVInterval;

// A wish grid: for every slot of the owner's week grid how welcome the owner is there
// (0 good, 1 discouraged, 2 impossible). Shaped like the bound time collection: one row per
// day, one cell per slot. The grid stores any integer it is given; only setWish notifies.
class Wisher : public ChangeNotifier {
public:
    using Grid = std::vector<std::vector<std::int64_t>>;

    static constexpr std::int64_t good = 0;
    static constexpr std::int64_t discouraged = 1;
    static constexpr std::int64_t impossible = 2;

    Wisher() = default;
    ~Wisher() override = default;

    // Binds the collection (not owned). An empty grid is built at once; a grid that already has
    // days keeps its shape, whatever it is.
    void setTimeCollection(const std::shared_ptr<TimeCollection>& collection);
    std::shared_ptr<TimeCollection> getTimeCollection() const noexcept { return _timeCollection.lock(); }
    // Rebuilds the grid from the bound collection with every cell good; earlier values are
    // dropped. Nothing without a collection. No notification.
    void timeChanged();

    // The stored value; 0 outside the grid.
    virtual std::int64_t getWish(int day, int slot) const;
    // Stores the value and notifies; outside the grid changes nothing and logs a warning.
    void setWish(int day, int slot, std::int64_t value);
    // The strongest wish (at most 2) among the cells the interval covers in the bound
    // collection; 0 without a collection or when the interval starts or ends outside every slot.
    std::int64_t getWishForInterval(const MVInterval& interval) const;
    // The same, given the first and last slots of its day the interval covers in `collection`
    // as getWishForInterval finds them (-1 for none): one asking many wishers about one
    // interval finds them once. A wisher bound to another collection finds them itself.
    std::int64_t getWishForSlots(const MVInterval& interval, const TimeCollection& collection, int first,
                                 int last) const;

    const Grid& getWishes() const noexcept { return _wishes; }

    // {"wishes": [[...], ...]}; the time collection is not written.
    nlohmann::ordered_json toJson() const;
    // Writes the text of toJson() without building its tree.
    void writeJson(JsonTextWriter& out) const;
    // Never fails: every fault gives a usable grid and a log line. The result has no time
    // collection and keeps the grid as read.
    static std::shared_ptr<Wisher> fromJson(const nlohmann::ordered_json& map);

protected:
    Grid _wishes;

private:
    std::int64_t _worstInSlots(std::int64_t day, int first, int last) const;

    std::weak_ptr<TimeCollection> _timeCollection;
};

// The wisher rooms create; it behaves as a plain wisher.
class SimpleWisher : public Wisher {};

}  // namespace morvalen
