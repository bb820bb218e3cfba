/*
 * Tests the model behind importing stored solver results: searching a range of dates, narrowing
 * the list to a school and loading one result into a local file. A fake HTTP client stands in for
 * the back end, so each test queues an answer before it awaits the call that uses it. search fills
 * the list, and load later takes the school id for the file name from that list. Failures are read
 * from errorMessage, and a failed load also returns no path.
 */
#include "services/solver_results/stored_results_import.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "config/api_config.h"
#include "interfaces/manual_executor.h"
#include "persistence/document_file.h"
#include "support/await_task.h"
#include "support/fake_http_client.h"

namespace morvalen {
namespace {

namespace sc = std::chrono;
using nlohmann::ordered_json;
using testing::awaitTask;

class StoredResultsImportTest : public ::testing::Test {
protected:
    // The base address is a global override, so TearDown clears it for the tests that follow.
    // Names under .invalid are reserved and cannot resolve, so a request that slipped past the
    // fake would reach no one.
    void SetUp() override { setApiBaseUrlForTesting("https://backend.invalid/v1"); }
    void TearDown() override {
        for (const auto& path : written) std::filesystem::remove(path);
        setApiBaseUrlForTesting("");
    }
    ManualExecutor executor;
    testing::FakeHttpClient http;
    // Loaded files land in the program's own temporary documents folder, so a test must note each
    // path here to have it removed.
    std::vector<std::string> written;
};

TEST_F(StoredResultsImportTest, TheLastSevenDaysAreSentAsYearMonthDayAndOneSchoolIsPreselected) {
    StoredResultsImport model(http, executor.clock(), "admin-token");
    // Calendar dates cannot be subtracted directly; as sys_days they give a plain number of days.
    EXPECT_EQ(sc::sys_days(model.to()) - sc::sys_days(model.from()), sc::days(7));
    http.answer(200, ordered_json{{"items",
                                   {{{"id", "r1"}, {"schoolName", "Alder"}, {"receivedAt", "2025-03-05T10:04:00Z"}},
                                    {{"id", "r2"}, {"schoolName", ""}},
                                    {{"id", "r3"}, {"schoolName", "Alder"}}}}}
                         .dump());
    awaitTask(executor, model.search());
    ASSERT_EQ(http.requests.size(), 1u);
    // The expected address is built from the model's own dates, so the test holds on whatever day
    // the clock shows.
    EXPECT_EQ(http.requests[0].url, "https://backend.invalid/v1/admin/solver/results/list?from=" +
                                        StoredResultsImport::apiDate(model.from()) +
                                        "&to=" + StoredResultsImport::apiDate(model.to()));
    EXPECT_EQ(http.header(0, "Authorization"), "Bearer admin-token");
    EXPECT_EQ(http.requests[0].connectTimeout, sc::seconds(15));
    EXPECT_EQ(http.requests[0].maxResponseBytes, maxDocumentFileBytes);
    EXPECT_TRUE(model.resultsShown());
    EXPECT_EQ(model.itemCount(), 3u);
    // Three items give one school: the two Alder entries are merged and the empty name is not
    // offered. With a single school the model selects it, and the filter then leaves r1 and r3.
    EXPECT_EQ(model.schoolNames(), std::vector<std::string>{"Alder"});
    EXPECT_EQ(model.selectedSchool(), "Alder");
    EXPECT_EQ(model.filteredItems().size(), 2u);
    EXPECT_EQ(StoredResultsImport::apiDate(sc::year_month_day{sc::year(2025), sc::month(3), sc::day(5)}), "2025-03-05");
    EXPECT_EQ(StoredResultsImport::displayDate(sc::year_month_day{sc::year(2025), sc::month(3), sc::day(5)}),
              "05/03/2025");
    // Text that is not a date is shown as it came.
    EXPECT_EQ(StoredResultsImport::displayDateTime("yesterday"), "yesterday");
    EXPECT_EQ(StoredResultsImport::displayDateTime("2025-03-05T10:04"), "05/03/2025  10:04");

    // A later from date moves the to date along and hides the list.
    model.setFrom(sc::year_month_day{sc::sys_days(model.to()) + sc::days(3)});
    EXPECT_EQ(model.to(), model.from());
    EXPECT_FALSE(model.resultsShown());
    EXPECT_EQ(model.itemCount(), 0u);
}

TEST_F(StoredResultsImportTest, DatesArePickedFromTheFirstOf2020UpToTomorrow) {
    const auto now = sc::sys_days(sc::year_month_day{sc::year(2025), sc::March, sc::day(5)}) + sc::hours(12);
    // Set before the model is made, because the model is given this clock and has its dates from
    // the start. Noon UTC keeps the local date the same in most zones.
    executor.virtualClock().setWallTime(now);
    StoredResultsImport model(http, executor.clock(), "admin-token");
    // The local calendar date one day on (6 March in most zones).
    const std::time_t later = sc::system_clock::to_time_t(now + sc::hours(24));
    std::tm local{};
    localtime_r(&later, &local);
    // tm_year counts from 1900 and tm_mon from 0, so 6 March 2025 arrives as 125 and 2 and needs
    // both corrections.
    const sc::year_month_day tomorrow{sc::year(local.tm_year + 1900), sc::month(unsigned(local.tm_mon + 1)),
                                      sc::day(unsigned(local.tm_mday))};
    const sc::year_month_day first2020{sc::year(2020), sc::January, sc::day(1)};
    EXPECT_EQ(StoredResultsImport::earliestDate, first2020);
    EXPECT_EQ(model.latestDate(), tomorrow);

    struct Case {
        sc::year_month_day picked;
        sc::year_month_day taken;
    };
    // Each end of the range is tried on the limit itself and beyond it: the limits are allowed,
    // and dates outside move to the nearer one.
    for (const Case& c :
         {Case{{sc::year(2019), sc::December, sc::day(31)}, first2020}, Case{first2020, first2020},
          Case{tomorrow, tomorrow}, Case{sc::year_month_day{sc::sys_days(tomorrow) + sc::days(1)}, tomorrow},
          Case{{sc::year(2031), sc::January, sc::day(1)}, tomorrow}}) {
        EXPECT_EQ(model.pickable(c.picked), c.taken) << StoredResultsImport::apiDate(c.picked);
    }
    // A to date past tomorrow stops at tomorrow; a from date before 2020 at its first day.
    model.setTo({sc::year(2025), sc::April, sc::day(1)});
    EXPECT_EQ(model.to(), tomorrow);
    // Moving the from date back leaves the to date where it was; it is pulled along just when from
    // would pass it.
    model.setFrom({sc::year(2018), sc::June, sc::day(1)});
    EXPECT_EQ(model.from(), first2020);
    EXPECT_EQ(model.to(), tomorrow);
}

TEST_F(StoredResultsImportTest, RefusalsShowTheServersMessageOrTheStatus) {
    StoredResultsImport model(http, executor.clock(), "user-token");
    http.answer(401, R"({"message":"Administrators only."})");
    awaitTask(executor, model.search());
    EXPECT_EQ(model.errorMessage(), "Administrators only.");
    // The same model searches three times, so each refusal must also replace the message of the
    // one before. A body that is not JSON has no message to show, so the status is used.
    http.answer(500, "not json");
    awaitTask(executor, model.search());
    EXPECT_EQ(model.errorMessage(), "Error fetching results (500)");
    http.fail(HttpFailureKind::socket, "refused");
    awaitTask(executor, model.search());
    EXPECT_EQ(model.errorMessage(), "Network error: refused");
    // The flag must be cleared after a failure too, or the model would look busy for good.
    EXPECT_FALSE(model.searching());
}

TEST_F(StoredResultsImportTest, ALoadedResultGoesIntoAPrivateFileNamedAfterTheCleanedSchoolId) {
    StoredResultsImport model(http, executor.clock(), "admin-token");
    http.answer(200,
                ordered_json{{"items", {{{"id", "a/b?c"}, {"schoolName", "Alder"}, {"schoolId", "../../x"}}}}}.dump());
    // The search has to come first: the answer to load holds no school id, so the one used in the
    // file name can come just from the listed item.
    awaitTask(executor, model.search());
    http.answer(200, ordered_json{{"resultJson", {{"metadata", {{"v", 1}}}, {"school", {{"name", "Alder"}}}}}}.dump());
    const auto path = awaitTask(executor, model.load("a/b?c"));
    ASSERT_TRUE(path.has_value()) << model.errorMessage().value_or("");
    // Noted before the remaining checks, so the file is removed even if one of the assertions
    // below ends the test early.
    written.push_back(*path);
    // The slash and question mark are encoded as %2F and %3F. Left raw, they would split the id
    // into two path parts and start a query.
    EXPECT_EQ(http.requests.back().url, "https://backend.invalid/v1/admin/solver/results/a%2Fb%3Fc");
    EXPECT_EQ(http.requests.back().connectTimeout, sc::seconds(30));
    const std::filesystem::path file(*path);
    EXPECT_EQ(file.parent_path().string(), temporaryDocumentsDirectory());
    // Dots and slashes are dropped from "../../x", which leaves x, so the id cannot lead the file
    // out of the folder.
    EXPECT_EQ(file.filename().string().rfind("aws_import_x_", 0), 0u) << *path;
    struct stat info {};
    ASSERT_EQ(::stat(path->c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    std::ifstream in(*path);
    // Just the school part of resultJson is written; the metadata is left out.
    EXPECT_EQ(ordered_json::parse(in), (ordered_json{{"name", "Alder"}}));
    EXPECT_FALSE(model.loadingId().has_value());

    // Letters, digits, hyphens and underscores are kept and other characters dropped, so "a b/c\d"
    // becomes abcd. When nothing remains, or there is no id, the name says unknown.
    const std::vector<std::pair<std::optional<std::string>, std::string>> names{
        {std::nullopt, "aws_import_unknown_7.mvx"},
        {"../..", "aws_import_unknown_7.mvx"},
        {"sch-01_A", "aws_import_sch-01_A_7.mvx"},
        {"a b/c\\d", "aws_import_abcd_7.mvx"}};
    for (const auto& [id, name] : names) EXPECT_EQ(StoredResultsImport::fileNameFor(id, 7), name);
}

TEST_F(StoredResultsImportTest, ResultsWithoutDataOrOfAnotherShapeAreRefused) {
    StoredResultsImport model(http, executor.clock(), "admin-token");
    // A null result is treated like a missing one, while an array is reported as the wrong shape.
    // In the last case the answer itself is no object, so it fails before resultJson is looked up.
    const std::vector<std::pair<std::string, std::string>> cases{
        {R"({"resultJson":null})", "No result data found for this file."},
        {R"({})", "No result data found for this file."},
        {R"({"resultJson":[1,2]})", "Unexpected result format."},
        {R"([1])", "Error loading file: the answer is not a JSON object"}};
    for (const auto& [body, message] : cases) {
        http.answer(200, body);
        EXPECT_EQ(awaitTask(executor, model.load("r1")), std::nullopt);
        EXPECT_EQ(model.errorMessage(), message);
    }
    http.answer(404, "{}");
    EXPECT_EQ(awaitTask(executor, model.load("r1")), std::nullopt);
    EXPECT_EQ(model.errorMessage(), "Error loading file (404)");
}

// Only a rogue back end sends these; the program refuses them instead of running out of stack.
TEST_F(StoredResultsImportTest, AnswersNestedFarDeeperThanAnyDocumentAreRefused) {
    StoredResultsImport model(http, executor.clock(), "admin-token");
    // 50000 levels against a limit of 256. The text is just 100000 characters long, so it is the
    // depth and not the size that has to be caught.
    const std::string deep = std::string(50000, '[') + std::string(50000, ']');
    http.answer(200, "{\"resultJson\":{\"school\":" + deep + "}}");
    EXPECT_EQ(awaitTask(executor, model.load("r1")), std::nullopt);
    EXPECT_EQ(model.errorMessage(), "Error loading file: Invalid JSON format: nesting deeper than 256 levels");
    // In an error answer the message cannot be read because of the nesting, so the text falls back
    // to the status.
    http.answer(500, "{\"message\":" + deep + "}");
    EXPECT_EQ(awaitTask(executor, model.load("r1")), std::nullopt);
    EXPECT_EQ(model.errorMessage(), "Error loading file (500)");
    http.answer(200, "{\"items\":" + deep + "}");
    awaitTask(executor, model.search());
    EXPECT_FALSE(model.resultsShown());
    const std::string shown = model.errorMessage().value_or("");
    // Searched for as a part, since the words around it belong to the search and are not fixed
    // here.
    EXPECT_NE(shown.find("nesting deeper than 256 levels"), std::string::npos) << shown;
}

}  // namespace
}  // namespace morvalen
