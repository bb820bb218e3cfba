// Random models shaped like a compiled school: one Boolean per session and candidate slot,
// exactly one candidate per session, pairwise clauses between sessions that share a class,
// teacher or room, different days for the sessions of one lecture, daily teacher limits (some
// enforced by day indicators), wish penalties in the objective and the current timetable as hint.
#pragma once

#include <cstdint>

#include "proto/cp_model.pb.h"

namespace mvtest {

struct TimetableShape {
    int sessions = 800;
    int days = 5;
    int slotsPerDay = 8;
    int candidates = 30;  // per session, out of days * slotsPerDay
    int groups = 32;
    int teachers = 50;
    int rooms = 12;           // booked by about a fifth of the sessions
    int maxDaily = 5;         // per teacher and day
    int minDailyEvery = 4;    // every n-th teacher teaches at least two on a day it teaches; 0: none
    bool bestEffort = false;  // a not-placed literal per session at 1000000
    double hinted = 0.7;      // share of sessions whose current slot is hinted
    uint32_t seed = 1;
};

operations_research::sat::CpModelProto timetableModel(const TimetableShape& shape);

}  // namespace mvtest
