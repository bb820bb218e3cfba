// What a board's session boxes say and which colours they take.
#include "board/session_labels.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <exception>
#include <string>

#include "board/board_model.h"
#include "objects/course_lecture.h"
#include "objects/course_multi_lecture.h"
#include "objects/group_lecture.h"
#include "objects/group_multi_lecture.h"
#include "objects/group_sub_lecture.h"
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
#include "services/localization/app_strings.h"
#include "utils/log_sink.h"
#include "utils/text.h"

namespace morvalen {

namespace {

constexpr std::uint32_t pendingOrange = 0xFFF57C00;
constexpr std::uint32_t meetingPurple = 0xFFAB47BC;
// The colour of last resort in getSessionColor(): for a null session, one without a parent
// lecture, and one whose parent gives no readable colour.
constexpr std::uint32_t fallbackBlue = 0xFF1E88E5;

// ---- Colours ----

struct Hsl {
    // At least 0 and below 360 when it comes from toHsl(); it stays 0 for a grey, where no channel
    // stands out.
    double hue = 0;  // degrees
    double saturation = 0;
    double lightness = 0;
};

// Reads the three colour channels and ignores alpha, which callers carry over themselves.
// 0xFF1E88E5 has channels 30, 136 and 229: lightness is (229 + 30) / 510 = 0.508, saturation about
// 0.793, and with blue highest the hue is ((30 - 136) / 199 + 4) * 60, about 208 degrees.
Hsl toHsl(std::uint32_t argb) {
    const double r = ((argb >> 16) & 0xFF) / 255.0;
    const double g = ((argb >> 8) & 0xFF) / 255.0;
    const double b = (argb & 0xFF) / 255.0;
    const double high = std::max({r, g, b});
    const double low = std::min({r, g, b});
    const double chroma = high - low;
    Hsl hsl;
    hsl.lightness = (high + low) / 2;
    // Greys leave here with hue and saturation 0. Going on would divide by a zero chroma, and for
    // black and white the saturation's divisor is zero too.
    if (chroma == 0) return hsl;
    hsl.saturation = chroma / (1 - std::abs(2 * hsl.lightness - 1));
    double hue = 0;
    // The highest channel fixes the part of the colour circle: red lies around 0, green around 2
    // and blue around 4, counted in steps of 60 degrees. The difference of the other two shifts
    // the hue by at most one step either way.
    if (high == r) {
        hue = std::fmod((g - b) / chroma, 6.0);
    } else if (high == g) {
        hue = (b - r) / chroma + 2;
    } else {
        hue = (r - g) / chroma + 4;
    }
    hue *= 60;
    // Only a red-led colour with more blue than green comes out negative: channels 1, 0 and 0.5
    // give -30, which becomes 330. fromHsl() picks its sector from a hue that is not negative.
    hsl.hue = hue < 0 ? hue + 360 : hue;
    return hsl;
}

// The reverse of toHsl(), with the alpha byte put back on top. The hue picks one of six 60-degree
// sectors, in which one channel gets the full chroma, one the in-between value x and one nothing;
// adding m to all three then sets the lightness.
std::uint32_t fromHsl(const Hsl& hsl, std::uint32_t alpha) {
    const double chroma = (1 - std::abs(2 * hsl.lightness - 1)) * hsl.saturation;
    const double sector = hsl.hue / 60;
    // Rises from 0 to chroma over one sector and falls back over the next, so neighbouring sectors
    // meet without a jump. At hue 208 the sector is 3.467 and x is 0.533 times chroma.
    const double x = chroma * (1 - std::abs(std::fmod(sector, 2.0) - 1));
    double r = 0, g = 0, b = 0;
    if (sector < 1) {
        r = chroma, g = x;
    } else if (sector < 2) {
        r = x, g = chroma;
    } else if (sector < 3) {
        g = chroma, b = x;
    } else if (sector < 4) {
        g = x, b = chroma;
    } else if (sector < 5) {
        r = x, b = chroma;
    } else {
        r = chroma, b = x;
    }
    const double m = hsl.lightness - chroma / 2;
    const auto channel = [m](double value) {
        // Rounds to the nearest step instead of cutting off, and clamps so that a small
        // floating-point overshoot cannot spill into the neighbouring channel when the bytes are
        // shifted together.
        return static_cast<std::uint32_t>(std::clamp(std::lround((value + m) * 255), 0L, 255L));
    };
    return (alpha << 24) | (channel(r) << 16) | (channel(g) << 8) | channel(b);
}

// "#RRGGBB" as opaque ARGB; none for any other text.
std::optional<std::uint32_t> opaqueFromHex(const std::string& text) {
    // The length check comes first, so text[0] is read only when there is a character, and the
    // value below has exactly six digits.
    if (text.size() != 7 || text[0] != '#') return std::nullopt;
    std::uint32_t value = 0;
    for (std::size_t i = 1; i < text.size(); ++i) {
        const auto digit = static_cast<unsigned char>(text[i]);
        if (!std::isxdigit(digit)) return std::nullopt;
        value =
            value * 16 + static_cast<std::uint32_t>(std::isdigit(digit) ? digit - '0' : std::tolower(digit) - 'a' + 10);
    }
    // Six hex digits stay at or below 0xFFFFFF, so the sum never touches the alpha byte: "#1E88E5"
    // gives 0xFF1E88E5.
    return 0xFF000000u + value;
}

// ---- Texts ----

bool isBlank(const std::optional<std::string>& text) {
    // No text, an empty text and one of white space alone all count as blank. The lambda takes an
    // unsigned char because isspace is undefined for negative values.
    return !text || std::all_of(text->begin(), text->end(), [](unsigned char c) { return std::isspace(c); });
}

// A sub-lecture may have no group of its own; it then takes the group of the multi-lecture it
// belongs to. Null when neither has one.
std::shared_ptr<StudentGroup> groupOf(const GroupLecture& lecture) {
    if (auto group = lecture.studentGroup()) return group;
    if (const auto* sub = dynamic_cast<const GroupSubLecture*>(&lecture)) {
        if (const auto multi = sub->getGroupMultiLecture()) return multi->studentGroup();
    }
    return nullptr;
}

// Teachers as the lecture or meeting itself gives them; any other kind of source has none.
std::vector<std::shared_ptr<Professor>> professorsOf(const MVObject& source) {
    if (const auto* lecture = dynamic_cast<const GroupLecture*>(&source)) return lecture->getProfessors();
    if (const auto* meeting = dynamic_cast<const Meeting*>(&source)) return meeting->getProfessors();
    return {};
}

std::string joinNames(const std::vector<std::string>& names) {
    return text::join(names, ", ");
}

// A null object counts as one without a name. Such entries are dropped, or else replaced by the
// given text so that the list keeps its length: Smith and an unnamed teacher with "Prof" join to
// "Smith, Prof".
template <typename T>
std::vector<std::string> namesOf(const std::vector<std::shared_ptr<T>>& objects, bool dropEmpty,
                                 const std::string& missing = "") {
    std::vector<std::string> names;
    for (const auto& object : objects) {
        const std::string name = object ? object->getName() : std::string();
        if (name.empty()) {
            if (dropEmpty) continue;
            names.push_back(missing);
        } else {
            names.push_back(name);
        }
    }
    return names;
}

std::string joinLines(const std::vector<std::string>& lines) {
    return text::join(lines, "\n");
}

}  // namespace

// ---- Tones and icons ----

SessionTones SessionTones::fromBase(std::uint32_t base) {
    // Only lightness and, for two of the tones, saturation are changed, so boxes of different base
    // colours get equally light fills and equally dark text. The base 0xFF1E88E5 has saturation
    // 0.793; the fill takes 0.674 of it at lightness 0.94, which comes out as 0xFFE5F0FA.
    const std::uint32_t alpha = base >> 24;
    const Hsl hsl = toHsl(base);
    SessionTones tones;
    tones.background = fromHsl({hsl.hue, std::clamp(hsl.saturation * 0.85, 0.0, 1.0), 0.94}, alpha);
    tones.accent = fromHsl({hsl.hue, hsl.saturation, 0.45}, alpha);
    tones.foreground = fromHsl({hsl.hue, std::clamp(hsl.saturation, 0.0, 0.9), 0.28}, alpha);
    return tones;
}

SessionStatusIcon statusIconOf(const Session& session, bool isUnplaced, bool isMeetingBox) {
    if (isUnplaced && !isMeetingBox) return SessionStatusIcon::none;
    switch (session.getStatus()) {
        case SessionStatus::fixed:
            return SessionStatusIcon::pushPin;
        case SessionStatus::autolocated:
            return SessionStatusIcon::sparkles;
        case SessionStatus::locked:
            return SessionStatusIcon::padlock;
        default:
            return SessionStatusIcon::none;
    }
}

bool isMultiLectureSession(const Session& session, const MVObject* lecture) {
    // The parent is required even when the given lecture is a multi-lecture, so getSessionLabel()
    // can rely on having one in its multi-lecture branch.
    const auto parent = session.getParentLecture();
    if (!parent) return false;
    return dynamic_cast<const GroupMultiLecture*>(parent.get()) ||
           dynamic_cast<const CourseMultiLecture*>(parent.get()) || dynamic_cast<const GroupMultiLecture*>(lecture);
}

bool isSynchronisedMultiSession(const Session& session) {
    const auto* multi = dynamic_cast<const MultiSession*>(&session);
    // Multi-lecture sessions are ruled out here because getSessionLabel() gives them a label of
    // their own, with the sub-lecture's details.
    if (!multi || dynamic_cast<const MultiLectureSession*>(&session)) return false;
    try {
        return !multi->getChildSessions(2).empty();
    } catch (const std::exception&) {
        // Child sessions that cannot be read count as none, so the box falls back to the ordinary
        // label and colour rules instead of failing.
        return false;
    }
}

// ---- Presentation-manager lines ----

std::vector<std::string> SessionPresentationManager::get(const std::shared_ptr<Session>& session,
                                                         const MVObject* entity) {
    const auto parent = session ? session->getParentLecture() : nullptr;
    // Without a parent lecture there is nothing to describe but the id; a null session reads
    // "Session 0".
    if (!parent) return {"Session " + std::to_string(session ? session->id : 0)};
    return getLectureSession(session, *parent, entity);
}

// Builds title, group, teachers and rooms in that order, skipping lines that would be empty. Only
// a failing title ends the list early, with the error as its single line; a failure in a later
// part just leaves that line out. The session must not be null, which get() ensures.
std::vector<std::string> SessionPresentationManager::getLectureSession(const std::shared_ptr<Session>& session,
                                                                       const MVObject& lecture,
                                                                       const MVObject* entity) {
    std::string title;
    try {
        title = lecture.getName();
    } catch (const std::exception& error) {
        return {std::string("Error: ") + error.what()};
    }
    if (title.empty()) title = "Unknown";

    std::string groupName;
    try {
        if (const auto* groupLecture = dynamic_cast<const GroupLecture*>(&lecture)) {
            if (const auto group = groupLecture->getGroup()) groupName = group->getName();
        }
    } catch (const std::exception&) {
    }
    std::vector<std::string> professorNames;
    try {
        auto professors = session->getProfessors();
        // The session's own teachers win; the lecture's are used only when the session names none.
        if (professors.empty()) professors = professorsOf(lecture);
        professorNames = namesOf(professors, true);
    } catch (const std::exception&) {
    }
    const bool isMeeting = dynamic_cast<const MeetingSession*>(session.get()) != nullptr;
    // What the board's entity already tells is not repeated: a student group's board leaves out
    // the group and a teacher's board the teachers. A meeting session shows neither, just its
    // title and rooms.
    const bool showGroup = !isMeeting && !dynamic_cast<const StudentGroup*>(entity);
    const bool showProfessors = !isMeeting && !dynamic_cast<const Professor*>(entity);

    std::vector<std::string> lines{title};
    if (showGroup && !groupName.empty()) lines.push_back(groupName);
    if (showProfessors && !professorNames.empty()) lines.push_back(joinNames(professorNames));
    try {
        const std::string rooms = joinNames(namesOf(session->getAssignedRooms(), true));
        if (!rooms.empty()) lines.push_back(rooms);
    } catch (const std::exception&) {
    }
    return lines;
}

// ---- The board's labels and colours ----

BoardView BoardModel::view() const {
    // With no entity each cast gives null and the view is "other".
    const MVObject* entity = _entity.get();
    if (dynamic_cast<const Professor*>(entity)) return BoardView::professor;
    if (dynamic_cast<const RoomInstance*>(entity)) return BoardView::room;
    if (dynamic_cast<const StudentGroup*>(entity)) return BoardView::group;
    return BoardView::other;
}

// Looks in three places, the surest first: the session's own parent, then the multi-lecture noted
// for its id, and last the selected source. The last one applies only to negative ids, so a
// session with an ordinary id never borrows the current selection.
std::shared_ptr<MVObject> BoardModel::sourceOfSession(const Session& session) const {
    if (auto parent = session.getParentLecture()) return parent;
    if (const auto it = _multiLectureBySessionId.find(session.id); it != _multiLectureBySessionId.end()) {
        return it->second;
    }
    if (_selectedSource && session.id < 0) return _selectedSource;
    return nullptr;
}

// Picks one of four forms: "MULTI" for a synchronised session, a text with the id when no source
// is known, the multi-lecture form, and otherwise up to four lines of name, group, teachers and
// rooms. Each view leaves out the line its own entity would repeat.
std::string BoardModel::getSessionLabel(const std::shared_ptr<Session>& session) const {
    if (!session) return "";
    // Must come before the source lookup, so that a synchronised session reads "MULTI" whether or
    // not it has a source.
    if (isSynchronisedMultiSession(*session)) return "MULTI";
    const auto source = sourceOfSession(*session);
    if (!source) return appStrings().fixSessionsPanelSessionLabel(session->id);
    const BoardView boardView = view();

    const MVObject* sourceLecture = dynamic_cast<const GroupLecture*>(source.get()) ? source.get() : nullptr;
    if (isMultiLectureSession(*session, sourceLecture)) {
        const auto parent = session->getParentLecture();
        if (boardView == BoardView::professor || boardView == BoardView::room) {
            // On a teacher's or room's board the box should name the one sub-lecture that concerns
            // it. The first sub-lecture with that teacher or room wins; the multi-lecture stays
            // the target when none fits, when it is not a GroupMultiLecture, or when the search
            // fails.
            std::shared_ptr<MVObject> target = parent;
            try {
                if (const auto multi = std::dynamic_pointer_cast<GroupMultiLecture>(parent)) {
                    const auto professor = std::dynamic_pointer_cast<Professor>(_entity);
                    const auto room = std::dynamic_pointer_cast<RoomInstance>(_entity);
                    for (const auto& sub : multi->subLectures()) {
                        if ((professor && sub->hasProfessor(professor)) || (room && sub->hasRoom(room))) {
                            target = sub;
                            break;
                        }
                    }
                }
            } catch (const std::exception&) {
                target = parent;
            }
            std::vector<std::string> lines;
            const auto add = [&lines](const std::string& line) {
                if (!line.empty()) lines.push_back(line);
            };
            try {
                // Each part has its own try block, so a name that cannot be read still leaves the
                // group and the teacher or room on the box.
                add(target->getName());
            } catch (const std::exception&) {
            }
            if (auto* lecture = dynamic_cast<GroupLecture*>(target.get())) {
                try {
                    if (const auto group = groupOf(*lecture)) add(group->getDescription());
                } catch (const std::exception&) {
                }
                try {
                    if (boardView == BoardView::room) {
                        // Only the first teacher is shown here, and in the other branch only the
                        // first room, unlike the ordinary label, which joins them all.
                        const auto professors = lecture->getProfessors();
                        if (!professors.empty() && professors.front()) add(professors.front()->getName());
                    } else {
                        // Its own rooms as stored (the any-room sentinel included), else those
                        // its sessions map to it.
                        auto rooms = lecture->rooms();
                        if (rooms.empty()) rooms = lecture->getRooms();
                        if (!rooms.empty() && rooms.front() && rooms.front()->id != Room::anyId) {
                            add(rooms.front()->getName());
                        }
                    }
                } catch (const std::exception&) {
                }
            }
            // When no part gave any text, control goes on to the general form below, so the box is
            // never left empty.
            if (!lines.empty()) return joinLines(lines);
        }
        std::string name;
        try {
            name = parent ? parent->getName() : std::string();
        } catch (const std::exception&) {
        }
        return (name.empty() ? std::string("MultiLecture") : name) + "\nMULTI";
    }

    std::vector<std::string> lines;
    const auto* lecture = dynamic_cast<const GroupLecture*>(source.get());
    const auto& courseLectureId = lecture ? lecture->courseLectureID() : std::optional<std::string>();
    // Lectures with these two ids are the break and the lunch, and take a localised text instead
    // of their own name. A missing id equals neither, so meetings and lectures without one go on
    // to the alias or name.
    if (courseLectureId == "-11") {
        lines.push_back(appStrings().sessionBreak());
    } else if (courseLectureId == "-10") {
        lines.push_back(appStrings().sessionLunch());
    } else {
        const auto& alias = source->getAlias();
        lines.push_back(isBlank(alias) ? source->getName() : *alias);
    }
    // Sources that are not group lectures have no group line. A board of no particular kind uses
    // the group's name, a teacher's or room's board its description.
    if (lecture && boardView != BoardView::group) {
        try {
            if (const auto group = groupOf(*lecture)) {
                const std::string line = boardView == BoardView::other ? group->getName() : group->getDescription();
                if (!line.empty()) lines.push_back(line);
            }
        } catch (const std::exception&) {
        }
    }
    try {
        if (boardView != BoardView::professor) {
            // A teacher without a name still shows as "Prof", so the reader sees that someone is
            // assigned.
            const std::string line = joinNames(namesOf(professorsOf(*source), false, "Prof"));
            if (!line.empty()) lines.push_back(line);
        }
        if (boardView != BoardView::room) {
            // Caught apart from the teachers, so that a failing room lookup is logged and costs
            // only the room line.
            try {
                // Unnamed rooms are kept as empty entries, so a single unnamed room joins to an
                // empty text and adds no line.
                const std::string line = joinNames(namesOf(session->getAssignedRooms(), false));
                if (!line.empty()) lines.push_back(line);
            } catch (const std::exception& error) {
                LogSink::write(std::string("Error getting assigned rooms: ") + error.what());
            }
        }
    } catch (const std::exception&) {
        // Without the teachers the room line is left out too.
    }
    return joinLines(lines);
}

std::uint32_t BoardModel::getSessionColor(const std::shared_ptr<Session>& session) const {
    if (!session) return fallbackBlue;
    // The order matters: the pending session turns orange whatever it is, even a meeting, and a
    // meeting session is purple whatever colour its parent has.
    if (pendingSession && *session == *pendingSession) return pendingOrange;
    if (dynamic_cast<const MeetingSession*>(session.get())) return meetingPurple;
    try {
        const auto parent = session->getParentLecture();
        if (!parent) return fallbackBlue;
        if (const auto* lecture = dynamic_cast<const GroupLecture*>(parent.get())) {
            // A colour that is not "#RRGGBB" is no error: control falls through to the text
            // colours below and, failing those, to the blue.
            if (auto color = opaqueFromHex(lecture->color().hex())) return *color;
        } else if (const auto* courseLecture = dynamic_cast<const CourseLecture*>(parent.get())) {
            if (auto color = opaqueFromHex(courseLecture->color().hex())) return *color;
        }
        std::string text;
        if (const auto* other = dynamic_cast<const Lecture*>(parent.get())) {
            text = other->getColor();
        } else if (const auto* meeting = dynamic_cast<const Meeting*>(parent.get())) {
            text = meeting->getColor();
        }
        if (!text.empty() && text[0] == '#') {
            if (auto color = opaqueFromHex(text)) return *color;
        }
    } catch (const std::exception&) {
    }
    return fallbackBlue;
}

}  // namespace morvalen
