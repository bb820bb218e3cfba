#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace morvalen {

// Replaces the names of a school's staff by short codes before anything about the school leaves
// the machine (solver uploads, crash reports). Codes are built from initials: "Ana Maria Rio" →
// "AMR", a second teacher with the same initials → "AMR2". Immutable once built.
class StaffAnonymiser {
public:
    static StaffAnonymiser forNames(const std::vector<std::string>& names);

    // One code per input name, in input order; a name that is blank after trimming is its own code.
    const std::vector<std::string>& codes() const noexcept { return _codes; }
    // The written forms that scrub replaces, longest names first, and the code of each.
    const std::vector<std::string>& variants() const noexcept { return _variants; }

    // The text with every occurrence of a name variant, matched case-insensitively and not
    // touching a letter, digit or underscore on either side, replaced by its code.
    std::string scrub(std::string_view text) const;

private:
    StaffAnonymiser() = default;

    std::vector<std::string> _codes;
    std::vector<std::string> _variants;
    std::vector<std::string> _variantCodes;
    // Each variant case-folded, code point by code point.
    std::vector<std::u32string> _foldedVariants;
};

// The text with every quoted run of two to five name-like words replaced by the same quote
// marks around "***". A single quoted word stays.
std::string redactQuotedNames(std::string_view text);

// An anonymised deep copy of a solver-result upload: teacher names replaced by codes in every
// text, notes and comments emptied, contact fields emptied, creator fields nulled. The argument
// is not changed. Throws when the payload lacks its school body or its teachers are not objects.
nlohmann::ordered_json anonymiseSolverUpload(const nlohmann::ordered_json& payload);

}  // namespace morvalen
