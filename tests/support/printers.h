#pragma once

// How gtest shows the core's records in a failure message: by their own text form, not as bytes.
// core_tests sees this header in every file (its precompiled header), so every file prints them alike.

#include <iosfwd>
#include <memory>

namespace morvalen {

class DataChange;
class Session;
class TimetableProblem;

void PrintTo(const TimetableProblem& problem, std::ostream* out);
void PrintTo(const Session& session, std::ostream* out);
void PrintTo(const std::shared_ptr<Session>& session, std::ostream* out);
void PrintTo(const DataChange& change, std::ostream* out);

}  // namespace morvalen
