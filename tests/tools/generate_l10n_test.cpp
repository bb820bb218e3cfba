// Runs the text generator on small sources and checks what it accepts and refuses.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// Three shapes of entry: a text argument, a plural over an int argument, and a text without
// arguments. The quoted braces in "plain" are literal characters, so that key needs no declaration
// and its method takes no parameter.
const char* const kEnglish = R"({
  "greeting": "Opened: {fileName}",
  "@greeting": {"args": [{"name": "fileName", "kind": "text"}]},
  "badge": "{count, plural, one{1 session} other{{count} sessions}}",
  "@badge": {"args": [{"name": "count", "kind": "int"}]},
  "plain": "Literal '{'brace'}'"
})";

// A complete translation of kEnglish: what every language gets unless a test gives its own.
const char* const kTranslated = R"({
  "greeting": "Geöffnet: {fileName}",
  "badge": "{count, plural, one{{count} Sitzung} other{{count} Sitzungen}}",
  "plain": "Wörtlich '{'"
})";

// What one run leaves behind: the exit code, stdout and stderr joined in one text, and the run's
// folder. The folder stays on disk until TearDown, so a test can still look into its "out" part.
struct GeneratorRun {
    int status;
    std::string output;
    fs::path folder;
};

// Lets a test run the generator several times. Each call of generate works in a folder of its own,
// and TearDown removes the folders together.
class GenerateL10nTest : public ::testing::Test {
protected:
    void TearDown() override {
        // Runs even when an ASSERT has ended the test body early, so failed tests leave no folders
        // behind.
        for (const fs::path& folder : _folders) fs::remove_all(folder);
    }

    // Writes the eight sources (English from `english`, the others kTranslated unless given)
    // and runs the generator on them.
    GeneratorRun generate(const std::map<std::string, std::string>& files, const std::string& english = kEnglish) {
        // The process id keeps test programs running side by side apart, and the count keeps the
        // runs within one test apart: the first folder ends in _0, the second in _1.
        const fs::path folder = fs::temp_directory_path() /
                                ("mv_l10n_" + std::to_string(::getpid()) + "_" + std::to_string(_folders.size()));
        // Recorded before it is created, so TearDown also clears up after a step below that
        // throws. Removing a path that does not exist is no error.
        _folders.push_back(folder);
        fs::create_directories(folder / "src");
        // An entry in `files` wins over both defaults, even for "en", where it would replace the
        // `english` argument.
        for (const char* code : {"ca", "de", "en", "es", "et", "fr", "it", "pt"}) {
            const auto given = files.find(code);
            // The stream is a temporary that closes at the end of this statement, so the text is
            // on disk before the generator starts.
            std::ofstream(folder / "src" / (std::string(code) + ".json"))
                << (given != files.end()        ? given->second
                    : code == std::string("en") ? english
                                                : kTranslated);
        }
        // The quotes keep a path with spaces in one argument. "2>&1" must follow the redirection
        // to the log: in the other order the error messages would not reach the file.
        const std::string command = "'" + std::string(MV_PYTHON) + "' '" + std::string(MV_SOURCE_DIR) +
                                    "/tools/generate_l10n.py' --source '" + (folder / "src").string() + "' --output '" +
                                    (folder / "out").string() + "' > '" + (folder / "log").string() + "' 2>&1";
        // The result is a wait status, not the exit code: on Linux an exit code of 1 comes back as
        // 256, so it has to be decoded below.
        const int raw = std::system(command.c_str());
        std::ifstream log(folder / "log");
        std::stringstream text;
        text << log.rdbuf();
        // A generator that did not exit normally gives -1, which matches neither the 0 nor the 1
        // that the tests expect.
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, text.str(), folder};
    }

private:
    // Folders to remove; the size also serves as the number of the next run.
    std::vector<fs::path> _folders;
};

// With no overrides, the seven other languages share kTranslated. Its "one" form writes {count}
// where English writes a bare 1, so forms may differ in their use of the counted argument.
TEST_F(GenerateL10nTest, AcceptsCompleteSources) {
    const GeneratorRun run = generate({});
    ASSERT_EQ(run.status, 0) << run.output;
    // The keys are greeting, badge and plain; the "@" entries declare arguments and are not
    // counted.
    EXPECT_NE(run.output.find("3 keys in 8 languages"), std::string::npos) << run.output;
    std::ifstream header(run.folder / "out" / "s.h");
    std::stringstream text;
    text << header.rdbuf();
    // The declared kinds decide the C++ parameters: text becomes std::string_view and int becomes
    // long long.
    EXPECT_NE(text.str().find("std::string greeting(std::string_view fileName) const;"), std::string::npos);
    EXPECT_NE(text.str().find("std::string badge(long long count) const;"), std::string::npos);
    EXPECT_NE(text.str().find("std::string plain() const;"), std::string::npos);
    EXPECT_TRUE(fs::exists(run.folder / "out" / "s_data.cpp"));
}

// No language falls back to English: a key one language lacks fails the build, naming both.
TEST_F(GenerateL10nTest, RejectsALanguageThatLacksAKey) {
    // Estonian lacks only "badge", while the empty Catalan object lacks all three keys, so one run
    // has to report on two files.
    const GeneratorRun run = generate({{"et", R"({"greeting": "Avatud: {fileName}", "plain": "x"})"}, {"ca", "{}"}});
    EXPECT_EQ(run.status, 1);
    for (const char* expected :
         {"et.json: key 'badge' is missing", "ca.json: key 'greeting' is missing", "ca.json: key 'plain' is missing"}) {
        EXPECT_NE(run.output.find(expected), std::string::npos) << expected << "\n" << run.output;
    }
    // The German file is complete, so a message that names it would be a false report.
    EXPECT_EQ(run.output.find("de.json"), std::string::npos) << run.output;
    // A refused run must not leave a header that a later build step could pick up.
    EXPECT_FALSE(fs::exists(run.folder / "out" / "s.h"));
}

// Names are compared with case: {filename} is not {fileName}. The French file also lacks two keys,
// so status 1 alone proves little and the message itself is checked.
TEST_F(GenerateL10nTest, RejectsAPlaceholderNameThatDiffersFromEnglish) {
    const GeneratorRun run = generate({{"fr", R"({"greeting": "Ouvert : {filename}"})"}});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("fr.json: key 'greeting': placeholder {filename} is not declared in English"),
              std::string::npos)
        << run.output;
    EXPECT_FALSE(fs::exists(run.folder / "out" / "s.h"));
}

// The generator reports every fault of a run, so one run per source of English covers
// a fault in each file.
TEST_F(GenerateL10nTest, RejectsFaultyTranslationsNamingFileAndKey) {
    // Most of these files also lack keys, so the exit code would be 1 without the faults meant
    // here. French is not given and stays complete.
    const GeneratorRun run = generate({
        {"it", R"({"plain": "x",})"},
        {"es", R"({"plain": "a", "plain": "b"})"},
        {"et", R"({"plainText": "x"})"},
        {"pt", R"({"greeting": "Aberto"})"},
        {"ca", R"({"greeting": "{fileName, plural, one{a} other{b}}"})"},
        {"de", R"({"@greeting": {"args": []}})"},
    });
    EXPECT_EQ(run.status, 1);
    for (const char* expected : {
             "it.json: malformed JSON at line 1",
             "es.json: duplicate key 'plain'",
             "et.json: key 'plainText': English has no such key",
             "pt.json: key 'greeting': uses no argument where English uses {fileName}",
             "ca.json: key 'greeting': plural argument 'fileName' is not an int argument",
             "de.json: key '@greeting': declarations belong in en.json only",
         }) {
        EXPECT_NE(run.output.find(expected), std::string::npos) << expected << "\n" << run.output;
    }
}

// Here English itself is at fault. The other languages keep kTranslated, which no longer fits
// these keys, so only messages about en.json are looked for.
TEST_F(GenerateL10nTest, RejectsFaultyEnglishTextsAndDeclarations) {
    const GeneratorRun run = generate({}, R"({
  "greeting": "Opened: {name}",
  "@greeting": {"args": [{"name": "fileName", "kind": "text"}]},
  "undeclared": "Opened: {fileName}",
  "noOther": "{count, plural, one{1}}",
  "@noOther": {"args": [{"name": "count", "kind": "int"}]},
  "fewForm": "{count, plural, one{1} few{2} other{3}}",
  "@fewForm": {"args": [{"name": "count", "kind": "int"}]},
  "textCount": "{name, plural, one{1} other{2}}",
  "@textCount": {"args": [{"name": "name", "kind": "text"}]},
  "stray": "a } b",
  "badKind": "{fileName}",
  "@badKind": {"args": [{"name": "fileName", "kind": "string"}]}
})");
    EXPECT_EQ(run.status, 1);
    // The first two literals join into one string: "greeting" uses an undeclared name and leaves
    // its declared one unused, and a single message has to tell both.
    for (const char* expected : {
             "en.json: key 'greeting': placeholders differ from the declaration: uses undeclared {name}; never "
             "uses declared {fileName}",
             "en.json: key 'undeclared': uses {fileName} but has no '@undeclared' declaration",
             "en.json: key 'noOther': plural block of count lacks the form 'other'",
             "en.json: key 'fewForm': plural block of count has unknown form 'few'",
             "en.json: key 'textCount': plural argument 'name' must be declared with kind int",
             "en.json: key 'stray': unexpected '}'",
             "en.json: key '@badKind': argument 'fileName' has kind \"string\"",
         }) {
        EXPECT_NE(run.output.find(expected), std::string::npos) << expected << "\n" << run.output;
    }
}

}  // namespace
