/*
 * Holds the language tables in the program against the JSON sources in the source tree. Keys,
 * their order and their arguments are compared with the English source, then each language's flags
 * and argument-free texts with its own. plainText works out the expected text apart from
 * renderMessage, so a mistake in one does not hide in the other. The last test searches the
 * sources themselves for unwanted words.
 */
#include "services/localization/text_table_check.h"

#include <fstream>
#include <map>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "services/localization/lookup_s.h"

namespace morvalen::l10n {
namespace {

// Keeps the keys in the order of the file, which the catalogue test depends on. A file that cannot
// be opened leaves the text empty, and parsing that throws, so the test fails instead of passing
// over nothing.
nlohmann::ordered_json readSource(const std::string& code) {
    std::ifstream in(std::string(MV_SOURCE_DIR) + "/assets/l10n/" + code + ".json");
    std::stringstream text;
    text << in.rdbuf();
    return nlohmann::ordered_json::parse(text.str());
}

// The literal text of a source text without arguments: "'{'" is a brace, and "''" next
// to such an escape an apostrophe.
std::optional<std::string> plainText(const std::string& source) {
    // The position may equal the length of the text, where compare sees an empty rest and gives
    // false; one beyond it would throw. The call with i + 2 keeps to this, as it is made only
    // after two apostrophes were found at i.
    const auto escapeAt = [&source](std::size_t i) {
        return source.compare(i, 3, "'{'") == 0 || source.compare(i, 3, "'}'") == 0;
    };
    std::string out;
    // Tells whether a doubled apostrophe directly follows an escape. "'{'''" gives "{'", while
    // "a''b" keeps both apostrophes, since no escape stands beside them.
    bool afterEscape = false;
    for (std::size_t i = 0; i < source.size(); ++i) {
        if (escapeAt(i)) {
            out += source[i + 1];
            // Together with the loop's own step this passes the three characters of the escape.
            i += 2;
            afterEscape = true;
        } else if (source.compare(i, 2, "''") == 0 && (afterEscape || escapeAt(i + 2))) {
            out += '\'';
            i += 1;
            afterEscape = true;
        } else if (source[i] == '{' || source[i] == '}') {
            // A brace outside an escape opens or closes an argument, so the text is not plain and
            // has no literal form to compare.
            return std::nullopt;
        } else {
            out += source[i];
            afterEscape = false;
        }
    }
    return out;
}

TEST(TextTableCheckTest, EveryLanguageTableMatchesTheKeyCatalogue) {
    // Stops the test if the sizes differ, since the loop indexes both lists with one counter.
    ASSERT_EQ(languageTables().size(), kSupportedLanguages.size());
    for (std::size_t i = 0; i < kSupportedLanguages.size(); ++i) {
        const LanguageTable& table = languageTables()[i];
        EXPECT_EQ(table.code, kSupportedLanguages[i]);
        const std::vector<std::string> faults = checkLanguageTable(table);
        // The message is built only when the check fails, so front() is never called on an empty
        // list.
        EXPECT_TRUE(faults.empty()) << table.code << ": " << faults.size() << " faults, first: " << faults.front();
    }
}

TEST(TextTableCheckTest, CatalogueFollowsTheEnglishSource) {
    const nlohmann::ordered_json en = readSource("en");
    std::vector<std::string> keys;
    for (auto it = en.begin(); it != en.end(); ++it) {
        // Entries that start with @ describe the arguments of a key and are no texts themselves.
        if (it.key().front() != '@') keys.push_back(it.key());
    }
    const std::span<const KeyInfo> catalogue = keyCatalog();
    ASSERT_EQ(catalogue.size(), keys.size());
    // English has to stay third among the tables; a new language sorted in before it would move
    // this index.
    const LanguageTable& english = languageTables()[2];
    for (std::size_t k = 0; k < catalogue.size(); ++k) {
        const KeyInfo& key = catalogue[k];
        // Position matters as well as name, because a table's texts are reached by the key's
        // index.
        ASSERT_EQ(key.name, keys[k]);
        const std::string declaration = "@" + keys[k];
        const std::span<const ArgumentInfo> args = argumentsOf(key);
        if (!en.contains(declaration)) {
            EXPECT_TRUE(args.empty()) << key.name;
            // A text without arguments comes out exactly as written.
            const std::optional<std::string> text = plainText(en[keys[k]].get<std::string>());
            ASSERT_TRUE(text.has_value()) << key.name;
            EXPECT_EQ(renderMessage(english, k, {}), *text) << key.name;
            continue;
        }
        // The source is const, and reading an absent key of a const object is undefined; the
        // contains check above has to come first.
        const nlohmann::ordered_json& declared = en[declaration]["args"];
        ASSERT_EQ(args.size(), declared.size()) << key.name;
        for (std::size_t a = 0; a < args.size(); ++a) {
            EXPECT_EQ(args[a].name, declared[a]["name"].get<std::string>()) << key.name;
        }
    }
}

TEST(TextTableCheckTest, TranslatedFlagsFollowTheLanguageSources) {
    for (const LanguageTable& table : languageTables()) {
        const nlohmann::ordered_json source = readSource(table.code);
        std::size_t own = 0;
        for (std::size_t k = 0; k < keyCatalog().size(); ++k) {
            const bool inSource = source.contains(keyCatalog()[k].name);
            // English counts as translated throughout, being the language the others fall back to.
            EXPECT_EQ(table.isTranslated(k), inSource || std::string_view(table.code) == "en")
                << table.code << " " << keyCatalog()[k].name;
            if (inSource) ++own;
            // Texts without arguments of the language itself come out as written.
            if (inSource && argumentsOf(keyCatalog()[k]).empty()) {
                const std::optional<std::string> text = plainText(source[keyCatalog()[k].name].get<std::string>());
                // A translation with an unescaped brace is passed over here, where the English
                // test would fail on it.
                if (text) {
                    EXPECT_EQ(renderMessage(table, k, {}), *text) << table.code << " " << keyCatalog()[k].name;
                }
            }
        }
        if (std::string_view(table.code) != "en") {
            // What a language lacks is what falls back: with 10 keys and 7 of its own, 3.
            EXPECT_EQ(fallbackCount(table), keyCatalog().size() - own) << table.code;
        }
    }
}

// Class names of the code and words run together are not texts a school reads, and the
// shortcuts a tooltip names are the ones this desktop has (Control, not Command).
TEST(TextTableCheckTest, TranslationsCarryNoCodeNamesAndNameDesktopShortcuts) {
    // The languages are written out, so a new one must be added here by hand.
    for (const std::string code : {"ca", "de", "en", "es", "et", "fr", "it", "pt"}) {
        const nlohmann::ordered_json source = readSource(code);
        for (auto it = source.begin(); it != source.end(); ++it) {
            // The @ entries hold objects, not strings, and asking them for a string would throw.
            if (!it.value().is_string()) continue;
            const std::string text = it.value().get<std::string>();
            EXPECT_EQ(text.find("Cmd+"), std::string::npos) << code << " " << it.key();
            EXPECT_EQ(text.find("professorProfiil"), std::string::npos) << code << " " << it.key();
            if (code != "en") {
                EXPECT_EQ(text.find("MultiLecture"), std::string::npos) << code << " " << it.key() << ": " << text;
            }
        }
    }
    const nlohmann::ordered_json en = readSource("en");
    EXPECT_EQ(en["canvasToolbarSaveTooltip"].get<std::string>(), "Save (Ctrl+S)");
}

}  // namespace
}  // namespace morvalen::l10n
