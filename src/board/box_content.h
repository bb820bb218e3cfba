#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "objects/model_fwd.h"

namespace morvalen {

class BoardModel;
class S;

// What the session boxes and the detail dialogs show, worked out without drawing: fitted by
// fixed row heights, never by measuring text.

// Lines of a label ("\n"-separated); none for an empty label.
std::vector<std::string> labelLines(const std::string& label);

// Leading lines whose rows fit the height: a lecture box's rows are 14 px, then 11 px each.
std::vector<std::string> lectureLinesThatFit(const std::vector<std::string>& lines, double height);
// A meeting box's rows are 14 px, then 12 px each.
std::vector<std::string> meetingLinesThatFit(const std::vector<std::string>& lines, double height);

// The base colour of a lecture box without override: the parent's "#RRGGBB" made opaque, else
// light blue 500.
std::uint32_t lectureBoxColor(const Session& session);

// ---- Synchronised multi-sessions ----

// Child sessions of both week lists, each once.
std::vector<std::shared_ptr<Session>> multiSessionChildren(const Session& session);
// What a synchronised box reads: the "Synced" text (the view draws a link icon before it), then one
// line per child lecture, each once: its name with its teachers and rooms in brackets
// ("PE (Smith, Lee · Gym)"); without any such line, the number of child sessions.
std::vector<std::string> synchronisedBoxLines(const std::vector<std::shared_ptr<Session>>& children, const S& texts);
// How many names a content of that height shows (13 px rows).
int multiSessionNameCount(double height, std::size_t names);
// Up to 6 stripe colours (the accent tone of each child's lecture colour); one grey without children.
std::vector<std::uint32_t> multiSessionStripes(const std::vector<std::shared_ptr<Session>>& children);
// "Synchronized Sessions (n):" and a block per child.
std::string multiSessionTooltip(const std::vector<std::shared_ptr<Session>>& children);

// ---- Multi-lecture sessions ----

// "Synchronized SubLectures (n):" and a block per sub-lecture; empty without sub-lectures.
std::string multiLectureTooltip(const Session& session, const MVObject* lecture);
// The label's lines, else the lecture's name (or "MultiLecture") and "MULTI".
std::vector<std::string> multiLectureLines(const Session& session, const std::string& label);

// ---- Session details ----

struct SessionDetailsContent {
    std::vector<std::string> titleLines;
    // Id, status and (when placed) the weekday-and-period line.
    std::vector<std::string> lines;
    // A meeting session's participants, each "- " and a name; empty otherwise.
    std::vector<std::string> participants;
};
SessionDetailsContent sessionDetails(const BoardModel& board, const std::shared_ptr<Session>& session, const S& texts);

struct MultiSessionChildRow {
    std::uint32_t colour = 0xFF1E88E5;
    std::string name;
    std::string group;
    std::string professors;
    std::string rooms;
};
MultiSessionChildRow multiSessionChildRow(const Session& child);

struct MultiSessionDetailsContent {
    std::string title;
    std::vector<std::string> lines;
    std::vector<MultiSessionChildRow> children;
};
MultiSessionDetailsContent multiSessionDetails(const std::shared_ptr<Session>& session, const School* school,
                                               const S& texts);

}  // namespace morvalen
