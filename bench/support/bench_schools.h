#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace morvalen {
class School;
}

namespace morvalen::bench {

// The generated schools the solver benchmarks share. The same size and seed always give the same
// school: groups in courses of three, subjects taught by teachers shared across courses, one
// double-slot lab per group in a few shared lab rooms, teacher wishes, a few teacher profiles and
// relations between one-session subjects.
enum class BenchSize { small, medium, large, xlarge, huge };

struct BenchSchoolShape {
    std::string name;
    int groups = 0;
    std::uint64_t seed = 20260501;
};

BenchSchoolShape shapeOf(BenchSize size);
// A school of that many groups (27 sessions each), named after its group count.
BenchSchoolShape shapeOfGroups(int groups);
std::vector<BenchSize> allBenchSizes();

// The school body (the "school" value of a document).
nlohmann::ordered_json benchSchoolBody(const BenchSchoolShape& shape);
std::shared_ptr<School> makeBenchSchool(const BenchSchoolShape& shape);

}  // namespace morvalen::bench
