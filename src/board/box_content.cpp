/*
 * Works out what a session's box, tooltip and details view show: text lines, colours and the rows
 * for the children of a multi-session. The functions keep no state; they read the session, its
 * parent lecture and the related groups, professors and rooms at the call. Those reads can throw,
 * so many are guarded and fall back to a default colour, a generic name or a missing line.
 * multiSessionChildren supplies the child list that the callers pass to the line, stripe and
 * tooltip functions, and multiSessionChildRow is shared by the synchronised box and the details
 * view.
 */
#include "board/box_content.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>

#include "board/board_model.h"
#include "board/session_labels.h"
#include "environment/data_environment.h"
#include "generated/s.h"
#include "objects/course_multi_lecture.h"
#include "objects/course_sub_lecture.h"
#include "objects/group_lecture.h"
#include "objects/group_multi_lecture.h"
#include "objects/group_sub_lecture.h"
#include "objects/lecture.h"
#include "objects/meeting.h"
#include "objects/mv_color.h"
#include "objects/professor.h"
#include "objects/room.h"
#include "objects/school.h"
#include "objects/sessions/meeting_session.h"
#include "objects/sessions/multi_lecture_session.h"
#include "objects/sessions/multi_session.h"
#include "objects/sessions/session.h"
#include "objects/student_group.h"
#include "services/localization/session_texts.h"
#include "utils/log_sink.h"
#include "utils/text.h"

namespace morvalen {

namespace {

// Colours are 0xAARRGGBB with full opacity. This one is the fallback for a lecture box, the next
// one for a group lecture in a multi-session.
constexpr std::uint32_t lightBlue500 = 0xFF03A9F4;
constexpr std::uint32_t blue600 = 0xFF1E88E5;

// Takes lines from the top and stops at the first that would pass the height, so no later line is
// shown without those before it. A line that ends exactly at the height still fits.
std::vector<std::string> linesThatFit(const std::vector<std::string>& lines, double height, double firstRow,
                                      double laterRow) {
    std::vector<std::string> fitted;
    if (lines.empty() || height <= 0) return fitted;
    double used = 0;
    for (const auto& line : lines) {
        const double row = fitted.empty() ? firstRow : laterRow;
        if (used + row > height) break;
        used += row;
        fitted.push_back(line);
    }
    return fitted;
}

// The whole text has to be hexadecimal. A trailing character such as the G in 12G, an empty text
// or a value beyond 32 bits gives no result.
std::optional<std::uint32_t> hexNumber(std::string_view digits) {
    if (digits.empty()) return std::nullopt;
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

std::uint32_t argbOf(const DisplayColor& colour) {
    const auto channel = [](double value) {
        // Clamping first keeps an out-of-range channel from spilling into its neighbour when the
        // four are shifted together. A value of 0.5 becomes 127.5 and is rounded to 128.
        return static_cast<std::uint32_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255));
    };
    return channel(colour.alpha) << 24 | channel(colour.red) << 16 | channel(colour.green) << 8 | channel(colour.blue);
}

// Tries the lecture's colour object first, then its colour text, which counts only with exactly
// six digits after the hash is removed, and finally the default blue.
std::uint32_t groupLectureColour(const GroupLecture& lecture) {
    try {
        return argbOf(lecture.color().displayColor());
    } catch (const std::exception&) {
    }
    try {
        std::string text = lecture.getColor();
        if (const auto hash = text.find('#'); hash != std::string::npos) text.erase(hash, 1);
        if (text.size() == 6) {
            if (const auto value = hexNumber(text)) return 0xFF000000 | *value;
        }
    } catch (const std::exception&) {
    }
    return blue600;
}

// Alias when not blank (as stored), else getName, else the stored name.
std::string parentName(const MVObject& parent) {
    if (parent.getAlias() && !text::trim(*parent.getAlias()).empty()) return *parent.getAlias();
    try {
        if (std::string name = parent.getName(); !name.empty()) return name;
    } catch (const std::exception&) {
    }
    // The qualified call bypasses an override of getName and reads the base class's name, which
    // still works when the override throws or gives an empty text.
    return parent.MVObject::getName();
}

// Null entries are skipped, but an exception from getName passes through, so callers wrap this in
// a try.
template <typename T>
std::string namesOf(const std::vector<std::shared_ptr<T>>& objects) {
    std::vector<std::string> names;
    for (const auto& object : objects) {
        if (object) names.push_back(object->getName());
    }
    return text::join(names, ", ");
}

// The child's assigned rooms; when they cannot be read, the sub-lecture's or the lecture's.
std::string childRooms(Session& child, GroupLecture& lecture) {
    try {
        return namesOf(child.getAssignedRooms());
    } catch (const std::exception&) {
    }
    try {
        if (auto* sub = dynamic_cast<GroupSubLecture*>(&lecture)) return namesOf(sub->getRooms());
        return namesOf(lecture.getAssignedRooms());
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace

std::vector<std::string> labelLines(const std::string& label) {
    // An empty label means no lines at all, not one blank line that would take up room in the box.
    if (label.empty()) return {};
    return text::split(label, '\n');
}

std::vector<std::string> lectureLinesThatFit(const std::vector<std::string>& lines, double height) {
    // The first row takes 14 and later ones 11, so a height of 36 holds three lines (14 + 11 + 11)
    // and 35 only two.
    return linesThatFit(lines, height, 14, 11);
}

std::vector<std::string> meetingLinesThatFit(const std::vector<std::string>& lines, double height) {
    return linesThatFit(lines, height, 14, 12);
}

// Only a colour text that starts with a hash and parses as hexadecimal is used. A missing parent,
// a parent of another type, a malformed text or an exception ends in the light blue default.
std::uint32_t lectureBoxColor(const Session& session) {
    try {
        const auto parent = session.getParentLecture();
        if (!parent) return lightBlue500;
        std::string text;
        if (const auto* lecture = dynamic_cast<const Lecture*>(parent.get())) {
            text = lecture->getColor();
        } else if (const auto* meeting = dynamic_cast<const Meeting*>(parent.get())) {
            text = meeting->getColor();
        }
        if (text.empty() || text[0] != '#') return lightBlue500;
        const auto value = hexNumber(std::string_view(text).substr(1));
        // Six digits carry no alpha, so it is added here: #1E88E5 becomes 0xFF1E88E5.
        return value ? (*value + 0xFF000000u) : lightBlue500;
    } catch (const std::exception& error) {
        LogSink::write(std::string("Error getting color: ") + error.what());
        return lightBlue500;
    }
}

// A session that is not a multi-session and one whose children cannot be read both give an empty
// list.
std::vector<std::shared_ptr<Session>> multiSessionChildren(const Session& session) {
    const auto* multi = dynamic_cast<const MultiSession*>(&session);
    if (!multi) return {};
    try {
        return multi->getChildSessions(2);
    } catch (const std::exception&) {
        return {};
    }
}

// The first line is the heading, followed by one line per distinct child, such as "Maths (A1)" for
// a child with a room and no professor. Children without a name are left out.
std::vector<std::string> synchronisedBoxLines(const std::vector<std::shared_ptr<Session>>& children, const S& texts) {
    std::vector<std::string> lines{texts.synchronisationPanelSynced()};
    for (const auto& child : children) {
        if (!child) continue;
        const MultiSessionChildRow row = multiSessionChildRow(*child);
        if (row.name.empty()) continue;
        std::vector<std::string> details;
        if (!row.professors.empty()) details.push_back(row.professors);
        if (!row.rooms.empty()) details.push_back(row.rooms);
        std::string line = row.name;
        if (!details.empty()) line += " (" + text::join(details, " \u00B7 ") + ")";
        // The search starts after the heading, so a child whose line happens to equal the heading
        // is not taken for a duplicate.
        if (std::find(lines.begin() + 1, lines.end(), line) == lines.end()) lines.push_back(std::move(line));
    }
    // Only the heading is there, so no child could be named, and a count takes the place of the
    // names.
    if (lines.size() == 1) {
        lines.push_back(texts.synchronisationPanelLecturesCount(static_cast<long long>(children.size())));
    }
    return lines;
}

// Each name needs 13 in height: 40 leaves room for three rows, so five names give 3 and two names
// give 2.
int multiSessionNameCount(double height, std::size_t names) {
    if (names == 0 || height <= 0) return 0;
    const int rows = static_cast<int>(std::floor(height / 13));
    return std::max(0, std::min(rows, static_cast<int>(names)));
}

// Gives one stripe per child in list order, up to six. Null children are skipped and do not use up
// a stripe.
std::vector<std::uint32_t> multiSessionStripes(const std::vector<std::shared_ptr<Session>>& children) {
    std::vector<std::uint32_t> stripes;
    for (const auto& child : children) {
        if (stripes.size() >= 6) break;
        if (!child) continue;
        std::uint32_t colour = blue600;
        try {
            if (const auto lecture = std::dynamic_pointer_cast<GroupLecture>(child->getParentLecture())) {
                colour = groupLectureColour(*lecture);
            }
        } catch (const std::exception&) {
        }
        stripes.push_back(SessionTones::fromBase(colour).accent);
    }
    // The grey stripe stands for an empty list only; a list holding nothing but nulls gives no
    // stripe.
    if (children.empty()) stripes.push_back(0xFF9AA2AD);
    return stripes;
}

std::string multiSessionTooltip(const std::vector<std::shared_ptr<Session>>& children) {
    std::vector<std::string> lines{"Synchronized Sessions (" + std::to_string(children.size()) + "):", ""};
    bool first = true;
    for (const auto& child : children) {
        if (!child) continue;
        // The heading already ends with a blank line, so a separator is added only from the second
        // child on.
        if (!first) lines.emplace_back();
        first = false;
        const std::shared_ptr<MVObject> parent = child->getParentLecture();
        std::string name = parent ? parentName(*parent) : std::string();
        lines.push_back(name.empty() ? "Session " + std::to_string(child->id) : name);
        auto* lecture = dynamic_cast<GroupLecture*>(parent.get());
        if (!lecture) continue;
        // The three details share one try. If one fails, the lines added so far stay and the rest
        // of this child's details are dropped.
        try {
            if (const auto group = lecture->studentGroup(); group && !group->getName().empty()) {
                lines.push_back("  Group: " + group->getName());
            }
            if (const auto professors = lecture->getProfessors(); !professors.empty()) {
                lines.push_back("  Prof: " + namesOf(professors));
            }
            if (const std::string rooms = childRooms(*child, *lecture); !rooms.empty()) {
                lines.push_back("  Room: " + rooms);
            }
        } catch (const std::exception&) {
        }
    }
    return text::join(lines, "\n");
}

// The sub-lectures come from the first source that applies: the session's group multi-lecture
// parent, its course multi-lecture parent, the lecture passed in, then the session itself. An
// applicable source with no sub-lectures ends the search, and the tooltip is empty.
std::string multiLectureTooltip(const Session& session, const MVObject* lecture) {
    std::vector<std::shared_ptr<MVObject>> subs;
    try {
        const auto parent = session.getParentLecture();
        if (const auto* groupMulti = dynamic_cast<const GroupMultiLecture*>(parent.get())) {
            for (const auto& sub : groupMulti->subLectures()) subs.push_back(sub);
        } else if (const auto* courseMulti = dynamic_cast<const CourseMultiLecture*>(parent.get())) {
            for (const auto& sub : courseMulti->subLectures()) subs.push_back(sub);
        } else if (const auto* given = dynamic_cast<const GroupMultiLecture*>(lecture)) {
            for (const auto& sub : given->subLectures()) subs.push_back(sub);
        } else if (const auto* multi = dynamic_cast<const MultiLectureSession*>(&session)) {
            for (const auto& sub : multi->getSubLectures()) subs.push_back(sub);
        }
    } catch (const std::exception&) {
        // A failure midway discards the partial list, so the tooltip is left out instead of
        // showing a wrong count.
        subs.clear();
    }
    if (subs.empty()) return {};
    // Null for other kinds of session, in which case the rooms below come from the sub-lecture
    // alone.
    auto* multiSession = dynamic_cast<MultiLectureSession*>(const_cast<Session*>(&session));
    std::vector<std::string> lines{"Synchronized SubLectures (" + std::to_string(subs.size()) + "):", ""};
    for (std::size_t index = 0; index < subs.size(); ++index) {
        if (index > 0) lines.emplace_back();
        const auto& sub = subs[index];
        std::string name;
        if (sub) {
            try {
                name = sub->getName();
                if (name.empty()) name = sub->MVObject::getName();
            } catch (const std::exception&) {
            }
        }
        // The number is the position in the list counted from 1, so an unnamed third entry reads
        // "SubLecture 3" even if the others have names.
        lines.push_back(name.empty() ? "SubLecture " + std::to_string(index + 1) : name);
        auto* groupSub = dynamic_cast<GroupLecture*>(sub.get());
        if (!groupSub) continue;
        try {
            if (const auto group = groupSub->studentGroup(); group && !group->getName().empty()) {
                lines.push_back("  Group: " + group->getName());
            }
        } catch (const std::exception&) {
        }
        // Group, professors and rooms each have their own try here, so one that fails does not
        // hide the others.
        try {
            if (const auto professors = groupSub->getProfessors(); !professors.empty()) {
                lines.push_back("  Prof: " + namesOf(professors));
            }
        } catch (const std::exception&) {
        }
        try {
            std::vector<std::shared_ptr<RoomInstance>> rooms;
            if (multiSession) {
                if (const auto asSub = std::dynamic_pointer_cast<GroupSubLecture>(sub)) {
                    rooms = multiSession->getRooms(asSub);
                }
            }
            // Rooms the session holds for this sub-lecture take precedence; the sub-lecture's
            // assigned rooms fill in when there are none.
            if (rooms.empty()) rooms = groupSub->getAssignedRooms();
            if (!rooms.empty()) lines.push_back("  Room: " + namesOf(rooms));
        } catch (const std::exception&) {
        }
    }
    return text::join(lines, "\n");
}

// A label replaces the default text completely. Without one the result has exactly two lines, the
// parent's name or "MultiLecture", and the mark below it.
std::vector<std::string> multiLectureLines(const Session& session, const std::string& label) {
    if (!label.empty()) return labelLines(label);
    std::string name;
    try {
        if (const auto parent = session.getParentLecture()) name = parent->getName();
    } catch (const std::exception&) {
    }
    return {name.empty() ? std::string("MultiLecture") : name, "MULTI"};
}

namespace {

std::vector<std::string> idStatusAndPlace(const Session& session, const School* school, const S& texts) {
    std::vector<std::string> lines{texts.fixSessionsPanelSessionId(session.id),
                                   texts.fixSessionsPanelSessionStatus(sessionStatusText(texts, session.getStatus()))};
    // An unplaced session has a negative day, so it gets no position line.
    if (session.day >= 0) lines.push_back(sessionPositionText(texts, session, school));
    return lines;
}

}  // namespace

// A null session gives empty content. Participants are filled for meeting sessions only, and if
// reading them fails the names gathered before that stay.
SessionDetailsContent sessionDetails(const BoardModel& board, const std::shared_ptr<Session>& session, const S& texts) {
    SessionDetailsContent content;
    if (!session) return content;
    content.titleLines = labelLines(board.getSessionLabel(session));
    content.lines = idStatusAndPlace(*session, board.environment().school().get(), texts);
    if (auto* meeting = dynamic_cast<MeetingSession*>(session.get())) {
        try {
            for (const auto& professor : meeting->getProfessors()) {
                if (professor) content.participants.push_back("- " + professor->getName());
            }
        } catch (const std::exception&) {
        }
    }
    return content;
}

// Fills the row as far as the child allows: nothing without a parent, only the name for a parent
// that is not a group lecture, otherwise colour and details too. An empty name makes
// synchronisedBoxLines skip the row.
MultiSessionChildRow multiSessionChildRow(const Session& child) {
    MultiSessionChildRow row;
    const std::shared_ptr<MVObject> parent = child.getParentLecture();
    if (!parent) return row;
    row.name = parentName(*parent);
    auto* lecture = dynamic_cast<GroupLecture*>(parent.get());
    if (!lecture) return row;
    try {
        row.colour = argbOf(lecture->color().displayColor());
    } catch (const std::exception&) {
        row.colour = blue600;
    }
    try {
        // The order matters on failure: whatever was read before the exception stays in the row,
        // and the later fields remain empty.
        if (const auto group = lecture->studentGroup()) row.group = group->getDescription();
        row.professors = namesOf(lecture->getProfessors());
        row.rooms = childRooms(const_cast<Session&>(child), *lecture);
    } catch (const std::exception&) {
    }
    return row;
}

MultiSessionDetailsContent multiSessionDetails(const std::shared_ptr<Session>& session, const School* school,
                                               const S& texts) {
    MultiSessionDetailsContent content;
    if (!session) return content;
    const auto children = multiSessionChildren(*session);
    // A session that is not a multi-session has no children here, so its title is built with a
    // count of 0.
    content.title = texts.fixSessionsPanelMultiSessionTitle(static_cast<long long>(children.size()));
    content.lines = idStatusAndPlace(*session, school, texts);
    content.lines.push_back(texts.fixSessionsPanelDuration(session->length()));
    for (const auto& child : children) {
        if (child) content.children.push_back(multiSessionChildRow(*child));
    }
    return content;
}

}  // namespace morvalen
