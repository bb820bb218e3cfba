#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "objects/model_fwd.h"

namespace morvalen {

// The three colours of a session box, each ARGB: fill, the stripe at its left edge, and text
// and icons. All keep the base colour's hue and alpha.
struct SessionTones {
    std::uint32_t background = 0;
    std::uint32_t accent = 0;
    std::uint32_t foreground = 0;

    static SessionTones fromBase(std::uint32_t base);
};

// The icon in the corner of a session box, by its status.
enum class SessionStatusIcon { none, pushPin, sparkles, padlock };

// Fixed: push-pin; autolocated: sparkles; locked: padlock; others none. A box in the unplaced list
// shows none, except a meeting box, which always shows its status.
SessionStatusIcon statusIconOf(const Session& session, bool isUnplaced, bool isMeetingBox = false);

// A session of a multi-lecture: it has a parent lecture, and that parent (or the given source)
// is a multi-lecture. A session without a parent never is.
bool isMultiLectureSession(const Session& session, const MVObject* lecture);

// A multi-session that is not a multi-lecture session and has at least one child.
bool isSynchronisedMultiSession(const Session& session);

// The short line lists of meeting boxes and of lecture boxes given no label.
class SessionPresentationManager {
public:
    SessionPresentationManager() = delete;
    static std::vector<std::string> get(const std::shared_ptr<Session>& session, const MVObject* entity);
    static std::vector<std::string> getLectureSession(const std::shared_ptr<Session>& session, const MVObject& lecture,
                                                      const MVObject* entity);
};

}  // namespace morvalen
