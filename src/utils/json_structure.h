#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace morvalen {

// Measures JSON text before a parser builds anything from it: nesting depth and the number of
// values, members and separators. A recursive parser given text nested far deeper than any real
// document runs out of stack, and a text of empty lists is cheap to send and dear to build.
// Strings are skipped with their escapes; what is not valid JSON is left for the parser to report.
// Returns the reason ("nesting deeper than 64 levels", "more than 1000 elements") when a limit is
// passed, else nothing.
std::optional<std::string> jsonStructureProblem(std::string_view text, int maxNesting, std::size_t maxElements);

}  // namespace morvalen
