#pragma once

#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace morvalen::bench {

// The generated schools the validation and open/save benchmarks share, from about 500 to 8,000
// sessions. An unplaced school has every session free and unplaced; a placed one has each
// group's week filled in turn (a share left free), so teachers shared between groups and the
// lab rooms collide in places and every check has work.
struct ValidationSchoolShape {
    std::string name;
    int groups = 0;  // 27 sessions a group
    bool placed = false;
    // Every session fixed in the first slot of the week: collisions everywhere, tens of thousands
    // of problems.
    bool crowded = false;
};

std::vector<ValidationSchoolShape> validationSchoolShapes();
// A crowded school whose check reports about 60,000 problems.
ValidationSchoolShape crowdedSchoolShape();

// The school body (the "school" value of a document).
nlohmann::ordered_json validationSchoolBody(const ValidationSchoolShape& shape);

// A whole document (metadata and school) as the program saves it.
nlohmann::ordered_json validationSchoolDocument(const ValidationSchoolShape& shape);

}  // namespace morvalen::bench
