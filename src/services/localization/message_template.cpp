/*
 * Builds the final text of a message from its parsed template and the caller's arguments.
 * renderMessage looks up the key's range of segments, reserves room with plainLength, then lets
 * appendRange write the pieces in order. A plural segment leads to a block of further ranges, and
 * appendRange calls itself on the one picked for the count, so blocks may nest. Indexes are used
 * unchecked: the key, the segments and the argument list must fit together.
 */
#include "services/localization/message_template.h"

#include <charconv>

#include "services/localization/plural_rules.h"

namespace morvalen::l10n {

namespace {

void appendRange(std::string& out, const LanguageTable& table, SegmentRange range, std::span<const Argument> args) {
    const TextData& data = *table.data;
    for (std::uint32_t i = 0; i < range.count; ++i) {
        const Segment& segment = data.segments[range.first + i];
        switch (segment.kind) {
            case SegmentKind::literal:
                out.append(data.pool + segment.offset, segment.length);
                break;
            case SegmentKind::argument: {
                const Argument& arg = args[segment.argument];
                if (arg.isInteger()) {
                    // The longest long long, -9223372036854775808, takes 20 characters, so
                    // to_chars cannot run out of room and its error code is not looked at.
                    char digits[24];
                    const auto written = std::to_chars(digits, digits + sizeof digits, arg.integer());
                    out.append(digits, static_cast<std::size_t>(written.ptr - digits));
                } else {
                    out += arg.text();
                }
                break;
            }
            case SegmentKind::plural: {
                const PluralBlock& block = data.plurals[segment.offset];
                // The count has to be an integer argument; a text one would read as 0, the default
                // of integer().
                const Argument& count = args[block.argument];
                switch (choosePluralForm(table.code, count.integer(), block.hasZero)) {
                    case PluralForm::zero:
                        appendRange(out, table, block.zero, args);
                        break;
                    case PluralForm::one:
                        appendRange(out, table, block.one, args);
                        break;
                    case PluralForm::other:
                        appendRange(out, table, block.other, args);
                        break;
                }
                break;
            }
        }
    }
}

// The length of the range's literals and texts, plural blocks aside: enough room for most
// messages to be written without growing the text.
std::size_t plainLength(const LanguageTable& table, SegmentRange range, std::span<const Argument> args) {
    const TextData& data = *table.data;
    std::size_t length = 0;
    for (std::uint32_t i = 0; i < range.count; ++i) {
        const Segment& segment = data.segments[range.first + i];
        if (segment.kind == SegmentKind::literal) {
            length += segment.length;
        } else if (segment.kind == SegmentKind::argument) {
            const Argument& arg = args[segment.argument];
            // 20 is the widest an integer can print; a shorter one just leaves spare room.
            length += arg.isInteger() ? 20 : arg.text().size();
        }
    }
    return length;
}

}  // namespace

std::string renderMessage(const LanguageTable& table, std::size_t key, std::span<const Argument> args) {
    const SegmentRange range = table.message(key);
    std::string out;
    out.reserve(plainLength(table, range, args));
    appendRange(out, table, range, args);
    return out;
}

}  // namespace morvalen::l10n
