// The exported folder in a real browser: Debian's chromium, headless, on the folder served on the
// loopback address.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "environment/environment_test_support.h"
#include "objects/school.h"
#include "objects/student_group.h"
#include "services/export/export_orchestrator.h"
#include "solver_cpsat/oss_licenses.h"
#include "support/demo_fixture.h"
#include "support/fake_directories.h"
#include "support/loopback_folder_server.h"

namespace morvalen {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

const char* chromiumPath = "/usr/bin/chromium";

// Wraps text for the shell that popen starts. Inside single quotes only the quote itself is
// special, so each one closes the string, adds an escaped quote and opens it again: it's becomes
// 'it'\''s'.
std::string shellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Returns what the command wrote to standard output. Neither a failed start nor the exit status is
// reported, so callers notice a failure by text that is missing or a file that wasn't written.
std::string runCapture(const std::string& command) {
    std::string output;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    if (!pipe) return output;
    std::array<char, 4096> buffer{};
    std::size_t read = 0;
    while ((read = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0) output.append(buffer.data(), read);
    return output;
}

std::string browserFileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

using testing::LoopbackFolderServer;

// Exports the placed demo school afresh before each test and offers browse to load the result in
// Chromium. Tests read the folder in target and the parsed manifest, and start their own server on
// that folder when the page has to be fetched over HTTP.
class WebViewerInBrowser : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping in SetUp keeps the test body from running, as does a failed ASSERT further
        // down, so tests can rely on a filled manifest.
        if (!fs::exists(chromiumPath)) GTEST_SKIP() << "chromium is not installed (scripts/install-deps adds it)";
        school = testing::loadPlacedDemoSchool(std::string(MV_TEST_DATA_DIR) + "/demo_school_placed.mvx");
        ASSERT_TRUE(school);
        ASSERT_FALSE(school->studentGroups().empty());
        // Renamed before the export so that the markup travels through the written files into the
        // page.
        school->studentGroups().front()->setName("<b>x</b>");
        ExportOrchestrator orchestrator(assets, directories);
        const auto result = orchestrator.exportNow(
            ExportConfig{{ExportType::studentGroups, ExportType::professors, ExportType::rooms, ExportType::meetings},
                         target.string()},
            *school);
        ASSERT_TRUE(result.success) << result.errorMessage.value_or("");
        manifest = Json::parse(browserFileText(target / "manifest.json"));
    }

    // Blocks until the browser exits and returns its standard output. The mode goes into the
    // command unquoted, so a caller that puts a path in it must quote that part. The virtual time
    // budget lets the page's timers and fetches run before the output is taken, and the profile in
    // the scratch folder keeps the run apart from the user's own.
    std::string browse(const std::string& url, const std::string& mode,
                       const std::string& windowSize = "1500,1000") const {
        const std::string command = std::string(chromiumPath) +
                                    " --headless --no-sandbox --disable-gpu --no-first-run --hide-scrollbars"
                                    " --virtual-time-budget=3000 --window-size=" +
                                    windowSize +
                                    " --user-data-dir=" + shellQuoted((scratch.path() / "profile").string()) + " " +
                                    mode + " " + shellQuoted(url) + " 2>/dev/null";
        return runCapture(command);
    }

    // Declared first because directories and target are built from its path.
    document_testing::ScratchDirectory scratch;
    testing::FakeDirectories directories{scratch.path()};
    AssetTextBundle assets{MV_SOURCE_DIR};
    std::shared_ptr<School> school;
    fs::path target = scratch.path() / "web";
    Json manifest;
};

TEST_F(WebViewerInBrowser, ListsEveryItemAndDrawsAGroupsWeek) {
    // Has to outlive the browse calls below, which fetch from it.
    LoopbackFolderServer server(target);
    const std::string base = "http://127.0.0.1:" + std::to_string(server.port()) + "/index.html";
    const std::string& groupId = manifest["items"][0]["id"].get_ref<const std::string&>();
    const std::string dom = browse(base + "#tt=" + groupId, "--dump-dom");
    ASSERT_NE(dom.find("data-ready=\"true\""), std::string::npos) << dom.substr(0, 2000);

    // Every item is listed; the name with markup shows as text.
    for (const auto& item : manifest["items"]) {
        const std::string id = item["id"];
        EXPECT_NE(dom.find("data-id=\"" + id + "\""), std::string::npos) << id;
    }
    // The dump is the page's tree written out again: a name inserted as text has its angle
    // brackets escaped, while one inserted as markup would come back as a real element. Hence one
    // check for each form.
    EXPECT_NE(dom.find("&lt;b&gt;x&lt;/b&gt;"), std::string::npos);
    EXPECT_EQ(dom.find("<b>x</b>"), std::string::npos);

    // Each session of the group at its day and row.
    const Json timetable = Json::parse(browserFileText(target / ("timetables/tt_" + groupId + ".json")));
    const Json collection = Json::parse(browserFileText(
        target / ("timecollections/tc_" + timetable["timeCollectionIds"][0].get<std::string>() + ".json")));
    ASSERT_FALSE(timetable["sessions"].empty());
    std::size_t drawn = 0;
    // Matches the whole attribute, so an element with a second class wouldn't be counted.
    for (std::size_t at = dom.find("class=\"session\""); at != std::string::npos;
         at = dom.find("class=\"session\"", at + 1))
        ++drawn;
    EXPECT_EQ(drawn, timetable["sessions"].size());
    for (const auto& session : timetable["sessions"]) {
        // Stays -1 when no slot starts at the session's minute, and the search below then looks
        // for row -1.
        int row = -1;
        for (const auto& slot : collection["timeSlots"]) {
            if (slot["startMinutes"] == session["startMinutes"]) row = slot["index"];
        }
        const std::string cell = "data-day=\"" + std::to_string(session["dayOfWeek"].get<int>()) + "\" data-row=\"" +
                                 std::to_string(row) + "\"";
        EXPECT_NE(dom.find(cell), std::string::npos) << cell;
    }

    // A picture for a person to judge.
    const fs::path shots = fs::path(MV_BUILD_DIR) / "screenshots";
    fs::create_directories(shots);
    const fs::path shot = shots / "web_export_group.png";
    // Clears a picture from an earlier run, so that finding one afterwards proves this run wrote
    // it.
    fs::remove(shot);
    browse(base + "#tt=" + groupId, "--screenshot=" + shellQuoted(shot.string()));
    EXPECT_TRUE(fs::exists(shot));
}

// Loads the page with no server at all and expects it to explain what is needed.
TEST_F(WebViewerInBrowser, OpenedFromDiskSaysToUseAWebServer) {
    const std::string dom = browse("file://" + (target / "index.html").string(), "--dump-dom");
    EXPECT_NE(dom.find("local web server"), std::string::npos) << dom.substr(0, 2000);
}

// Where the page put its parts, read by a small script beside the viewer: the real index.html
// with one more script that writes the rectangles into the body once the week is drawn.
const char* const layoutProbe = R"(
(function () {
  function rect(node) {
    if (!node) return [0, 0, 0, 0];
    var r = node.getBoundingClientRect();
    return [Math.round(r.left), Math.round(r.top), Math.round(r.right), Math.round(r.bottom)];
  }
  function probe() {
    var week = document.querySelector('.week');
    if (document.body.dataset.ready !== 'true' || !week) { setTimeout(probe, 50); return; }
    var content = document.getElementById('content');
    var session = document.querySelector('.session');
    var body = document.body.dataset;
    body.viewWidth = String(window.innerWidth);
    body.weekRect = rect(week).join(',');
    body.contentRect = rect(content).join(',');
    body.sidebarRect = rect(document.getElementById('sidebar')).join(',');
    var s = rect(session);
    var hit = document.elementFromPoint((s[0] + s[2]) / 2, (s[1] + s[3]) / 2);
    body.sessionHit = hit && hit.closest('.week') ? 'week' : (hit ? hit.tagName + '#' + hit.id : 'none');
    body.probed = 'true';
  }
  probe();
})();
)";

// Reads one rectangle that the probe stored on the body: a value of 0,60,390,800 gives those four
// numbers as left, top, right and bottom. The + 2 skips the equals sign and the opening quote. A
// missing attribute gives an empty list, which is why the caller checks the size.
std::vector<int> rectOf(const std::string& dom, const std::string& attribute) {
    std::vector<int> values;
    const auto at = dom.find(attribute + "=\"");
    if (at == std::string::npos) return values;
    std::stringstream list(
        dom.substr(at + attribute.size() + 2, dom.find('"', at + attribute.size() + 2) - (at + attribute.size() + 2)));
    for (std::string value; std::getline(list, value, ',');) values.push_back(std::stoi(value));
    return values;
}

class WebViewerAtTwoWidths : public WebViewerInBrowser {};

TEST_F(WebViewerAtTwoWidths, OnAPhoneTheListFoldsAwayAndTheWeekFillsTheScreen) {
    std::string page = browserFileText(target / "index.html");
    const auto scripts = page.find("</body>");
    ASSERT_NE(scripts, std::string::npos);
    // Goes in at the end of the body so that the viewer's elements and scripts come before it. The
    // copy lies beside index.html, so relative paths still work.
    page.insert(scripts, "<script src=\"probe.js\"></script>\n");
    std::ofstream(target / "probe.html") << page;
    std::ofstream(target / "probe.js") << layoutProbe;
    LoopbackFolderServer server(target);
    const std::string& groupId = manifest["items"][0]["id"].get_ref<const std::string&>();
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/probe.html#tt=" + groupId;
    const fs::path shots = fs::path(MV_BUILD_DIR) / "screenshots";
    fs::create_directories(shots);

    for (const int width : {390, 1280}) {
        SCOPED_TRACE(std::to_string(width) + " px");
        const std::string size = std::to_string(width) + "," + (width < 500 ? "844" : "800");
        const std::string dom = browse(url, "--dump-dom", size);
        // The probe retries every 50 ms until the week is drawn and sets this mark after all its
        // other values, so finding it means the rectangles are there too.
        ASSERT_NE(dom.find("data-probed=\"true\""), std::string::npos) << dom.substr(0, 2000);
        const auto week = rectOf(dom, "data-week-rect");
        const auto content = rectOf(dom, "data-content-rect");
        const auto sidebar = rectOf(dom, "data-sidebar-rect");
        ASSERT_EQ(week.size(), 4u);
        ASSERT_EQ(content.size(), 4u);
        ASSERT_EQ(sidebar.size(), 4u);
        // The week begins on screen, below the page's head, and takes most of the width.
        EXPECT_GE(week[0], 0);
        EXPECT_LT(week[1], width < 500 ? 844 : 800);
        // The visible width is the overlap of week, content area and window, so parts scrolled out
        // of view don't count. At 390 px at least 0.9 * 390 = 351 must show, at 1280 px 0.6 * 1280
        // = 768.
        const int shown = std::min({week[2], content[2], width}) - std::max(week[0], content[0]);
        EXPECT_GE(shown, (width < 500 ? 0.9 : 0.6) * width) << "the week shows " << shown << " px";
        // Nothing lies over its first lesson.
        EXPECT_NE(dom.find("data-session-hit=\"week\""), std::string::npos);
        // An element that isn't displayed reports a rectangle of zeros, so both width and height
        // have to be positive.
        const bool sidebarShown = sidebar[2] > sidebar[0] && sidebar[3] > sidebar[1];
        if (width < 500) {
            // Folded away: the list takes no room beside or above the week.
            EXPECT_FALSE(sidebarShown) << sidebar[0] << "," << sidebar[1] << "," << sidebar[2] << "," << sidebar[3];
            EXPECT_NE(dom.find("aria-expanded=\"false\""), std::string::npos);
        } else {
            // Beside the week, not over it.
            EXPECT_TRUE(sidebarShown);
            EXPECT_LE(sidebar[2], week[0]);
        }
        const fs::path shot = shots / ("web_export_" + std::to_string(width) + "px.png");
        fs::remove(shot);
        browse(url, "--screenshot=" + shellQuoted(shot.string()), size);
        EXPECT_TRUE(fs::exists(shot));
    }
}

}  // namespace
}  // namespace morvalen
