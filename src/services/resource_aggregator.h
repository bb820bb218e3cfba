#pragma once

#include <memory>
#include <vector>

#include "objects/model_fwd.h"

namespace morvalen {

// The teachers and rooms that a multi-lecture's sessions occupy, from its performed sub-lectures.
class ResourceAggregator {
public:
    ResourceAggregator() = delete;

    // Every room of every performed sub-lecture, each once, in first-seen order.
    static std::vector<std::shared_ptr<RoomInstance>> getActiveRooms(const GroupMultiLecture& lecture);
    // The first teacher of every performed sub-lecture, each once, in first-seen order.
    static std::vector<std::shared_ptr<Professor>> getActiveProfessors(const GroupMultiLecture& lecture);
};

}  // namespace morvalen
