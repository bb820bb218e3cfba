#include "objects/profiles/profile.h"

#include <algorithm>

#include "objects/not_implemented.h"
#include "objects/school.h"
#include "time/time_collection.h"

namespace morvalen {

Profile::Profile(std::string name) : MVObject(std::move(name)) {}

Profile::~Profile() = default;

void Profile::setSchool(const std::shared_ptr<School>&) { notImplementedYet("Profile::setSchool"); }

std::shared_ptr<TimeCollection> Profile::getTimeCollection() const {
    if (auto applied = _appliedTimeCollection.lock()) return applied;
    if (auto school = getSchool()) return school->getTimeCollection();
    return nullptr;
}

void Profile::applyTimeCollection(const std::shared_ptr<TimeCollection>&) {
    notImplementedYet("Profile::applyTimeCollection");
}

void Profile::ensureTimeBoundaries() { notImplementedYet("Profile::ensureTimeBoundaries"); }

void Profile::_deriveTimeBoundaries() { notImplementedYet("Profile::_deriveTimeBoundaries"); }

void Profile::activate(ProfileItem* item) {
    if (!item) return;
    if (std::find(_activeItems.begin(), _activeItems.end(), item) == _activeItems.end()) _activeItems.push_back(item);
}

void Profile::deActivate(ProfileItem* item) { std::erase(_activeItems, item); }

ProfileValue Profile::getValue(std::string_view) const { notImplementedYet("Profile::getValue"); }

void Profile::setValue(std::string_view, std::string_view) { notImplementedYet("Profile::setValue"); }

void Profile::updateArrays(MVObject&) { notImplementedYet("Profile::updateArrays"); }

UsageMatrix Profile::getUsage() const { return _usage ? *_usage : UsageMatrix{}; }

void Profile::calculate(MVObject&, const TimeCollection&, LevelMatrix&, const DayTimes&, const DayTimes&,
                        const std::vector<std::int64_t>&, const UsageMatrix&) {
    notImplementedYet("Profile::calculate");
}

int dayGapSlots(const UsageMatrix&, const TimeCollection&, int) { notImplementedYet("dayGapSlots"); }

int gapSlotsAfterPlacing(const UsageMatrix&, const TimeCollection&, int, int) {
    notImplementedYet("gapSlotsAfterPlacing");
}

}  // namespace morvalen
