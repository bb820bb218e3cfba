#pragma once

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace morvalen {

// The ids of the sessions a school holds, asked by the id texts its teachers, rooms, lectures and
// meetings keep: a text is live when it is exactly the decimal text of one of them. Kept as a
// sorted list of numbers, so that the school makes it once per removal without a string or a
// node per session.
class LiveSessionIds {
public:
    LiveSessionIds() = default;
    // Texts as they are kept; one that is not a plain decimal number is matched as it is.
    LiveSessionIds(std::initializer_list<std::string> texts) {
        for (const auto& text : texts) {
            if (const auto value = _plainNumber(text)) {
                _ids.push_back(*value);
            } else {
                _otherTexts.push_back(text);
            }
        }
        _sort();
    }
    explicit LiveSessionIds(std::vector<std::int64_t> ids) : _ids(std::move(ids)) { _sort(); }

    bool contains(std::string_view text) const {
        if (const auto value = _plainNumber(text)) return std::binary_search(_ids.begin(), _ids.end(), *value);
        return std::find(_otherTexts.begin(), _otherTexts.end(), text) != _otherTexts.end();
    }

private:
    // The number a text is the decimal text of (as std::to_string writes it), if any.
    static std::optional<std::int64_t> _plainNumber(std::string_view text) {
        std::int64_t value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
        char written[24];
        const auto [writtenEnd, writeError] = std::to_chars(written, written + sizeof written, value);
        if (writeError != std::errc() ||
            std::string_view(written, static_cast<std::size_t>(writtenEnd - written)) != text)
            return std::nullopt;
        return value;
    }
    void _sort() {
        std::sort(_ids.begin(), _ids.end());
        _ids.erase(std::unique(_ids.begin(), _ids.end()), _ids.end());
    }

    std::vector<std::int64_t> _ids;
    std::vector<std::string> _otherTexts;
};

}  // namespace morvalen
