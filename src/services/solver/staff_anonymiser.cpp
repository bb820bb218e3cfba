/*
 * Replaces staff names by short codes in free text and in a whole solver-result upload. forNames
 * gives each name a code and stores the written forms of the names in lists that share one index;
 * scrub then walks a text once and swaps any stored form for its code. anonymiseSolverUpload
 * gathers the teachers' names from a copy, writes the codes back by position, empties personal
 * fields and lastly scrubs every remaining text. redactQuotedNames works apart from this: it knows
 * no names and goes only by the shape of quoted words.
 */
#include "services/solver/staff_anonymiser.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>

#include <nlohmann/json.hpp>

#include "exceptions/errors.h"
#include "utils/json_read.h"
#include "utils/text.h"
#include "utils/unicode_category.h"

namespace morvalen {

namespace {

// Accented letters read as their plain letter for initials; the lower-case forms map to the
// lower-case plain letter. Built once.
const std::unordered_map<char32_t, char32_t>& plainLetter() {
    static const std::unordered_map<char32_t, char32_t> table = [] {
        const std::pair<char, const char*> rows[] = {
            {'A', "ÀÁÂÃÄÅĀĂĄ"},  {'C', "ÇĆĈĊČ"},    {'D', "Ď"},   {'E', "ÈÉÊËĒĔĖĘĚ"}, {'G', "ĜĞĠĢ"},
            {'H', "Ĥ"},          {'I', "ÌÍÎÏĨĪĬĮ"}, {'J', "Ĵ"},   {'K', "Ķ"},         {'L', "ĹĻĽ"},
            {'N', "ÑŃŅŇ"},       {'O', "ÒÓÔÕÖŌŎŐ"}, {'R', "ŔŖŘ"}, {'S', "ŚŜŞŠ"},      {'T', "ŢŤ"},
            {'U', "ÙÚÛÜŨŪŬŮŰŲ"}, {'W', "Ŵ"},        {'Y', "ÝŸŶ"}, {'Z', "ŹŻŽ"},
        };
        std::unordered_map<char32_t, char32_t> map;
        for (const auto& [plain, letters] : rows) {
            const char32_t upper = static_cast<char32_t>(plain);
            // The two cases of an ASCII letter lie 32 apart ('A' is 65, 'a' is 97), which holds
            // because each row's plain letter is an ASCII capital.
            const char32_t lower = upper + 32;
            for (const char32_t letter : text::decodeUtf8(letters)) {
                map[letter] = upper;
                const auto lowered = text::decodeUtf8(text::toLower(text::encodeUtf8({letter})));
                // A letter whose lower-case form is itself must be left out, or this entry would
                // overwrite the capital one set just above.
                if (lowered.size() == 1 && lowered[0] != letter) {
                    map[lowered[0]] = lower;
                }
            }
        }
        return map;
    }();
    return table;
}

// The word must already be lower case and free of separators; initials splits at dots first, so
// "Mr." arrives here as "mr".
bool isParticle(const std::string& lowerWord) {
    static const char* const particles[] = {"de", "del", "la",  "las", "los", "da", "das", "do", "dos",
                                            "di", "van", "von", "der", "den", "y",  "e",   "i",  "le",
                                            "du", "st",  "mr",  "mrs", "ms",  "dr", "prof"};
    return std::any_of(std::begin(particles), std::end(particles),
                       [&](const char* particle) { return lowerWord == particle; });
}

// Hyphens and apostrophes split words too, so "Rio-Sol" counts as two words when initials are
// taken.
bool isInitialSeparator(char32_t cp) {
    return text::isWhiteSpace(cp) || cp == U'-' || cp == U'.' || cp == U',' || cp == U'\'';
}

// Three capital ASCII letters and optional ASCII digits: already a code.
bool isAlreadyCoded(std::string_view name) {
    // Works on bytes: an accented capital fails because its UTF-8 bytes lie outside A to Z. "AMR"
    // and "AMR2" pass, "AM2" does not.
    if (name.size() < 3) {
        return false;
    }
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const bool ok = i < 3 ? (c >= 'A' && c <= 'Z') : (c >= '0' && c <= '9');
        if (!ok) {
            return false;
        }
    }
    return true;
}

std::u32string firstCodePoints(const std::u32string& word, std::size_t count) {
    return word.substr(0, std::min(count, word.size()));
}

// The result has at least three code points: "Ana Maria Rio" gives "AMR", "Ana Rio" gives "ARI",
// "Rio" gives "RIO", "Li" is padded to "LIX", and a name with no usable word becomes "XXX".
std::string initials(std::string_view name) {
    const auto& plain = plainLetter();
    // Starting with one empty word keeps back() valid. A separator opens a new word only after a
    // non-empty one, so runs of separators add nothing; a trailing separator leaves an empty word
    // that the next loop skips.
    std::vector<std::u32string> words(1);
    for (char32_t cp : text::decodeUtf8(name)) {
        if (const auto it = plain.find(cp); it != plain.end()) {
            cp = it->second;
        }
        if (isInitialSeparator(cp)) {
            if (!words.back().empty()) {
                words.emplace_back();
            }
        } else {
            words.back().push_back(cp);
        }
    }
    std::vector<std::u32string> kept;
    for (const auto& word : words) {
        // The empty test has to come first, since front() on an empty word is undefined. Words
        // that start with a digit or a symbol do not count towards the initials.
        if (word.empty() || !text::isLetter(word.front())) {
            continue;
        }
        const std::string utf8 = text::encodeUtf8(std::vector<char32_t>(word.begin(), word.end()));
        if (isParticle(text::toLower(utf8))) {
            continue;
        }
        kept.push_back(word);
    }
    std::u32string chosen;
    if (kept.size() == 1) {
        chosen = firstCodePoints(kept[0], 3);
    } else if (kept.size() == 2) {
        chosen = firstCodePoints(kept[0], 1) + firstCodePoints(kept[1], 2);
    } else if (kept.size() >= 3) {
        chosen = std::u32string{kept[0][0], kept[1][0], kept[2][0]};
    }
    std::vector<char32_t> upper = text::decodeUtf8(text::toUpper(text::encodeUtf8({chosen.begin(), chosen.end()})));
    // Measured after upper-casing, because that works on the encoded text and the length is only
    // known again here.
    while (upper.size() < 3) {
        upper.push_back(U'X');
    }
    return text::encodeUtf8(upper);
}

std::vector<std::string> splitOnWhiteSpace(std::string_view name) {
    const std::string collapsed = text::collapseWhitespace(name);
    if (collapsed.empty()) {
        return {};
    }
    return text::split(collapsed, ' ');
}

// Gives exactly one code point for each one read, so an index into the folded text is also an
// index into the original. scrub depends on this.
std::u32string folded(std::string_view value) {
    std::u32string out;
    for (const char32_t cp : text::decodeUtf8(value)) {
        out.push_back(text::foldCase(cp));
    }
    return out;
}

// Decides where a name may begin and end in scrub: "Ana Rio" is not found inside "Ana Rios".
bool isWordCharacter(char32_t cp) {
    return cp == U'_' || text::isLetter(cp) || text::isNumber(cp);
}

// The straight marks appear in both the opening and the closing set, as they look the same on
// either side.
bool isOpeningQuote(char32_t cp) {
    return cp == U'\'' || cp == U'"' || cp == U'\u2018' || cp == U'\u201C';
}
bool isClosingQuote(char32_t cp) {
    return cp == U'\'' || cp == U'"' || cp == U'\u2019' || cp == U'\u201D';
}
// U+2019 is accepted inside a word as an apostrophe although it is also a closing quote;
// matchQuotedWords sorts out the two readings by stepping back.
bool continuesNameWord(char32_t cp) {
    return text::isLetter(cp) || text::isMark(cp) || cp == U'.' || cp == U'\u2019' || cp == U'-';
}

// Where a quoted run of name words that starts at `at` (after the opening mark) ends: the index
// after its closing mark. Tries longer words and more words first, as a greedy pattern would.
std::optional<std::size_t> matchQuotedWords(const std::vector<char32_t>& cps, std::size_t at, int wordsBefore) {
    // Each word must start with a letter, so two spaces in a row, or a digit after a space, end
    // the attempt along this path.
    if (at >= cps.size() || !text::isLetter(cps[at])) {
        return std::nullopt;
    }
    std::size_t longest = at + 1;
    while (longest < cps.size() && continuesNameWord(cps[longest])) {
        ++longest;
    }
    const int words = wordsBefore + 1;
    // Shortens the word one code point at a time, down to its first letter. In ‘Ana Rio’ the last
    // word first swallows the closing mark and finds nothing after it; one step back, the mark is
    // seen as the closing quote.
    for (std::size_t end = longest; end > at; --end) {
        // Every level of recursion adds one word, so this limit keeps both the run and the
        // recursion depth at five.
        if (words < 5 && end < cps.size() && cps[end] == U' ') {
            if (const auto found = matchQuotedWords(cps, end + 1, words)) {
                return found;
            }
        }
        // One quoted word is not enough: "Ana" in quotes stays, "Ana Rio" in quotes matches.
        if (words >= 2 && end < cps.size() && isClosingQuote(cps[end])) {
            return end + 1;
        }
    }
    return std::nullopt;
}

// Changes the tree in place. Object keys, numbers, booleans and nulls pass through unchanged.
void scrubAll(Json& value, const StaffAnonymiser& anonymiser) {
    if (value.is_string()) {
        value = anonymiser.scrub(value.get_ref<const std::string&>());
    } else if (value.is_array()) {
        for (auto& element : value) {
            scrubAll(element, anonymiser);
        }
    } else if (value.is_object()) {
        for (auto& [key, inner] : value.items()) {
            if (key == "email" || key == "phoneNumber") {
                // Only a string is emptied, so a contact field that is null stays null.
                if (inner.is_string()) {
                    inner = "";
                }
            } else if (key == "createdBy" || key == "lastModifiedBy") {
                // Dropped whatever it holds, so there is nothing below it to scrub.
                inner = nullptr;
            } else {
                scrubAll(inner, anonymiser);
            }
        }
    }
}

}  // namespace

// The order of the names matters: the first teacher with given initials gets the bare code and
// later ones get a number.
StaffAnonymiser StaffAnonymiser::forNames(const std::vector<std::string>& names) {
    StaffAnonymiser anonymiser;
    std::map<std::string, std::string> codeOfName;
    std::map<std::string, int> madeFromInitials;
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const auto& name : names) {
        const std::string trimmed = text::trim(name);
        if (trimmed.empty()) {
            // Even a blank name takes a place in _codes, so that code number n still belongs to
            // input number n; anonymiseSolverUpload writes the codes back on that basis.
            anonymiser._codes.push_back(name);
            continue;
        }
        // A repeated name shares its first code and does not advance the counter of its initials.
        if (const auto it = codeOfName.find(trimmed); it != codeOfName.end()) {
            anonymiser._codes.push_back(it->second);
            continue;
        }
        std::string code;
        if (isAlreadyCoded(trimmed)) {
            // A code-like name keeps itself and leaves its initials to whoever comes next.
            code = trimmed;
        } else {
            const std::string base = initials(trimmed);
            // Holds the count before this name: 0 gives "AMR", 1 gives "AMR2", 2 gives "AMR3".
            const int before = madeFromInitials[base]++;
            code = before == 0 ? base : base + std::to_string(before + 1);
        }
        codeOfName.emplace(trimmed, code);
        anonymiser._codes.push_back(code);
        if (trimmed != code) {
            pairs.emplace_back(trimmed, code);
        }
    }

    // Longer names first, so a name that holds another teacher's name is replaced as a whole.
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) {
        return text::utf16Length(a.first) > text::utf16Length(b.first);
    });
    for (const auto& [name, code] : pairs) {
        // "Ana Maria Rio" is also looked for as "Maria Rio Ana" and "Maria Rio, Ana".
        std::vector<std::string> forms{name};
        const auto words = splitOnWhiteSpace(name);
        if (words.size() >= 2) {
            const std::vector<std::string> rest(words.begin() + 1, words.end());
            const std::string restText = text::join(rest, " ");
            std::string reordered = restText;
            reordered.append(" ").append(words.front());
            std::string inverted = restText;
            inverted.append(", ").append(words.front());
            for (const auto& form : {reordered, inverted}) {
                // Skips a form that is already listed; for "Ana Ana" the reordered form equals the
                // name itself.
                if (std::find(forms.begin(), forms.end(), form) == forms.end()) {
                    forms.push_back(form);
                }
            }
        }
        for (const auto& form : forms) {
            // A form below four UTF-16 units, such as "Ana", is not searched for in texts. Its
            // teacher still has a code in codes().
            if (text::utf16Length(form) < 4) {
                continue;
            }
            // These three lists must grow together, because scrub uses an index found in
            // _foldedVariants to read _variantCodes.
            anonymiser._variants.push_back(form);
            anonymiser._variantCodes.push_back(code);
            anonymiser._foldedVariants.push_back(folded(form));
        }
    }
    return anonymiser;
}

std::string StaffAnonymiser::scrub(std::string_view input) const {
    if (_variants.empty()) {
        return std::string(input);
    }
    const std::vector<char32_t> cps = text::decodeUtf8(input);
    std::u32string foldedText;
    foldedText.reserve(cps.size());
    for (const char32_t cp : cps) {
        foldedText.push_back(text::foldCase(cp));
    }

    std::string out;
    out.reserve(input.size());
    std::size_t i = 0;
    while (i < cps.size()) {
        std::optional<std::size_t> matched;
        std::size_t matchedEnd = 0;
        if (i == 0 || !isWordCharacter(cps[i - 1])) {
            // The first form that fits wins, so the order set by forNames decides: the text "Ana
            // Maria Rio" takes that name's code and not the code of a teacher called "Ana Maria".
            for (std::size_t v = 0; v < _foldedVariants.size(); ++v) {
                const std::u32string& variant = _foldedVariants[v];
                // compare stops at the end of the text, so a form longer than what is left is
                // simply unequal and needs no range check.
                if (foldedText.compare(i, variant.size(), variant) != 0) {
                    continue;
                }
                const std::size_t end = i + variant.size();
                if (end < cps.size() && isWordCharacter(cps[end])) {
                    continue;
                }
                matched = v;
                matchedEnd = end;
                break;
            }
        }
        if (matched) {
            // The code goes straight to the output and the scan resumes after the name, so
            // inserted codes are not searched again in this pass.
            out += _variantCodes[*matched];
            i = matchedEnd;
        } else {
            text::appendUtf8(out, cps[i]);
            ++i;
        }
    }
    return out;
}

// When a quote opens no matching run, it is copied and the scan moves on by one code point, so a
// later quote can still open one.
std::string redactQuotedNames(std::string_view input) {
    const std::vector<char32_t> cps = text::decodeUtf8(input);
    std::string out;
    out.reserve(input.size());
    std::size_t i = 0;
    while (i < cps.size()) {
        if (isOpeningQuote(cps[i])) {
            if (const auto end = matchQuotedWords(cps, i + 1, 0)) {
                text::appendUtf8(out, cps[i]);
                out += "***";
                // The match ends one past the closing mark, so the code point before it is that
                // mark, kept in its own style: ‘Ana Rio’ becomes ‘***’.
                text::appendUtf8(out, cps[*end - 1]);
                i = *end;
                continue;
            }
        }
        text::appendUtf8(out, cps[i]);
        ++i;
    }
    return out;
}

Json anonymiseSolverUpload(const Json& payload) {
    // A round trip through the encoded form: the copy holds plain JSON values only, and a payload
    // that cannot be encoded fails here instead of being sent half-scrubbed.
    Json copy = Json::parse(payload.dump());
    if (!copy.is_object()) {
        throw FormatError("Solver upload payload is not a map");
    }
    // contains is asked first because operator[] on a changeable object would add the missing key.
    Json* outer = copy.contains("school") ? &copy["school"] : nullptr;
    if (!outer || !outer->is_object()) {
        throw FormatError("Solver upload payload has no school export");
    }
    Json* body = outer->contains("school") ? &(*outer)["school"] : nullptr;
    if (!body || !body->is_object()) {
        throw FormatError("Solver upload payload has no school body");
    }

    // Stands in when there is no list of teachers: the loops below then do nothing, while scrubAll
    // still clears contact and creator fields.
    Json emptyList = Json::array();
    Json* professors = &emptyList;
    if (readList(*body, "professors") != nullptr) {
        professors = &(*body)["professors"];
    }
    std::vector<std::string> names;
    for (const auto& entry : *professors) {
        // Stops at the first entry that is not an object; the second loop relies on every entry
        // being one.
        if (!entry.is_object()) {
            throw TypeError("Teacher entry of the solver upload is not a map");
        }
        names.push_back(readText(entry, "name"));
    }
    const StaffAnonymiser anonymiser = StaffAnonymiser::forNames(names);

    std::size_t index = 0;
    for (auto& entry : *professors) {
        // Both loops walk the same list in the same order, so the running index meets the code
        // made from this entry's name.
        entry["name"] = anonymiser.codes()[index++];
        for (const char* key : {"notes", "additional"}) {
            // Emptied only where present, so no key is added here; importParameters below is set
            // on every teacher, even where it was missing.
            if (entry.contains(key)) {
                entry[key] = "";
            }
        }
        entry["importParameters"] = Json::object();
        if (entry.contains("comments") && entry["comments"].is_array()) {
            for (auto& comment : entry["comments"]) {
                if (comment.is_object()) {
                    comment["comment"] = "";
                }
            }
        }
    }

    // Runs over the whole copy, so names mentioned outside the list of teachers are replaced too.
    scrubAll(copy, anonymiser);
    return copy;
}

}  // namespace morvalen
