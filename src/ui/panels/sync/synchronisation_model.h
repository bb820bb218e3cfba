#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "board/session_labels.h"
#include "objects/model_fwd.h"
#include "ui/panels/tree_selection_message.h"

namespace morvalen {

class DataEnvironment;

// One session box of a lecture row, as the view paints it.
struct SyncSessionBox {
    enum class Kind { regular, multi };

    std::shared_ptr<Session> session;
    Kind kind = Kind::regular;
    int width = 130;
    // 70 per slot of the session's length (a length below 1 counts as 1).
    int height = 70;
    // "×" and the length when it is greater than 1.
    std::optional<std::string> badge;
    SessionStatusIcon statusIcon = SessionStatusIcon::none;
    bool picked = false;
    // A regular box's label lines, or "MULTI".
    std::string text;
    // ARGB. A regular box: the lecture colour's tones; a multi box: the light grey fill, black text.
    std::uint32_t background = 0;
    std::uint32_t accent = 0;
    std::uint32_t foreground = 0;
    // A multi box: one bar per child (at most six), or one grey bar without children.
    std::vector<std::uint32_t> stripes;
    // A multi box: the children listed.
    std::string tooltip;
};

// One lecture of the panel with its boxes.
struct SyncLectureRow {
    std::shared_ptr<GroupLecture> lecture;
    std::string description;
    std::uint32_t colour = 0;
    // "2 synced" while the lecture takes part in synchronisations.
    std::optional<std::string> syncedChip;
    std::vector<SyncSessionBox> boxes;
};

// The rules of the synchronisation panel: which group lectures it shows, the one pick per
// lecture, when "Synchronize" and "Desynchronize" may run and what they do to the school. GTK-free;
// the view draws its rows and forwards taps and presses.
class SynchronisationModel {
public:
    static constexpr int boxWidth = 130;
    static constexpr int slotHeight = 70;
    static constexpr std::size_t maxStripes = 6;
    static constexpr std::uint32_t multiBackground = 0xFFEAEDF1;
    static constexpr std::uint32_t emptyStripe = 0xFF9AA2AD;
    static constexpr std::uint32_t fallbackBlue = 0xFF1E88E5;

    SynchronisationModel(std::shared_ptr<DataEnvironment> environment, std::shared_ptr<SelectedEntities> given);

    // Called after every change of the lectures, the picks or the messages.
    void setOnChanged(std::function<void()> onChanged) { _onChanged = std::move(onChanged); }

    // Rebuilds the lecture list and the time-collection check; clears the picks and any refusal.
    void loadLectures();

    const std::vector<std::shared_ptr<GroupLecture>>& lectures() const noexcept { return _lectures; }
    // Lecture id → session id, in the order picked.
    const std::vector<std::pair<std::int64_t, std::int64_t>>& selection() const noexcept { return _selection; }
    // The refusal of the last action, until dismissed or the next load.
    const std::optional<std::string>& refusal() const noexcept { return _refusal; }
    // The time-collection mismatch the last load found; it blocks synchronising whatever the banner shows.
    const std::optional<std::string>& mismatch() const noexcept { return _mismatch; }
    // What the banner shows: the refusal, else the mismatch unless its banner was dismissed.
    std::optional<std::string> bannerMessage() const;
    // Clears the refusal and hides the mismatch's banner (the mismatch itself stays).
    void dismissBanner();

    void onSessionTap(const GroupLecture& lecture, const Session& session);
    bool isSessionSelected(const GroupLecture& lecture, const Session& session) const;
    void toggleMultiSessionInAllRows(std::int64_t multiSessionId, bool on);

    bool canSync() const;
    bool canDesync() const;
    std::optional<std::string> findSharedProfessor() const;
    std::optional<std::string> findSharedRoom() const;
    // Joins the picked sessions into one new multi-session, after the shared-teacher, shared-room,
    // length and time-collection tests; a failed test sets the refusal and changes nothing.
    void synchronize();
    // Takes the picked lectures out of the multi-sessions that hold their sessions.
    void desynchronize();

    // ---- What the view shows ----

    // "Synchronisation — 3 lectures".
    std::string headerText() const;
    std::vector<SyncLectureRow> rows() const;
    SyncSessionBox box(GroupLecture& lecture, const std::shared_ptr<Session>& session) const;

    // Exactly a MultiSession: a multi-lecture session is not one.
    static bool isPlainMultiSession(const Session& session);
    // The lecture's colour, opaque ARGB; falls back to its colour text, then to blue.
    static std::uint32_t lectureColor(const GroupLecture& lecture);
    static std::string sessionLabel(GroupLecture& lecture, Session& session);
    static std::string multiSessionTooltip(const std::vector<std::shared_ptr<Session>>& children);

private:
    struct Pick {
        std::shared_ptr<GroupLecture> lecture;
        std::shared_ptr<Session> session;
    };

    std::shared_ptr<GroupLecture> _findLecture(std::int64_t lectureId) const;
    static std::shared_ptr<Session> _findSession(GroupLecture& lecture, std::int64_t sessionId);
    // The picks whose lecture is shown, with their sessions (null when not found).
    std::vector<Pick> _picks() const;
    void _setPick(std::int64_t lectureId, std::int64_t sessionId);
    void _removePick(std::int64_t lectureId);
    void _invalidateAffectedStudentGroups();
    void _changed();

    std::shared_ptr<DataEnvironment> _environment;
    std::shared_ptr<SelectedEntities> _given;
    std::vector<std::shared_ptr<GroupLecture>> _lectures;
    std::vector<std::pair<std::int64_t, std::int64_t>> _selection;
    std::optional<std::string> _refusal;
    std::optional<std::string> _mismatch;
    bool _mismatchDismissed = false;
    std::function<void()> _onChanged;
};

}  // namespace morvalen
