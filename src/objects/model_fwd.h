#pragma once

#include <memory>

namespace morvalen {

// Forward declarations of the school model, so headers can name each other's pointers
// without including each other.
class MVObject;
class TimeCollection;
class Wisher;
class School;
class Professor;
class Room;
class RoomInstance;
class RoomCategory;
class StandBy;
class StudentGroup;
class Course;
class Lecture;
class CourseLecture;
class CourseSimpleLecture;
class CourseMultiLecture;
class CourseSubLecture;
class GroupLecture;
class GroupSimpleLecture;
class GroupMultiLecture;
class GroupSubLecture;
class Meeting;
class Session;
class LectureSession;
class SimpleLectureSession;
class MeetingSession;
class StandBySession;
class MultiSession;
class MultiLectureSession;
class Resources;
class SessionResources;
class SessionDistributor;
class Profile;
class ProfessorProfile;
class LectureProfile;
class ProfileItem;
class BaseProfileItem;
class LectureRelation;

}  // namespace morvalen
