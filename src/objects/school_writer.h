#pragma once

namespace morvalen {

class JsonTextWriter;
class School;

// The school body straight to text: the keys, order and values of School::toJson(), without
// building the school's tree. With autolocatedAsFree every autolocated session is written free,
// as Save stores a school.
void writeSchoolJson(JsonTextWriter& out, const School& school, bool autolocatedAsFree);

}  // namespace morvalen
