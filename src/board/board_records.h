#pragma once

#include "environment/data_change.h"
#include "objects/model_fwd.h"

namespace morvalen::board_records {

// The session records the board sends, each an "updated" "session" record whose entity id is the
// session id and whose new value holds "id", "day", "hour" and "status" read at the call.

// A drop on the grid: "Session N moved to D, S".
DataChange moved(const Session& session);
// A drop on the unplaced box: "Session N unplaced".
DataChange unplaced(const Session& session);
// The context menu: "Session N status set to Fixed" / "… to Free" / "Session N unplaced/removed".
DataChange fixed(const Session& session);
DataChange unfixed(const Session& session);
DataChange freedFromMenu(const Session& session);
// Free or remove: "Session N freed/removed"; a removal also takes the session out of its room
// ("room": null).
DataChange freedOrRemoved(const Session& session, bool removed);
// Copy timetable: "Session N placed by copy".
DataChange placedByCopy(const Session& session);

}  // namespace morvalen::board_records
