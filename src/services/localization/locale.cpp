/*
 * Reads locale texts and holds them in one canonical form, so that equal locales compare equal.
 * parse splits the text and checks the shape of the subtags, then the constructor normalises case
 * and replaces deprecated language codes. The constructor itself checks nothing, so text from
 * outside should come in through parse. toString writes the canonical form back with underscores.
 */
#include "services/localization/locale.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>
#include <vector>

namespace morvalen {

namespace {

// Deprecated language subtags of the IANA Language Subtag Registry that carry a
// Preferred-Value, in the registry's order (two-letter codes first, then alphabetical).
constexpr std::array<std::pair<std::string_view, std::string_view>, 78> kDeprecatedLanguages{{
    {"in", "id"},   {"iw", "he"},   {"ji", "yi"},   {"jw", "jv"},   {"mo", "ro"},   {"aam", "aas"}, {"adp", "dz"},
    {"aue", "ktz"}, {"ayx", "nun"}, {"bgm", "bcg"}, {"bjd", "drl"}, {"ccq", "rki"}, {"cjr", "mom"}, {"cka", "cmr"},
    {"cmk", "xch"}, {"coy", "pij"}, {"cqu", "quh"}, {"drh", "khk"}, {"drw", "prs"}, {"gav", "dev"}, {"gfx", "vaj"},
    {"ggn", "gvr"}, {"gti", "nyc"}, {"guv", "duz"}, {"hrr", "jal"}, {"ibi", "opa"}, {"ilw", "gal"}, {"jeg", "oyb"},
    {"kgc", "tdf"}, {"kgh", "kml"}, {"koj", "kwv"}, {"krm", "bmf"}, {"ktr", "dtp"}, {"kvs", "gdj"}, {"kwq", "yam"},
    {"kxe", "tvd"}, {"kzj", "dtp"}, {"kzt", "dtp"}, {"lii", "raq"}, {"lmm", "rmx"}, {"meg", "cir"}, {"mst", "mry"},
    {"mwj", "vaj"}, {"myt", "mry"}, {"nad", "xny"}, {"ncp", "kdz"}, {"nnx", "ngv"}, {"nts", "pij"}, {"oun", "vaj"},
    {"pcr", "adx"}, {"pmc", "huw"}, {"pmu", "phr"}, {"ppa", "bfy"}, {"ppr", "lcq"}, {"pry", "prt"}, {"puz", "pub"},
    {"sca", "hle"}, {"skk", "oyb"}, {"tdu", "dtp"}, {"thc", "tpo"}, {"thx", "oyb"}, {"tie", "ras"}, {"tkk", "twm"},
    {"tlw", "weo"}, {"tmp", "tyj"}, {"tne", "kak"}, {"tnf", "prs"}, {"tsf", "taj"}, {"uok", "ema"}, {"xba", "cax"},
    {"xia", "acn"}, {"xkh", "waw"}, {"xsj", "suj"}, {"ybd", "rki"}, {"yma", "lrr"}, {"ymt", "mtm"}, {"yos", "zom"},
    {"yuu", "yug"},
}};

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// a plain char can hold for bytes above 127.
std::string asciiLower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string asciiUpper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::string titleCase(std::string_view s) {
    std::string out = asciiLower(s);
    if (!out.empty()) out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
    return out;
}

// Tests the ASCII ranges directly, so the result does not depend on the C locale. Like the two
// checks below, it is false for empty text, which lets parse reject empty subtags.
bool isLetters(std::string_view s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
}

bool isDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool isAlphanumeric(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

}  // namespace

// Lower-cases first, since the table is in lower case: "IW" becomes "iw" and then "he". The
// replacement is not looked up again.
std::string canonicalLanguageCode(std::string_view language) {
    std::string code = asciiLower(language);
    for (const auto& [deprecated, preferred] : kDeprecatedLanguages) {
        if (code == deprecated) return std::string(preferred);
    }
    return code;
}

// An empty script or region counts as absent, so a locale made with "" equals one made without it.
Locale::Locale(std::string_view language, std::optional<std::string> script, std::optional<std::string> region)
    : _language(canonicalLanguageCode(language)) {
    if (script && !script->empty()) _script = titleCase(*script);
    if (region && !region->empty()) _region = asciiUpper(*region);
}

std::optional<Locale> Locale::parse(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // Runs one step past the end to close the last part. "zh_Hant_TW" gives "zh", "Hant", "TW";
    // empty text gives one empty part, so parts[0] always exists.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '_' || text[i] == '-') {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    // language = 2*3ALPHA / 5*8ALPHA (BCP 47); the four-letter form is reserved.
    const std::string_view language = parts[0];
    if (!isLetters(language) || language.size() < 2 || language.size() > 8 || language.size() == 4) {
        return std::nullopt;
    }
    std::size_t next = 1;
    std::optional<std::string> script;
    std::optional<std::string> region;
    // Script and region are both optional and told apart by shape. In "pt_BR" the second part has
    // two letters, so the script is passed over and the region takes it; next moves on only when a
    // part is used.
    if (next < parts.size() && parts[next].size() == 4 && isLetters(parts[next])) {
        script = std::string(parts[next++]);
    }
    if (next < parts.size() &&
        ((parts[next].size() == 2 && isLetters(parts[next])) || (parts[next].size() == 3 && isDigits(parts[next])))) {
        region = std::string(parts[next++]);
    }
    // The remaining subtags are checked before they are dropped. "ca-ES-valencia" passes, but
    // "en_US.UTF-8" gives no locale, because its second part "US.UTF" is not a region and contains
    // a dot.
    for (; next < parts.size(); ++next) {
        if (!isAlphanumeric(parts[next]) || parts[next].size() > 8) return std::nullopt;
    }
    return Locale(language, std::move(script), std::move(region));
}

// The separator that was read is not kept: "en-US" comes back as "en_US".
std::string Locale::toString() const {
    std::string out = _language;
    if (_script) out += "_" + *_script;
    if (_region) out += "_" + *_region;
    return out;
}

}  // namespace morvalen
