/*
 * Tests a document window apart from the GUI environment: registration with its document,
 * selection, restoring stored state and the back-off after stream errors. The fixture puts one
 * window over one document on a manual executor, so a test decides when queued work runs and when
 * timers fall due. A listener counts the window's notifications in notified, which the tests read
 * to tell a relayed change from a call that did nothing.
 */
#include "environment/document_window.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "environment/data_environment.h"
#include "interfaces/manual_executor.h"
#include "objects/mv_object.h"
#include "persistence/application_factory.h"

namespace morvalen {
namespace {

using Json = nlohmann::ordered_json;

// The selection rules go by the type string passed with each call, so a bare object with an id of
// its own can stand for a lecture or a professor.
std::shared_ptr<MVObject> documentWindowEntity(std::int64_t id) {
    auto object = std::make_shared<MVObject>("e" + std::to_string(id));
    object->id = id;
    return object;
}

struct DocumentWindowTest : ::testing::Test {
    // The order of the members matters: the document takes the executor, the window takes the
    // document, and the listener writes to notified.
    ManualExecutor executor;
    std::shared_ptr<DataEnvironment> document =
        std::make_shared<DataEnvironment>(executor, "/tmp/week.mvx", ApplicationFactory::createDefaultSchool());
    DocumentWindow window{document, WindowType::document, Json::object()};
    int notified = 0;
    Connection connection = window.addListener([this] { ++notified; });

    ~DocumentWindowTest() override {
        // The window goes first, while its document is still live. The first test has already
        // disposed the window by then, so dispose() has to bear a second call.
        window.dispose();
        document->dispose();
    }
};

TEST_F(DocumentWindowTest, RegistersWithItsDocumentAndRelaysItsChanges) {
    EXPECT_EQ(document->registeredWindowIds().count(window.id()), 1u);
    document->broadcastChange(
        DataChange(ChangeType::updated, "school", std::nullopt, Json(nullptr), std::nullopt, executor.clock()));
    // Draining the queue before counting makes the check hold whether the relay is direct or
    // queued.
    executor.runUntilIdle();
    EXPECT_EQ(notified, 1);
    window.dispose();
    EXPECT_EQ(document->registeredWindowIds().count(window.id()), 0u);
}

TEST_F(DocumentWindowTest, SelectionReplacesAddsAndRemovesByType) {
    const auto lectureA = documentWindowEntity(1), lectureB = documentWindowEntity(2),
               professor = documentWindowEntity(3);
    window.setSelection(std::string("group_lecture"), lectureA);
    const int afterFirst = notified;
    window.setSelection(std::string("group_lecture"), lectureA);  // same single entity: nothing
    EXPECT_EQ(notified, afterFirst);

    // With 2 as the third argument an entity joins a selection of its own type, so {A} becomes {A,
    // B}.
    window.setSelection(std::string("group_lecture"), lectureB, 2);
    EXPECT_EQ(window.selectedEntities().size(), 2u);
    window.setSelection(std::string("group_lecture"), lectureB, 2);  // already selected
    EXPECT_EQ(window.selectedEntities().size(), 2u);

    window.setSelection(std::string("professor"), professor, 2);  // not multi-selectable: replaces
    EXPECT_EQ(window.selectedEntities(), std::vector<std::shared_ptr<MVObject>>{professor});
    window.setSelection(std::string("group_lecture"), lectureA, 2);  // onto a professor: replaces
    EXPECT_EQ(window.selectedEntityType(), "group_lecture");
    EXPECT_EQ(window.selectedEntities().size(), 1u);

    // 3 removes the entity. lectureA was the last one selected, so the type goes with it.
    window.setSelection(std::string("group_lecture"), lectureA, 3);
    EXPECT_TRUE(window.selectedEntities().empty());
    EXPECT_FALSE(window.selectedEntityType().has_value());

    // A multi-selection list of a type that cannot be multi-selected keeps only one entity.
    window.setSelection(std::string("professor"), nullptr, 1, std::vector{lectureA, professor});
    EXPECT_EQ(window.selectedEntities(), std::vector<std::shared_ptr<MVObject>>{professor});
    window.setSelection(std::string("professor"), nullptr, 1);  // none clears the list, keeps the type
    EXPECT_TRUE(window.selectedEntities().empty());
    EXPECT_EQ(window.selectedEntityType(), "professor");
}

TEST_F(DocumentWindowTest, RestoreStateReadsTypeConfigurationAndViewState) {
    window.restoreState(Json{{"windowType", "WindowType.document"}, {"configuration", {{"viewType", "x"}}}});
    // A later call leaves alone what it does not carry: the configuration of the first call
    // survives this one. A null viewState counts as no value.
    window.restoreState(Json{{"windowType", "board"}, {"viewState", nullptr}});
    EXPECT_EQ(window.windowType(), WindowType::document);
    EXPECT_EQ(window.configuration().get(), (Json{{"viewType", "x"}}));
    EXPECT_FALSE(window.viewState().hasValue());
    window.restoreState(Json{{"viewState", {{"tab", 2}}}, {"isActive", true}});
    EXPECT_EQ(window.viewState().get(), (Json{{"tab", 2}}));
    EXPECT_TRUE(window.isActive());
    // A string where a boolean belongs is refused, not converted.
    EXPECT_THROW(window.restoreState(Json{{"isVisible", "yes"}}), TypeError);
}

TEST_F(DocumentWindowTest, StreamErrorsBackOffAndStopAtTheFifth) {
    for (int i = 1; i <= 4; ++i) {
        window.handleStreamError("broken");
        EXPECT_TRUE(window.hasPendingRetry());
        // The delays are 1, 2, 4 and 8 seconds. Time stands still in this loop, so a leftover
        // first timer would keep the answer at 1; each error must replace the timer before it.
        EXPECT_EQ(executor.nextDueIn(), std::optional<Executor::Duration>(std::chrono::seconds(1 << (i - 1))));
    }
    // The fifth error leaves the 8 second timer of the fourth in place.
    window.handleStreamError("broken");
    EXPECT_EQ(window.retryCount(), 5);
    // The reconnection already scheduled still runs and resets the count.
    executor.advance(std::chrono::seconds(8));
    EXPECT_EQ(window.retryCount(), 0);
    EXPECT_FALSE(window.hasPendingRetry());
}

TEST_F(DocumentWindowTest, IdsOfWindowsMadeInOneMillisecondDiffer) {
    DocumentWindow second(document, WindowType::document, Json::object());
    // Compared as numbers, so an id must parse as an integer and the later window must have the
    // larger one.
    EXPECT_GT(std::stoll(second.id()), std::stoll(window.id()));
    second.dispose();
}

}  // namespace
}  // namespace morvalen
