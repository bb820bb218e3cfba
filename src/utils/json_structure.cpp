/*
 * Two scanners walk raw JSON text byte by byte and count its structure without building a tree.
 * One stops at the first limit passed and returns the reason, the other returns the totals. Both
 * skip string contents through afterString, so brackets and commas inside strings do not count,
 * and both must count alike for their results to agree.
 */
#include "utils/json_structure.h"

#include <algorithm>
#include <vector>

namespace morvalen {

namespace {

// Past the closing quote of a string whose opening quote is just before p, escapes skipped.
const char* afterString(const char* p, const char* end) {
    while (p != end) {
        const char s = *p++;
        if (s == '\\') {
            // The escaped character is skipped unseen, so \" does not close the string, while in
            // \\" the quote does. An unterminated string ends at end.
            if (p != end) ++p;
        } else if (s == '"') {
            break;
        }
    }
    return p;
}

}  // namespace

std::optional<std::string> jsonStructureProblem(std::string_view text, const JsonStructureLimits& limits) {
    // Per open container: whether it is an object, and its separators so far.
    struct Open {
        bool object;
        std::size_t separators;
    };
    // Open containers are kept on the heap instead of by recursion, so deep input cannot exhaust
    // the stack here.
    std::vector<Open> open;
    std::size_t elements = 0;
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p != end) {
        const char c = *p++;
        switch (c) {
            case '"':
                p = afterString(p, end);
                ++elements;
                break;
            case '[':
            case '{':
                // Tested before the push: with a limit of 64, the 65th open container is refused.
                if (open.size() >= static_cast<std::size_t>(limits.maxNesting)) {
                    return "nesting deeper than " + std::to_string(limits.maxNesting) + " levels";
                }
                open.push_back({c == '{', 0});
                ++elements;
                break;
            case ']':
            case '}':
                // An unmatched closer is ignored, and the kind of bracket is not compared.
                if (!open.empty()) open.pop_back();
                break;
            case ',':
                // Commas in lists add to the elements only. In an object with a limit of 100
                // members, the 100th comma announces member 101 and is refused.
                ++elements;
                // n separators part n + 1 members.
                if (!open.empty() && open.back().object && ++open.back().separators >= limits.maxObjectMembers) {
                    return "an object of more than " + std::to_string(limits.maxObjectMembers) + " members";
                }
                break;
            default:
                // Other bytes, digits and literals included, add nothing, so the check below is
                // skipped. [1,2] counts 2: the bracket and the comma.
                continue;
        }
        if (elements > limits.maxElements) return "more than " + std::to_string(limits.maxElements) + " elements";
    }
    return std::nullopt;
}

JsonStructure measureJsonStructure(std::string_view text) {
    JsonStructure measured;
    int level = 0;
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p != end) {
        switch (*p++) {
            case '"':
                p = afterString(p, end);
                ++measured.elements;
                break;
            case '[':
            case '{':
                ++measured.elements;
                // The level rises before it is compared, so "[[]]" measures 2 deep.
                measured.deepestLevel = std::max(measured.deepestLevel, ++level);
                break;
            case ']':
            case '}':
                if (level > 0) --level;
                break;
            case ',':
                ++measured.elements;
                break;
            default:
                break;
        }
    }
    return measured;
}

std::optional<std::string> jsonStructureProblem(std::string_view text, int maxNesting, std::size_t maxElements) {
    // maxObjectMembers keeps its default, the largest size_t, so this form sets no practical limit
    // on members per object.
    return jsonStructureProblem(text, JsonStructureLimits{maxNesting, maxElements});
}

}  // namespace morvalen
