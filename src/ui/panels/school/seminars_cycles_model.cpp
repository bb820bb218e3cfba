/*
 * Runs the add, rename and delete flows for a school's seminar and cycle names, with a Kind
 * choosing the list. Adding and renaming are coroutines that wait for a text dialog, pass the
 * change to the school inside _guarded and warn when it is refused. Deleting does the same work at
 * once, with no wait. An edit that was tried ends in _requestRebuild, also when the school refused
 * it.
 */
#include "ui/panels/school/seminars_cycles_model.h"

#include <memory>
#include <optional>
#include <utility>

#include "generated/s.h"
#include "interfaces/messages_hook.h"
#include "objects/school.h"
#include "ui/panels/panel_dialogs.h"
#include "utils/text.h"

namespace morvalen {
namespace {

std::string groupingDuplicateText(SeminarsCyclesModel::Kind kind, const S& texts) {
    return kind == SeminarsCyclesModel::Kind::seminar ? texts.schoolLevelPanelsSeminarNameExists()
                                                      : texts.schoolLevelPanelsCycleNameExists();
}

}  // namespace

std::vector<std::string> SeminarsCyclesModel::names(Kind kind) const {
    // The local hides the method of the same name even in its own initializer, hence this->.
    const auto school = this->school();
    if (!school) return {};
    return kind == Kind::seminar ? school->seminars() : school->cycles();
}

Task<void> SeminarsCyclesModel::add(Kind kind) {
    // Kept in a local, so the edit after the wait goes to the school the dialog was opened on.
    const auto school = this->school();
    const auto dialogs = _dialogs;
    if (!school || !dialogs) co_return;
    const auto alive = _alive;
    MessagesHook* const messages = _messages;
    const S texts = S::of();
    auto asking = dialogs->askText(
        kind == Kind::seminar ? texts.schoolLevelPanelsAddSeminar() : texts.schoolLevelPanelsAddCycle(), texts.name(),
        "", texts.cancel(), texts.add());
    const auto typed = co_await std::move(asking);
    // A cancelled dialog and a text of blanks both end here, with no change and no rebuild.
    if (!typed || text::trim(*typed).empty()) co_return;
    bool added = false;
    _guarded("Adding a name",
             [&] { added = kind == Kind::seminar ? school->addSeminar(*typed) : school->addCycle(*typed); });
    if (!*alive) co_return;
    if (!added && messages) messages->showWarning(groupingDuplicateText(kind, texts), std::nullopt);
    _requestRebuild();
}

// oldName comes by value: the coroutine needs its own copy, as the caller's string may be gone
// while the dialog is open.
Task<void> SeminarsCyclesModel::rename(Kind kind, std::string oldName) {
    const auto school = this->school();
    const auto dialogs = _dialogs;
    if (!school || !dialogs) co_return;
    const auto alive = _alive;
    MessagesHook* const messages = _messages;
    const S texts = S::of();
    auto asking = dialogs->askText(texts.schoolLevelPanelsRename(), texts.schoolLevelPanelsNewName(), oldName,
                                   texts.cancel(), texts.schoolLevelPanelsRename());
    const auto typed = co_await std::move(asking);
    if (!typed) co_return;
    const std::string newName = text::trim(*typed);
    // Typing " Algebra " over "Algebra" trims to the same name and ends here, so it raises no
    // duplicate warning.
    if (newName.empty() || newName == oldName) co_return;
    bool changed = false;
    _guarded("Renaming a name", [&] {
        changed =
            kind == Kind::seminar ? school->changeSeminar(oldName, newName) : school->changeCycle(oldName, newName);
    });
    if (!*alive) co_return;
    if (!changed && messages) messages->showWarning(groupingDuplicateText(kind, texts), std::nullopt);
    _requestRebuild();
}

void SeminarsCyclesModel::remove(Kind kind, const std::string& name) {
    const auto school = this->school();
    if (!school) return;
    _guarded("Deleting a name", [&] {
        if (kind == Kind::seminar) {
            school->deleteSeminar(name);
        } else {
            school->deleteCycle(name);
        }
    });
    _requestRebuild();
}

}  // namespace morvalen
