#include "objects/profiles/professor_profile.h"

#include <nlohmann/json.hpp>

#include "objects/not_implemented.h"

namespace morvalen {

// The items come with the teacher items; until then a profile is built without them and every
// member that reads or writes an item fails loudly.
ProfessorProfile::ProfessorProfile(std::string name) : Profile(std::move(name)) {}

ProfessorProfile::~ProfessorProfile() = default;

void ProfessorProfile::initItems() { notImplementedYet("ProfessorProfile::initItems"); }

std::int64_t ProfessorProfile::freeAfternoons() const { notImplementedYet("ProfessorProfile::freeAfternoons"); }
void ProfessorProfile::setFreeAfternoons(std::int64_t) { notImplementedYet("ProfessorProfile::setFreeAfternoons"); }
std::int64_t ProfessorProfile::freeDays() const { notImplementedYet("ProfessorProfile::freeDays"); }
void ProfessorProfile::setFreeDays(std::int64_t) { notImplementedYet("ProfessorProfile::setFreeDays"); }
std::int64_t ProfessorProfile::freeMornings() const { notImplementedYet("ProfessorProfile::freeMornings"); }
void ProfessorProfile::setFreeMornings(std::int64_t) { notImplementedYet("ProfessorProfile::setFreeMornings"); }
std::int64_t ProfessorProfile::maxGaps() const { notImplementedYet("ProfessorProfile::maxGaps"); }
void ProfessorProfile::setMaxGaps(std::int64_t) { notImplementedYet("ProfessorProfile::setMaxGaps"); }
std::int64_t ProfessorProfile::minGaps() const { notImplementedYet("ProfessorProfile::minGaps"); }
void ProfessorProfile::setMinGaps(std::int64_t) { notImplementedYet("ProfessorProfile::setMinGaps"); }
std::int64_t ProfessorProfile::maxPermanenceHours() const {
    notImplementedYet("ProfessorProfile::maxPermanenceHours");
}
void ProfessorProfile::setMaxPermanenceHours(std::int64_t) {
    notImplementedYet("ProfessorProfile::setMaxPermanenceHours");
}
std::int64_t ProfessorProfile::minPermanenceHours() const {
    notImplementedYet("ProfessorProfile::minPermanenceHours");
}
void ProfessorProfile::setMinPermanenceHours(std::int64_t) {
    notImplementedYet("ProfessorProfile::setMinPermanenceHours");
}
std::int64_t ProfessorProfile::maxDailyPermanenceHours() const {
    notImplementedYet("ProfessorProfile::maxDailyPermanenceHours");
}
void ProfessorProfile::setMaxDailyPermanenceHours(std::int64_t) {
    notImplementedYet("ProfessorProfile::setMaxDailyPermanenceHours");
}
std::int64_t ProfessorProfile::maxContinuousSessions() const {
    notImplementedYet("ProfessorProfile::maxContinuousSessions");
}
void ProfessorProfile::setMaxContinuousSessions(std::int64_t) {
    notImplementedYet("ProfessorProfile::setMaxContinuousSessions");
}
std::int64_t ProfessorProfile::maxDailySessions() const { notImplementedYet("ProfessorProfile::maxDailySessions"); }
void ProfessorProfile::setMaxDailySessions(std::int64_t) {
    notImplementedYet("ProfessorProfile::setMaxDailySessions");
}
std::int64_t ProfessorProfile::minDailySessions() const { notImplementedYet("ProfessorProfile::minDailySessions"); }
void ProfessorProfile::setMinDailySessions(std::int64_t) {
    notImplementedYet("ProfessorProfile::setMinDailySessions");
}

void ProfessorProfile::setValue(std::string_view, std::string_view) {
    notImplementedYet("ProfessorProfile::setValue");
}

nlohmann::ordered_json ProfessorProfile::toJson() const { notImplementedYet("ProfessorProfile::toJson"); }

std::shared_ptr<ProfessorProfile> ProfessorProfile::fromJson(const nlohmann::ordered_json&) {
    notImplementedYet("ProfessorProfile::fromJson");
}

}  // namespace morvalen
