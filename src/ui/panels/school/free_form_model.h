#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "interfaces/task.h"
#include "ui/panels/panel_flow_model.h"

namespace morvalen {

class Directories;
class OpenFilePicker;
class S;

// The school's notes and logo without their widgets ("FreeFormPanel", the school's "Comments"
// tab).
//
// Notes: every edit of the field is stored as the school's comments at once (the school's setter
// marks the document changed from the first key press); leaving the field, and the panel going
// away while an edit is pending (another node selected, the window closed), send the record
// "School comments updated" once for the whole edit. Nothing is saved to disk: the other pending
// edits and the undo history stay as they are.
//
// Logo: a chosen picture is copied into the logos folder of the application-support directory
// on a worker (atomically, at most 10 MB, only a regular file whose content is the picture format
// its name says, of at most maxPicturePixels, and that then reads as a picture) under the bare name
// "school_" + id + "_" + the first 8 hex digits of its SHA-256 + "." + its extension, so logos of
// different documents with the same school id never overwrite each other.
class FreeFormModel : public PanelFlowModel {
public:
    // Whether the bytes read as a picture (the view's decoder; may run on a worker).
    using PictureProbe = std::function<bool(std::string_view bytes)>;

    static constexpr std::size_t maxLogoBytes = 10 * 1024 * 1024;
    // The endings the file dialog offers and the upload accepts (letter case ignored).
    static const std::vector<std::string>& logoExtensions();

    // None for directories: the XDG folders.
    FreeFormModel(std::shared_ptr<DataEnvironment> environment, std::shared_ptr<const Directories> directories);
    ~FreeFormModel() override;

    // ---- Notes ----

    // The field's text: the school's comments (or "") until the first edit.
    const std::string& notesText() const noexcept { return _notes; }
    bool hasUnsavedNotes() const noexcept { return _unsavedNotes; }
    // Every edit of the field, stored at once; the field itself is never rebuilt for it. The
    // field's own text handed back unchanged is no edit.
    void editNotes(std::string text);
    // The field lost the keyboard focus: stores the pending edit.
    void leaveNotes();
    // Stores a pending edit first, then stops the model.
    void dispose() override;

    // ---- Logo ----

    void setPicker(std::shared_ptr<OpenFilePicker> picker) { _picker = std::move(picker); }
    void setPictureProbe(PictureProbe probe) { _probe = std::move(probe); }

    // The stored name; only an absent name means no logo (an empty one is a stored name).
    std::optional<std::string> logoName() const;
    bool hasLogo() const { return logoName().has_value(); }
    // "Upload Logo" without a stored name, "Replace Logo" with one.
    std::string uploadLabel(const S& texts) const;
    // The file the stored name resolves to, as the export resolves it; none when it is missing.
    std::optional<std::filesystem::path> logoFile() const;

    // Asks for a picture and copies it; cancelling changes nothing. A failure is shown as the
    // error "Logo upload failed" with its reason and leaves the stored name as it was.
    Task<void> uploadLogo();
    // Forgets the stored name (the file stays in the folder); sends no record.
    void removeLogo();

    // ---- The rules of the copy (also used by the tests and the bench) ----

    // The file's own ending when it is one of logoExtensions (letter case kept); none otherwise,
    // also for a dotted folder above a file without an ending.
    static std::optional<std::string> logoExtension(const std::string& path);
    static std::string logoFileName(std::int64_t schoolId, std::string_view bytes, const std::string& extension);
    // Reads, checks and writes the picture into folder (made when missing); answers the bare name.
    // Throws with the reason on any failure; the folder is left without a partial file.
    static std::string copyLogo(const std::string& source, const std::filesystem::path& folder, std::int64_t schoolId,
                                const PictureProbe& probe);

private:
    void _saveNotes();

    std::shared_ptr<const Directories> _directories;
    std::shared_ptr<OpenFilePicker> _picker;
    PictureProbe _probe;
    std::string _notes;
    bool _unsavedNotes = false;
};

}  // namespace morvalen
