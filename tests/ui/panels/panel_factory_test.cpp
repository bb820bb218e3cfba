#include "ui/panels/panel_factory.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "environment/data_environment.h"
#include "interfaces/manual_executor.h"
#include "messaging/message_bus.h"
#include "objects/room_category.h"
#include "objects/school.h"
#include "support/multi_lecture_school.h"
#include "ui/panels/error_panel.h"
#include "ui/panels/panel_test_support.h"
#include "utils/developer_log.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

using panel_testing::StandInBuilders;
using panel_testing::StandInPanel;

// Holds two documents over separately built schools, so that equal ids in different documents can
// be tried. The executor and the schools come before the documents, which are constructed from
// them and are destroyed before them.
struct PanelFactoryTest : ::testing::Test {
    ManualExecutor executor;
    testing::MultiLectureSchool first;
    testing::MultiLectureSchool second;
    std::shared_ptr<DataEnvironment> firstDocument =
        std::make_shared<DataEnvironment>(executor, "first.mvx", first.school);
    std::shared_ptr<DataEnvironment> secondDocument =
        std::make_shared<DataEnvironment>(executor, "second.mvx", second.school);
    std::shared_ptr<MessageBus> bus = MessageBus::local();
    StandInBuilders builders{panel_testing::everyPanelClass()};

    PanelFactoryTest() { PanelFactory::clearCache(); }
    // The body runs while the members still exist. Cached panels are dropped before the documents
    // they refer to are disposed, and the injected clock is removed so that it cannot affect a
    // later test.
    ~PanelFactoryTest() override {
        PanelFactory::clearCache();
        PanelFactory::setClock(nullptr);
        firstDocument->dispose();
        secondDocument->dispose();
    }

    // Covers requests with one entity or none, on the fixture's bus. Tests that need a list of
    // entities or another bus call createPanel themselves.
    std::shared_ptr<BasePanel> create(const std::string& type, const std::shared_ptr<DataEnvironment>& document,
                                      std::shared_ptr<MVObject> entity) {
        return PanelFactory::createPanel(PanelDescriptor(type, "", 1), document,
                                         PanelEntity{std::move(entity), nullptr}, bus);
    }
};

TEST_F(PanelFactoryTest, ARepeatedRequestHandsBackTheCachedController) {
    const auto teacher = first.teacher(1);
    // The first request fills the cache before the writer is installed, so the trace below covers
    // the second request alone.
    const auto panel = create("FixSessionsPanel", firstDocument, teacher);
    LogCapture log;
    std::vector<std::string> traced;
    const auto previous = DeveloperLog::setWriter([&traced](std::string_view line) { traced.emplace_back(line); });
    EXPECT_EQ(create("FixSessionsPanel", firstDocument, teacher), panel);
    // The writer captures the local vector by reference, so the previous one must be back before
    // this test returns.
    DeveloperLog::setWriter(previous);
    int hits = 0;
    // Searching backwards from position 0 can match only at the start of the line, which makes
    // this a prefix test.
    for (const auto& line : traced) hits += line.rfind("PanelFactory: Cache hit for ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(hits, 1);
    // The streamed message is evaluated only on failure, so front() is not called on an empty
    // list.
    EXPECT_TRUE(log.lines().empty()) << "tracing stays off the debug console: " << log.lines().front();
    EXPECT_EQ(dynamic_cast<StandInPanel&>(*panel).entity().object, teacher);
    // Panels without an entity are cached under their type alone.
    const auto comments = create("FreeFormPanel", firstDocument, nullptr);
    EXPECT_EQ(create("FreeFormPanel", firstDocument, nullptr), comments);
    EXPECT_EQ(PanelFactory::cacheKeys().back(), "FreeFormPanel");
}

TEST_F(PanelFactoryTest, TeachersOfTwoDocumentsSharingAnIdGetTwoControllers) {
    const auto ofFirst = create("FixSessionsPanel", firstDocument, first.teacher(1));
    const auto ofSecond = create("FixSessionsPanel", secondDocument, second.teacher(1));
    EXPECT_NE(ofFirst, ofSecond);
    // Both teachers lead to the same key, so the factory must also compare the document before it
    // reuses an entry. Otherwise the second window would get a panel bound to the first document.
    EXPECT_EQ(ofSecond->environment(), secondDocument);
    // The second replaced the first under the same key.
    EXPECT_EQ(PanelFactory::cacheSize(), 1u);
    // Without an entity the key is the bare type, which is again the same for both documents. Both
    // results stay alive until the comparison ends, so a reused address cannot make them look
    // equal.
    EXPECT_NE(create("FreeFormPanel", firstDocument, nullptr), create("FreeFormPanel", secondDocument, nullptr));
}

TEST_F(PanelFactoryTest, TheFiftyFirstPanelEvictsTheLeastRecentlyUsed) {
    // Every access at the same moment: the first inserted is the oldest.
    const auto moment = std::chrono::system_clock::now();
    // The moment is captured by value because the clock stays installed until the fixture's
    // destructor, after this test's locals are gone.
    PanelFactory::setClock([moment] { return moment; });
    // The index makes 50 distinct keys, while the common ending still leads the factory to a
    // builder it knows.
    for (int index = 0; index < 50; ++index)
        create("Panel" + std::to_string(index) + "FreeFormPanel", firstDocument, nullptr);
    EXPECT_EQ(PanelFactory::cacheSize(), 50u);
    std::vector<std::string> traced;
    const auto previous = DeveloperLog::setWriter([&traced](std::string_view line) { traced.emplace_back(line); });
    // Looks at the trace by reference, so it also sees lines written after this point.
    const auto evicted = [&traced](const std::string& line) {
        return std::find(traced.begin(), traced.end(), line) != traced.end();
    };
    // The 51st key needs room. All times are equal, so Panel0, the first inserted, has to go and
    // the size stays at 50.
    create("LastFreeFormPanel", firstDocument, nullptr);
    EXPECT_EQ(PanelFactory::cacheSize(), 50u);
    EXPECT_TRUE(evicted("PanelFactory: Evicted panel Panel0FreeFormPanel from cache"));

    // A renewed access keeps a panel in.
    PanelFactory::setClock([moment] { return moment + std::chrono::seconds(1); });
    // Panel1 would be next to leave, but this access moves its time one second ahead. Panel2 is
    // then the oldest entry still at the original moment, and the next new panel pushes it out.
    create("Panel1FreeFormPanel", firstDocument, nullptr);
    create("OneMoreFreeFormPanel", firstDocument, nullptr);
    EXPECT_TRUE(evicted("PanelFactory: Evicted panel Panel2FreeFormPanel from cache"));
    DeveloperLog::setWriter(previous);
}

TEST_F(PanelFactoryTest, ARoomCategoryGetsErrorPanelsThatSayWhy) {
    const auto category = std::make_shared<RoomCategory>("Labs");
    // The id is set by hand because it appears in the diagnostic text below as "Entity ID: 4".
    category->id = 4;
    const auto board = std::dynamic_pointer_cast<ErrorPanel>(create("FixSessionsPanel", firstDocument, category));
    // Stops the test here if the cast failed, since the next lines dereference the pointer.
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->message(), "The selected entity does not support this panel.");
    EXPECT_EQ(board->details(),
              "Required interface: PanelSchedulable\nEntity type: RoomCategory\n\n"
              "Please ensure the entity implements the PanelSchedulable interface.");

    const auto wishes = std::dynamic_pointer_cast<ErrorPanel>(create("WishesPanel", firstDocument, category));
    ASSERT_NE(wishes, nullptr);
    EXPECT_EQ(wishes->message(), "Entity does not support wishes");
    // Adjacent literals join into one string: 18 and 2 bars, twice, give a rule of 40.
    const std::string rule =
        "\u2501\u2501\u2501\u2501\u2501\u2501\u2501\u2501\u2501\u2501\u2501\u2501\u2501\u2501\u2501\u2501\u2501\u2501"
        "\u2501\u2501"
        "\u2501\u2501\u2501\u2501\u2501\u2501\u2501\u2501\u2501\u2501\u2501\u2501\u2501\u2501\u2501\u2501\u2501\u2501"
        "\u2501\u2501";
    // The whole text is compared character for character, including blank lines and the final line
    // break. The type name and the id come from the category; the rule appears twice, once under
    // each main heading.
    const std::string expected = "DIAGNOSTIC infoRMATION:\n" + rule +
                                 "\n"
                                 "\n"
                                 "Entity Details:\n"
                                 "  \u2022 Runtime Type: RoomCategory\n"
                                 "  \u2022 Entity ID: 4\n"
                                 "\n"
                                 "Interface Validation:\n"
                                 "  \u2022 Implements Wishable: false\n"
                                 "  \u2022 Is Known Wishable Type: false\n"
                                 "\n"
                                 "Method Availability:\n"
                                 "  \u2022 getWisher(): false\n"
                                 "  \u2022 getId(): true\n"
                                 "  \u2022 isBorder(): false\n"
                                 "  \u2022 isBorderLunch(): false\n"
                                 "  \u2022 getStandBys(): false\n"
                                 "\n"
                                 "Expected Types:\n"
                                 "  \u2022 Professor\n"
                                 "  \u2022 Room\n"
                                 "  \u2022 CourseLecture\n"
                                 "  \u2022 Meeting\n"
                                 "\n"
                                 "RESOLUTION SUGGESTIONS:\n" +
                                 rule +
                                 "\n"
                                 "\n"
                                 "1. Verify Entity Type:\n"
                                 "   The selected entity (RoomCategory) does not\n"
                                 "   support time preferences. Please select one of the\n"
                                 "   supported entity types listed above.\n"
                                 "\n"
                                 "2. Check Tree Selection:\n"
                                 "   Ensure you are clicking on a Professor, Room,\n"
                                 "   CourseLecture, or Meeting node in the tree view.\n"
                                 "\n"
                                 "3. Reload Document:\n"
                                 "   Try closing and reopening the document to ensure\n"
                                 "   all entity relationships are properly restored.\n"
                                 "\n"
                                 "4. Check Console Logs:\n"
                                 "   Review the debug console for detailed validation\n"
                                 "   logs that may provide additional context.\n";
    EXPECT_EQ(wishes->details(), expected);
    // Counts the line breaks of the expected text itself, so a line lost while editing the long
    // literal is noticed here.
    EXPECT_EQ(std::count(expected.begin(), expected.end(), '\n'), 43);

    // A missing entity is reported with its own message, apart from the one for an entity of the
    // wrong kind.
    const auto none = std::dynamic_pointer_cast<ErrorPanel>(create("WishesPanel", firstDocument, nullptr));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->message(), "No entity selected for Wishes Panel.");
    // Error panels are cached like any other.
    EXPECT_EQ(create("WishesPanel", firstDocument, category), wishes);
}

TEST_F(PanelFactoryTest, EntityChecksOfTheKindRows) {
    const auto teacher = first.teacher(1);
    const auto multi = first.multiOf(11);
    // The cast gives null for a panel of another class, so false here means the entity was not
    // answered with an error panel.
    EXPECT_FALSE(std::dynamic_pointer_cast<ErrorPanel>(create("WishesPanel", firstDocument, teacher)));
    EXPECT_FALSE(std::dynamic_pointer_cast<ErrorPanel>(create("RoomSelector", firstDocument, multi)));
    EXPECT_FALSE(std::dynamic_pointer_cast<ErrorPanel>(create("LectureGeneralPanel", firstDocument, multi)));
    EXPECT_FALSE(std::dynamic_pointer_cast<ErrorPanel>(create("GroupLectureSubLecturesTab", firstDocument, multi)));

    // The same teacher that passed for wishes is refused here, because each kind of panel asks for
    // its own interface.
    const auto roomable = std::dynamic_pointer_cast<ErrorPanel>(create("RoomSelector", firstDocument, teacher));
    ASSERT_NE(roomable, nullptr);
    EXPECT_EQ(
        roomable->details(),
        "Required interface: Roomable\nEntity type: Professor\n\nPlease ensure the entity implements the Roomable "
        "interface.");
    const auto courseSub = std::dynamic_pointer_cast<ErrorPanel>(
        create("LectureGeneralPanel", firstDocument, first.languages->subLectures().front()));
    ASSERT_NE(courseSub, nullptr);
    // The first line has 32 characters: 20 for the label with its space, 11 for the interface name
    // and one line break. The entity type after it is left out of the comparison.
    EXPECT_EQ(courseSub->details().substr(0, 32), "Required interface: Professable\n");
    const auto view = std::dynamic_pointer_cast<ErrorPanel>(create("GroupLectureTabbedView", firstDocument, teacher));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->message(), "Invalid entity for GroupLecture view");
    EXPECT_EQ(view->details(),
              "Expected: GroupLecture\nReceived: Professor\n\nPlease select a GroupLecture from the tree.");
    // A null entity must not be dereferenced for its type name; the text says "Received: null"
    // instead.
    const auto tab =
        std::dynamic_pointer_cast<ErrorPanel>(create("CourseLectureSubLecturesTab", firstDocument, nullptr));
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->details(),
              "Expected: CourseMultiLecture\nReceived: null\n\nPlease select a CourseMultiLecture from the tree.");

    // Here a wrong entity raises TypeError rather than producing an error panel, so callers have
    // to expect both outcomes.
    EXPECT_THROW(create("CourseLectureConfigurationPanel", firstDocument, teacher), TypeError);
    EXPECT_NO_THROW(create("AllGroupsProfessorPanel", firstDocument, first.languages));
}

TEST_F(PanelFactoryTest, FailedCreationsCacheNothing) {
    // The matcher checks the exception type and the full message. A generator list with an
    // unmapped type argument gets a different text from a wholly unknown panel type.
    EXPECT_THAT([&] { create("ObjectGeneratorList<CourseLecture>", firstDocument, nullptr); },
                ::testing::ThrowsMessage<PanelNotImplementedError>(::testing::StrEq(
                    "ObjectGeneratorList type ObjectGeneratorList<CourseLecture> not yet implemented. Add "
                    "configuration mapping in _instantiatePanel method.")));
    EXPECT_THAT([&] { create("MysteryPanel", firstDocument, nullptr); },
                ::testing::ThrowsMessage<PanelNotImplementedError>(::testing::StrEq(
                    "Panel type MysteryPanel not yet implemented in PanelFactory. Add panel instantiation logic in "
                    "_instantiatePanel method.")));
    // Checked after both failures, so neither may leave an entry that a later request would
    // receive as a panel.
    EXPECT_EQ(PanelFactory::cacheSize(), 0u);

    // A matched row without a builder fails the same way, and the next call tries again.
    PanelFactory::registerBuilder("TimeCollectionPanel", nullptr);
    EXPECT_THROW(create("TimeCollectionPanel", firstDocument, nullptr), PanelNotImplementedError);
    EXPECT_EQ(PanelFactory::cacheSize(), 0u);
    PanelFactory::registerBuilder("TimeCollectionPanel", [](const PanelBuildRequest& request) {
        return std::make_shared<StandInPanel>(request);
    });
    // Succeeds only if the earlier failure was not remembered and the newly registered builder is
    // looked up again.
    EXPECT_NO_THROW(create("TimeCollectionPanel", firstDocument, nullptr));
}

TEST_F(PanelFactoryTest, RowsHandTheirBuildersWhatThePanelNeeds) {
    // An entity is passed on purpose: the row must turn the Lecture argument into the kind
    // "CourseLecture" and hand the builder no entity.
    const auto list =
        std::dynamic_pointer_cast<StandInPanel>(create("ObjectGeneratorList<Lecture>", firstDocument, first.course));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->listKind, "CourseLecture");
    EXPECT_EQ(list->entity().object, nullptr);
    EXPECT_EQ(list->bus, bus);
    // A list panel of another window's bus is built anew.
    auto otherBus = MessageBus::local();
    // Document, type and entity repeat the first request, so the bus alone forces a new panel.
    // Reusing the old one would leave it attached to the other window's bus.
    EXPECT_NE(PanelFactory::createPanel(PanelDescriptor("ObjectGeneratorList<Lecture>", "", 1), firstDocument,
                                        PanelEntity{first.course, nullptr}, otherBus),
              list);

    EXPECT_EQ(std::dynamic_pointer_cast<StandInPanel>(create("ProfileManagementPanel", firstDocument, nullptr))->mode,
              "ProfessorProfile");
    // This type name contains the previous one in full, so a loose match on the shorter name would
    // give the wrong mode.
    EXPECT_EQ(
        std::dynamic_pointer_cast<StandInPanel>(create("LectureProfileManagementPanel", firstDocument, nullptr))->mode,
        "LectureProfile");

    auto both = std::make_shared<SelectedEntities>(SelectedEntities{first.multiOf(11), first.multiOf(12)});
    const auto sync = std::dynamic_pointer_cast<StandInPanel>(PanelFactory::createPanel(
        PanelDescriptor("SynchronisationPanel", "", 1), firstDocument, PanelEntity{nullptr, both}, bus));
    ASSERT_NE(sync, nullptr);
    // Compares the pointers, so the builder must receive the caller's own list and not a copy with
    // equal contents.
    EXPECT_EQ(sync->entity().list, both);
    // With a single entity and no list, the panel still receives a list, here holding just that
    // entity, so it can handle both cases alike.
    const auto one =
        std::dynamic_pointer_cast<StandInPanel>(create("SynchronisationPanel", firstDocument, first.multiOf(13)));
    ASSERT_EQ(one->entity().list->size(), 1u);
    EXPECT_EQ(one->entity().list->front(), first.multiOf(13));
}

}  // namespace
}  // namespace morvalen
