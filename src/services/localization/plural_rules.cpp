#include "services/localization/plural_rules.h"

namespace morvalen::l10n {

PluralCategory pluralCategory(std::string_view language, long long count) {
    // CLDR's operands are absolute values; negate in unsigned arithmetic so the most
    // negative value does not overflow.
    const unsigned long long i =
        count < 0 ? 0ULL - static_cast<unsigned long long>(count) : static_cast<unsigned long long>(count);
    // Whole numbers have no visible fraction digits (v = 0) and no compact exponent (e = 0).
    const bool millions = i != 0 && i % 1000000 == 0;
    if (language == "fr" || language == "pt") {
        // fr: one: i = 0,1   pt: one: i = 0..1   both: many: e = 0 and i != 0 and i % 1000000 = 0 and v = 0
        if (i <= 1) return PluralCategory::one;
        return millions ? PluralCategory::many : PluralCategory::other;
    }
    if (language == "ca" || language == "es" || language == "it") {
        // one: i = 1 and v = 0 (es: n = 1)   many: as above
        if (i == 1) return PluralCategory::one;
        return millions ? PluralCategory::many : PluralCategory::other;
    }
    // de, en, et: one: i = 1 and v = 0
    return i == 1 ? PluralCategory::one : PluralCategory::other;
}

PluralForm choosePluralForm(std::string_view language, long long count, bool hasZeroForm) {
    if (count == 0 && hasZeroForm) return PluralForm::zero;
    if (count == 1) return PluralForm::one;
    switch (pluralCategory(language, count)) {
        case PluralCategory::one:
            return PluralForm::one;
        case PluralCategory::zero:
            return hasZeroForm ? PluralForm::zero : PluralForm::other;
        default:
            return PluralForm::other;
    }
}

}  // namespace morvalen::l10n
