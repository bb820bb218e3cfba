#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace morvalen {

// The canonical form of a language code: lower case, and a deprecated language subtag of
// the IANA Language Subtag Registry replaced by its preferred value ("iw" → "he",
// "mo" → "ro", "tdu" → "dtp"); any other code stays as it is.
std::string canonicalLanguageCode(std::string_view language);

// A locale as the program uses it: a language with an optional script and region.
// The language is held in canonical form, the script in title case ("Hant") and the
// region in upper case ("BR", "419").
class Locale {
public:
    explicit Locale(std::string_view language, std::optional<std::string> script = std::nullopt,
                    std::optional<std::string> region = std::nullopt);

    // Reads "pt", "pt_BR", "en-US", "zh_Hant_TW", "es-419"; variant and extension
    // subtags after the region ("ca-ES-valencia") are dropped. Nothing when the text is
    // not of that form.
    static std::optional<Locale> parse(std::string_view text);

    const std::string& language() const noexcept { return _language; }
    const std::optional<std::string>& script() const noexcept { return _script; }
    const std::optional<std::string>& region() const noexcept { return _region; }

    // The language, then "_" and the script and "_" and the region where present.
    std::string toString() const;

    bool operator==(const Locale&) const = default;

private:
    std::string _language;
    std::optional<std::string> _script;
    std::optional<std::string> _region;
};

}  // namespace morvalen
