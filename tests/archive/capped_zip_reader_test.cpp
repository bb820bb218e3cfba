/*
 * Checks that CappedZipReader reads a small archive in full and turns away one that passes its
 * limits on entry count, bytes per entry or bytes in total. The archives are built in memory by
 * zipOf, and withDeclaredSizes makes them state a size that is not the real one. outcomeOf opens
 * and reads such an archive and folds the result, be it a read, a null reader or one of two
 * exceptions, into one string that the table of cases can compare.
 */
#include "archive/capped_zip_reader.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/import_testing.h"

namespace morvalen {
namespace {

using import_testing::withDeclaredSizes;
using import_testing::zipOf;

// At most 3 entries, 1000 unpacked bytes per entry and 1500 unpacked bytes in total, low enough
// for short test strings to pass them.
constexpr ZipCaps smallCaps{3, 1000, 1500};

std::string outcomeOf(const std::string& bytes, std::size_t readIndex = 0) {
    try {
        auto archive = CappedZipReader::open(bytes, smallCaps);
        if (!archive) return "not an archive";
        std::string read;
        // Entries before readIndex are read too, so that a total built up over several reads can
        // show: two entries of 900 bytes each stay under 1000 but make 1800 together.
        for (std::size_t i = 0; i <= readIndex && i < archive->names().size(); ++i) read = archive->read(i);
        return "read " + std::to_string(read.size());
    } catch (const ZipCapError& error) {
        return std::string("capped: ") + error.what();
    } catch (const ZipReadError& error) {
        return std::string("damaged: ") + error.what();
    }
}

TEST(CappedZipReader, ReadsEntriesInDirectoryOrderWithinTheCaps) {
    const std::string bytes = zipOf({{"b.xml", "<b/>"}, {"a/horario.hor", std::string(900, 'x')}});
    auto archive = CappedZipReader::open(bytes, smallCaps);
    ASSERT_TRUE(archive);
    EXPECT_EQ(archive->names(), (std::vector<std::string>{"b.xml", "a/horario.hor"}));
    EXPECT_EQ(archive->read(0), "<b/>");
    EXPECT_EQ(archive->read(1), std::string(900, 'x'));
    EXPECT_FALSE(CappedZipReader::open("<school/>", smallCaps));
    EXPECT_FALSE(CappedZipReader::open("", smallCaps));
}

TEST(CappedZipReader, RefusesArchivesBeyondTheCaps) {
    const std::string zeros(5000, '\0');
    // An outcome of "refused" accepts either kind of error or a null reader; other outcomes must
    // match word for word.
    const struct {
        const char* what;
        std::string bytes;
        std::size_t readIndex;
        std::string outcome;
    } cases[] = {
        {"too many entries", zipOf({{"1", ""}, {"2", ""}, {"3", ""}, {"4", ""}}), 0,
         "capped: The archive holds 4 entries; at most 3 are read."},
        {"an honest bomb", zipOf({{"bomb.xml", zeros}}), 0,
         "capped: The archive is refused: the entry \"bomb.xml\" unpacks to more than 1000 bytes."},
        {"a bomb that declares 10 bytes", withDeclaredSizes(zipOf({{"bomb.xml", zeros}}), 10), 0, "refused"},
        {"two entries beyond the whole", zipOf({{"a", std::string(900, 'a')}, {"b", std::string(900, 'b')}}), 1,
         "capped: The archive is refused: the whole unpacks to more than 1500 bytes."},
        {"two lying entries beyond the whole",
         withDeclaredSizes(zipOf({{"a", std::string(900, 'a')}, {"b", std::string(900, 'b')}}), 10), 1, "refused"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string outcome = outcomeOf(c.bytes, c.readIndex);
        if (c.outcome == "refused") {
            // Stopped at the cap while inflating, or caught by the archive's own checks; never read.
            EXPECT_TRUE(outcome.rfind("capped: ", 0) == 0 || outcome.rfind("damaged: ", 0) == 0 ||
                        outcome == "not an archive")
                << outcome;
        } else {
            EXPECT_EQ(outcome, c.outcome);
        }
    }
}

}  // namespace
}  // namespace morvalen
