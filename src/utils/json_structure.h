#pragma once

#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace morvalen {

// What a text may hold before a parser builds anything from it.
struct JsonStructureLimits {
    int maxNesting = 64;
    std::size_t maxElements = 1000;
    // Members of any one object: a parser that keeps members in order finds each key by scanning
    // those before it, so one object of many keys costs the square of its size.
    std::size_t maxObjectMembers = std::numeric_limits<std::size_t>::max();
};

// Measures JSON text before a parser builds anything from it: nesting depth, the number of
// values, members and separators, and the members of each object. A recursive parser given text
// nested far deeper than any real document runs out of stack, and a text of empty lists is cheap
// to send and dear to build. Strings are skipped with their escapes; what is not valid JSON is
// left for the parser to report. Returns the reason ("nesting deeper than 64 levels", "more than
// 1000 elements", "an object of more than 100 members") when a limit is passed, else nothing.
std::optional<std::string> jsonStructureProblem(std::string_view text, const JsonStructureLimits& limits);
std::optional<std::string> jsonStructureProblem(std::string_view text, int maxNesting, std::size_t maxElements);

// What jsonStructureProblem counts in a text: its elements and the deepest level of containers
// (a text of one list is 1 deep). A writer that counts the same as it writes spares reading its
// text again.
struct JsonStructure {
    std::size_t elements = 0;
    int deepestLevel = 0;
    friend bool operator==(const JsonStructure&, const JsonStructure&) = default;
};
// The counts jsonStructureProblem would make in text, without limits.
JsonStructure measureJsonStructure(std::string_view text);

}  // namespace morvalen
