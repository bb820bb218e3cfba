/*
 * Pins the text form of a school event: the event's type, then its entity as class name and object
 * name, as in Course(Physics).
 */
#include "events/school_event.h"

#include <gtest/gtest.h>

#include "events/school_event_listener.h"
#include "objects/mv_object.h"

namespace morvalen {
namespace {

class FakeCourse : public MVObject {
public:
    using MVObject::MVObject;
    std::string className() const override { return "Course"; }
};

TEST(SchoolEvent, TextForm) {
    auto course = std::make_shared<FakeCourse>("Physics");
    EXPECT_EQ((SchoolEvent{SchoolEventType::create, course}).toString(),
              "SchoolEvent(type: SchoolEventType.create, entity: Course(Physics))");
    // The enumerator ends in an underscore because delete is a C++ keyword; the underscore must
    // not reach the text.
    EXPECT_EQ((SchoolEvent{SchoolEventType::delete_, course}).toString(),
              "SchoolEvent(type: SchoolEventType.delete, entity: Course(Physics))");
    EXPECT_EQ(toString(SchoolEventType::update), "SchoolEventType.update");
}

}  // namespace
}  // namespace morvalen
