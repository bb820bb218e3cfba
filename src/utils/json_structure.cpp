#include "utils/json_structure.h"

namespace morvalen {

std::optional<std::string> jsonStructureProblem(std::string_view text, int maxNesting, std::size_t maxElements) {
    int depth = 0;
    std::size_t elements = 0;
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p != end) {
        const char c = *p++;
        switch (c) {
            case '"':
                while (p != end) {
                    const char s = *p++;
                    if (s == '\\') {
                        if (p != end) ++p;
                    } else if (s == '"') {
                        break;
                    }
                }
                ++elements;
                break;
            case '[':
            case '{':
                if (depth >= maxNesting) return "nesting deeper than " + std::to_string(maxNesting) + " levels";
                ++depth;
                ++elements;
                break;
            case ']':
            case '}':
                if (depth > 0) --depth;
                break;
            case ',':
                ++elements;
                break;
            default:
                continue;
        }
        if (elements > maxElements) return "more than " + std::to_string(maxElements) + " elements";
    }
    return std::nullopt;
}

}  // namespace morvalen
