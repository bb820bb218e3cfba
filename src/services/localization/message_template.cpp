#include "services/localization/message_template.h"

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
                    out += std::to_string(arg.integer());
                } else {
                    out += arg.text();
                }
                break;
            }
            case SegmentKind::plural: {
                const PluralBlock& block = data.plurals[segment.offset];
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

}  // namespace

std::string renderMessage(const LanguageTable& table, std::size_t key, std::span<const Argument> args) {
    const SegmentRange range = table.message(key);
    std::string out;
    appendRange(out, table, range, args);
    return out;
}

}  // namespace morvalen::l10n
