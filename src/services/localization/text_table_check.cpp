/*
 * Compares a language's message templates with the key catalogue and with the English templates.
 * For each key, usageOf walks the template through collect and gathers two bit masks: the
 * arguments it shows and those that select a plural form. checkLanguageTable turns mismatches in
 * these masks into fault lines. Key numbers index the catalogue and the tables alike, so both must
 * have the same order.
 */
#include "services/localization/text_table_check.h"

#include <cstdint>

namespace morvalen::l10n {

namespace {

const LanguageTable& englishTable() {
    for (const LanguageTable& table : languageTables()) {
        if (std::string_view(table.code) == "en") return table;
    }
    // The first table stands in when none has the code "en".
    return languageTables().front();
}

struct Usage {
    std::uint64_t arguments = 0;  // bit i: parameter i is shown
    std::uint64_t counts = 0;     // bit i: parameter i selects a plural form
    bool outOfRange = false;
};

// Merges every branch of a plural block into one Usage, so an argument shown in a single branch
// counts as shown. A block counting parameter 0 with parameter 1 in a branch gives arguments 0b11
// and counts 0b01.
void collect(const TextData& data, SegmentRange range, std::size_t argumentCount, Usage& usage, int depth) {
    // Bounds the recursion, so blocks that refer to each other in a circle still end; deeper
    // nesting is flagged like a bad argument.
    if (depth > 8) {
        usage.outOfRange = true;
        return;
    }
    for (std::uint32_t i = 0; i < range.count; ++i) {
        const Segment& segment = data.segments[range.first + i];
        if (segment.kind == SegmentKind::literal) continue;
        const std::size_t argument =
            segment.kind == SegmentKind::plural ? data.plurals[segment.offset].argument : segment.argument;
        // A mask has 64 bits, and shifting by 64 or more would be undefined.
        if (argument >= argumentCount || argument >= 64) {
            usage.outOfRange = true;
            continue;
        }
        usage.arguments |= std::uint64_t{1} << argument;
        if (segment.kind == SegmentKind::plural) {
            const PluralBlock& block = data.plurals[segment.offset];
            usage.counts |= std::uint64_t{1} << argument;
            if (block.hasZero) collect(data, block.zero, argumentCount, usage, depth + 1);
            collect(data, block.one, argumentCount, usage, depth + 1);
            collect(data, block.other, argumentCount, usage, depth + 1);
        }
    }
}

Usage usageOf(const LanguageTable& table, std::size_t key, std::size_t argumentCount) {
    Usage usage;
    collect(*table.data, table.message(key), argumentCount, usage, 0);
    return usage;
}

}  // namespace

std::vector<std::string> checkLanguageTable(const LanguageTable& table) {
    std::vector<std::string> faults;
    const LanguageTable& english = englishTable();
    const std::span<const KeyInfo> keys = keyCatalog();
    for (std::size_t k = 0; k < keys.size(); ++k) {
        const std::span<const ArgumentInfo> args = argumentsOf(keys[k]);
        const std::string where = std::string(table.code) + ": key '" + keys[k].name + "': ";
        const Usage usage = usageOf(table, k, args.size());
        if (usage.outOfRange) {
            faults.push_back(where + "refers to an argument that is not declared");
            // The masks leave out the flagged reference, so comparing them would only add
            // misleading faults.
            continue;
        }
        std::uint64_t shown = 0;
        for (std::size_t a = 0; a < args.size(); ++a) {
            if (!args[a].unused) shown |= std::uint64_t{1} << a;
            if ((usage.counts >> a & 1) != 0 && args[a].kind != ArgumentKind::integer) {
                faults.push_back(where + "chooses a plural form by '" + args[a].name + "', which is no integer");
            }
        }
        // English is recognised by address, so the table must come from languageTables() itself.
        // It is measured against the declarations, the other languages against English.
        if (&table == &english && usage.arguments != shown) {
            faults.push_back(where + "does not show exactly its declared arguments");
        } else if (usage.arguments != usageOf(english, k, args.size()).arguments) {
            faults.push_back(where + "shows other arguments than the English text");
        }
    }
    return faults;
}

std::size_t fallbackCount(const LanguageTable& table) {
    std::size_t count = 0;
    for (std::size_t k = 0; k < keyCatalog().size(); ++k) {
        if (!table.isTranslated(k)) ++count;
    }
    return count;
}

}  // namespace morvalen::l10n
