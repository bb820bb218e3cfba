/*
 * Finds the text table for a locale by its language code. Both lookupS overloads end in the same
 * chain of comparisons, and an unknown language or unreadable text ends in the same ArgumentError.
 */
#include "services/localization/lookup_s.h"

#include "exceptions/errors.h"

namespace morvalen {

namespace {

[[noreturn]] void failUnsupported(const std::string& localeText) {
    throw ArgumentError("S.delegate failed to load unsupported locale \"" + localeText +
                        "\". This is likely an issue with the localizations generation tool. "
                        "Please report this fault to the developers, together with a small sample program "
                        "that shows it and the configuration of the message table generator.");
}

}  // namespace

bool isSupported(const Locale& locale) {
    for (std::string_view code : kSupportedLanguages) {
        if (locale.language() == code) return true;
    }
    return false;
}

// A language added to kSupportedLanguages needs a branch here too; otherwise isSupported accepts
// it and this throws.
S lookupS(const Locale& locale) {
    const std::string& code = locale.language();
    if (code == "ca") return SCa();
    if (code == "de") return SDe();
    if (code == "en") return SEn();
    if (code == "es") return SEs();
    if (code == "et") return SEt();
    if (code == "fr") return SFr();
    if (code == "it") return SIt();
    if (code == "pt") return SPt();
    failUnsupported(locale.toString());
}

S lookupS(std::string_view locale) {
    const std::optional<Locale> parsed = Locale::parse(locale);
    // The error quotes the text as given; the overload above quotes the canonical form, so "iw" is
    // reported as "he".
    if (!parsed) failUnsupported(std::string(locale));
    return lookupS(*parsed);
}

}  // namespace morvalen
