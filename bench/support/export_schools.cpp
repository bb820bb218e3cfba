/*
 * Supplies the export benches with placed schools and a scratch folder, finishing one measurement
 * before the next school is built, so that generating and laying out a school stays outside the
 * measured callback.
 */
#include "bench/support/export_schools.h"

#include <cstdint>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "bench/support/bench_schools.h"
#include "objects/school.h"
#include "objects/sessions/session.h"
#include "persistence/application_factory.h"
#include "persistence/document_file.h"
#include "time/time_collection.h"

namespace morvalen::bench {

namespace {

std::shared_ptr<School> loadDocument(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return ApplicationFactory::createSchoolFromJson(parseDocumentText(text.str()).at("school"));
}

// The counter runs through the days first, then the slots: with five days of six slots, sessions 0
// to 4 take slot 0 of days 0 to 4, session 5 takes slot 1 of day 0, and session 30 is back at slot
// 0 of day 0.
void layRoundRobin(School& school) {
    const auto grid = school.getTimeCollection();
    if (!grid || grid->getDays() == 0) return;
    std::int64_t next = 0;
    for (const auto& session : school.sessions()) {
        const int day = static_cast<int>(next % grid->getDays());
        const int slots = grid->getNumSlots(day);
        if (slots == 0) continue;
        session->setLocation(day, (next / grid->getDays()) % slots);
        ++next;
    }
}

}  // namespace

void forEachExportSchool(const std::string& sourceDirectory,
                         const std::function<void(const std::string& label, const std::shared_ptr<School>&)>& measure) {
    measure("demo", loadDocument(sourceDirectory + "/tests/data/demo_school_placed.mvx"));
    const auto large = makeBenchSchool(shapeOf(BenchSize::large));
    layRoundRobin(*large);
    measure("large", large);
}

std::filesystem::path makeScratchDirectory(const std::string& benchName) {
    // The process id keeps benches running side by side apart; a second call with the same name in
    // one process gets the same folder, contents included.
    const auto scratch =
        std::filesystem::temp_directory_path() / ("mv-" + benchName + "-" + std::to_string(::getpid()));
    std::filesystem::create_directories(scratch);
    return scratch;
}

}  // namespace morvalen::bench
