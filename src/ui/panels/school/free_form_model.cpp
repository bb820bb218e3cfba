/*
 * Keeps a school's notes text and logo name in step with the school object, without touching a
 * widget. Note edits go straight to the school's setter, while a pending flag holds back the
 * broadcast until the field is left or the model is disposed. A logo upload runs as a coroutine:
 * the picker answers with a path, a worker checks and copies the file, and only then does the
 * school get the bare file name. The directories object decides both where logos are written and
 * where they are looked up.
 */
#include "ui/panels/school/free_form_model.h"

#include <openssl/sha.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <exception>
#include <system_error>
#include <utility>

#include "environment/data_change.h"
#include "environment/data_environment.h"
#include "exceptions/errors.h"
#include "export/pdf/pdf_image.h"
#include "export/school_logo.h"
#include "generated/s.h"
#include "interfaces/messages_hook.h"
#include "interfaces/open_file_picker.h"
#include "interfaces/xdg_directories.h"
#include "objects/school.h"
#include "persistence/atomic_file.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

std::string freeFormLower(std::string text) {
    // The parameter is an unsigned char because std::tolower is undefined for negative values,
    // which a plain char can hold for bytes outside ASCII.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Does nothing without an environment, so _saveNotes need not check for one.
void freeFormBroadcast(const std::shared_ptr<DataEnvironment>& environment, const std::string& description) {
    if (!environment) return;
    environment->broadcastChange(DataChange(ChangeType::updated, "school", std::nullopt, {}, description));
}

}  // namespace

// The entries must stay in lower case, because logoExtension compares a lowered ending with them.
// The error text in copyLogo spells out the same list, so the two change together.
const std::vector<std::string>& FreeFormModel::logoExtensions() {
    static const std::vector<std::string> extensions = {"bmp", "gif", "jpeg", "jpg", "png", "webp"};
    return extensions;
}

FreeFormModel::FreeFormModel(std::shared_ptr<DataEnvironment> environment,
                             std::shared_ptr<const Directories> directories)
    : PanelFlowModel(std::move(environment)), _directories(std::move(directories)) {
    // From here on _directories is never null; logoFile and uploadLogo dereference it unchecked.
    if (!_directories) _directories = std::make_shared<XdgDirectories>();
    if (const auto school = this->school()) _notes = school->comments().value_or("");
}

FreeFormModel::~FreeFormModel() = default;

void FreeFormModel::editNotes(std::string text) {
    // The field hands back its own text when it is filled: that is no edit.
    if (text == _notes) return;
    // Text and flag are set before the store: if the setter throws, the edit is still held here
    // and _saveNotes tries it again.
    _notes = std::move(text);
    _unsavedNotes = true;
    // Stored at once, so the first key press already marks the document changed and a close or a
    // back-up in the middle of typing keeps what was typed.
    try {
        if (const auto school = this->school()) school->setComments(_notes);
    } catch (const std::exception& error) {
        LogSink::write(std::string("Error saving notes: ") + error.what());
    }
}

void FreeFormModel::leaveNotes() {
    // Focus can also leave a field nobody typed in; without the flag each such visit would send a
    // record.
    if (_unsavedNotes) _saveNotes();
}

void FreeFormModel::dispose() {
    // Selecting another node takes the field away while it may still have the focus.
    if (_unsavedNotes) _saveNotes();
    PanelFlowModel::dispose();
}

void FreeFormModel::_saveNotes() {
    try {
        const auto school = this->school();
        // With no school the flag stays set as well, so the text remains pending.
        if (!school) return;
        // Usually the school already has this text from editNotes; storing it again covers an edit
        // whose setter threw there.
        school->setComments(_notes);
        freeFormBroadcast(_environment, "School comments updated");
        // Cleared only once both the store and the broadcast have gone through.
        _unsavedNotes = false;
    } catch (const std::exception& error) {
        // The flag stays set: the next loss of focus tries again.
        LogSink::write(std::string("Error saving notes: ") + error.what());
    }
}

std::optional<std::string> FreeFormModel::logoName() const {
    const auto school = this->school();
    // No school and a school without a logo give the same answer, so uploadLabel offers an upload
    // for both.
    return school ? school->logoPath() : std::nullopt;
}

std::string FreeFormModel::uploadLabel(const S& texts) const {
    return hasLogo() ? texts.schoolLevelPanelsReplaceLogo() : texts.schoolLevelPanelsUploadLogo();
}

std::optional<std::filesystem::path> FreeFormModel::logoFile() const {
    const auto name = logoName();
    if (!name) return std::nullopt;
    const auto file = schoolLogoFile(name, *_directories);
    LogSink::write("Logo file for stored name \"" + *name + "\": " + (file ? file->string() : std::string("none")));
    return file;
}

std::optional<std::string> FreeFormModel::logoExtension(const std::string& path) {
    const std::string fileName = std::filesystem::path(path).filename().string();
    const auto dot = fileName.rfind('.');
    // "logo" has no dot, ".png" has its only dot at 0, and in "logo." the dot at 4 is the last of
    // 5 characters: all three have no ending. With several dots the last counts, so "crest.v2.PNG"
    // gives "PNG".
    if (dot == std::string::npos || dot == 0 || dot + 1 >= fileName.size()) return std::nullopt;
    std::string extension = fileName.substr(dot + 1);
    const auto& allowed = logoExtensions();
    if (std::find(allowed.begin(), allowed.end(), freeFormLower(extension)) == allowed.end()) return std::nullopt;
    return extension;
}

std::string FreeFormModel::logoFileName(std::int64_t schoolId, std::string_view bytes, const std::string& extension) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    // Four digest bytes at two digits each, plus the terminating zero. %02x keeps leading zeros,
    // so the bytes 0a 1b 00 ff become "0a1b00ff".
    char hex[9];
    std::snprintf(hex, sizeof hex, "%02x%02x%02x%02x", digest[0], digest[1], digest[2], digest[3]);
    return "school_" + std::to_string(schoolId) + "_" + hex + "." + extension;
}

// The checks run from cheap to costly: ending, size, header, pixel count, full decode. Nothing is
// written until all have passed. It uses no model state, so it can run on a worker.
std::string FreeFormModel::copyLogo(const std::string& source, const std::filesystem::path& folder,
                                    std::int64_t schoolId, const PictureProbe& probe) {
    const auto extension = logoExtension(source);
    if (!extension) {
        throw ArgumentError("The file does not end in .bmp, .gif, .jpeg, .jpg, .png or .webp: " + source);
    }
    // The checks, the hash and the written file all use this one copy, so a source that changes
    // meanwhile cannot make them disagree.
    const std::string bytes = readFileCapped(source, maxLogoBytes);
    // What the file is, and how large, from its header before anything decodes it: a file of a
    // megabyte can declare a picture that takes gigabytes.
    const auto header = pdf::readPictureHeader(bytes);
    if (!header) throw FormatError("The file is not a picture that can be read: " + source);
    if (!pdf::pictureFormatMatchesExtension(header->format, *extension)) {
        throw FormatError("The file is not the ." + freeFormLower(*extension) + " picture its name says: " + source);
    }
    if (header->pixels() > pdf::maxPicturePixels) {
        throw FormatError("The picture has " + std::to_string(header->width) + " x " + std::to_string(header->height) +
                          " pixels; at most " + std::to_string(pdf::maxPicturePixels / 1'000'000) +
                          " megapixels are taken: " + source);
    }
    // An empty probe counts as a refusal: no logo can be stored before setPictureProbe was called.
    if (!probe || !probe(bytes)) throw FormatError("The file is not a picture that can be read: " + source);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // A folder that already exists is not an error for create_directories.
    if (error) throw FileSystemError("Cannot create the logos folder " + folder.string() + ": " + error.message());
    const std::string name = logoFileName(schoolId, bytes, *extension);
    writeFileAtomically((folder / name).string(), bytes);
    return name;
}

Task<void> FreeFormModel::uploadLogo() {
    const auto picker = _picker;
    const auto school = this->school();
    const auto environment = _environment;
    if (!picker || !school || !environment) co_return;
    // The model may be gone once the dialog answers: the flow keeps what it needs.
    const auto alive = _alive;
    const auto probe = _probe;
    const auto directories = _directories;
    MessagesHook* const messages = _messages;
    const S texts = S::of();
    auto picking = picker->pickOpenPath(texts.schoolLevelPanelsSelectSchoolLogo(), texts.schoolLevelPanelsSchoolLogo(),
                                        logoExtensions());
    const auto chosen = co_await std::move(picking);
    if (!chosen || chosen->empty()) co_return;

    std::optional<std::string> stored;
    std::string failure;
    try {
        const auto folder = directories->applicationSupport() / "logos";
        // The id is read before the job starts, so the worker gets plain values and never touches
        // the school.
        const std::int64_t schoolId = school->id;
        auto copying = runBlocking(environment->executor(), [source = *chosen, folder, schoolId, probe] {
            return copyLogo(source, folder, schoolId, probe);
        });
        stored = co_await copying;
    } catch (const std::exception& error) {
        failure = error.what();
    }
    // Empty exactly when the copy threw; the school has not been touched, so the old name stays.
    if (!stored) {
        LogSink::write("Error uploading logo: " + failure);
        if (messages) messages->showError(texts.schoolLevelPanelsLogoUploadFailed(), failure);
        co_return;
    }
    try {
        school->setLogoPath(*stored);
        freeFormBroadcast(environment, "School logo updated");
    } catch (const std::exception& error) {
        LogSink::write(std::string("Error uploading logo: ") + error.what());
        if (messages) messages->showError(texts.schoolLevelPanelsLogoUploadFailed(), std::string(error.what()));
    }
    // The only use of the model itself after the dialog, hence the check of the flag first.
    if (*alive) _requestRebuild();
}

void FreeFormModel::removeLogo() {
    const auto school = this->school();
    if (!school) return;
    _guarded("Removing the logo", [&] { school->setLogoPath(std::nullopt); });
    // The section reads the name anew: with none stored it shows the placeholder and no Remove
    // button.
    _requestRebuild();
}

}  // namespace morvalen
