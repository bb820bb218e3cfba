/*
 * Turns an export request into PDF files on disk: it checks the target folder and the school's
 * time grid, collects the objects to print, has a generator draw them and saves the result.
 * generatePDFs branches into a school report, one file per object, or one combined file;
 * generateCombinedPDF goes straight to the combined path with objects of several kinds. The paths
 * meet in _savePDF, which settles the folder and file name, encodes the document and writes it.
 * The set of written paths carries over from save to save, so names stay distinct across calls on
 * the same driver.
 */
#include "export/pdf/pdf_generator.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <system_error>

#include "exceptions/errors.h"
#include "export/pdf/individual_timetable_generator.h"
#include "export/pdf/pdf_layout_calculator.h"
#include "export/pdf/school_report_generator.h"
#include "interfaces/xdg_directories.h"
#include "objects/course.h"
#include "objects/meeting.h"
#include "objects/professor.h"
#include "objects/room.h"
#include "objects/school.h"
#include "objects/stand_by.h"
#include "objects/student_group.h"
#include "persistence/atomic_file.h"
#include "time/time_collection.h"
#include "utils/text.h"

namespace morvalen::pdf {
namespace {

// Gives the kind part of a combined file's name from the requested type; single files take theirs
// from the object itself through kindWordOf.
std::string kindWord(ExportType type) {
    switch (type) {
        case ExportType::studentGroups:
            return "StudentGroup";
        case ExportType::professors:
            return "Professor";
        case ExportType::rooms:
            return "Room";
        case ExportType::standBy:
            return "StandBy";
        case ExportType::meetings:
            return "Meeting";
    }
    // Reached only by a value outside the enumerators, since each listed case returns.
    return "Item";
}

// Tests the object's runtime type, so the word fits the object whatever type the request named. An
// object of none of these classes gets "Item".
std::string kindWordOf(const MVObject& item) {
    if (dynamic_cast<const StudentGroup*>(&item)) return "StudentGroup";
    if (dynamic_cast<const Professor*>(&item)) return "Professor";
    if (dynamic_cast<const Room*>(&item)) return "Room";
    if (dynamic_cast<const Meeting*>(&item)) return "Meeting";
    if (dynamic_cast<const StandBy*>(&item)) return "StandBy";
    return "Item";
}

// Two decimals, for log lines: 1536 bytes give "1.50".
std::string kilobytes(std::size_t bytes) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", static_cast<double>(bytes) / 1024.0);
    return buffer;
}

// Wall-clock time since the epoch; it makes the name of the write probe in _validateConfig differ
// from run to run.
long long nowMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// A null token means the caller offers no cancel, so the run goes on to its end.
bool cancelled(const CancellationToken* token) {
    return token && token->isCancelled();
}

}  // namespace

// The initialisers depend on the member order in the class: _ownDirectories is set before
// _directories, which may point into it, and _styles comes later because it receives _directories.
// Directories passed in are held as a plain pointer, so they must outlive this object. The school
// may be null only here, for the log line; the export methods dereference it.
PDFGenerator::PDFGenerator(std::shared_ptr<School> school, PdfStrings strings, std::filesystem::path assetRoot,
                           const Directories* directories, YieldHook yieldHook)
    : _school(std::move(school)),
      _strings(std::move(strings)),
      _ownDirectories(directories ? nullptr : std::make_unique<XdgDirectories>()),
      _directories(directories ? directories : _ownDirectories.get()),
      _yield(std::move(yieldHook)),
      _styles(std::move(assetRoot), _directories) {
    _log.info("PDFGenerator initialized for school: " + (_school ? _school->getName() : std::string()));
}

// Defined here and not in the header, because destroying the unique_ptr to Directories needs the
// complete type, which the header only declares.
PDFGenerator::~PDFGenerator() = default;

// Both validations run before anything is drawn, so a bad request or school fails before a PDF is
// written. School reports ignore onProgress and token and return a list of one path; individual
// timetables hand both on.
std::vector<std::string> PDFGenerator::generatePDFs(const PDFExportConfig& config, const Progress& onProgress,
                                                    const CancellationToken* token) {
    _log.info("Starting PDF generation with config: " + config.toString());
    try {
        _validateConfig(config);
        _log.fine("Configuration validation passed");
        _validateData(*_school);
        _log.fine("Data validation passed");
        switch (config.reportType) {
            case ReportType::schoolStudentGroupReport:
                _log.info("Generating school-level student group report");
                return {_generateSchoolReport(config, false)};
            case ReportType::schoolProfessorReport:
                _log.info("Generating school-level professor report");
                return {_generateSchoolReport(config, true)};
            case ReportType::individualTimetables:
                // Leaves the switch for the shared code below, which makes the individual
                // timetables.
                break;
        }
        _log.info("Generating individual timetables");
        return _generateIndividualTimetables(config, onProgress, token);
    } catch (const PDFGenerationException& error) {
        // Already in the form the caller expects: it is logged and rethrown unchanged, so its
        // category and cause survive. This handler must stand before the one for std::exception,
        // which would otherwise catch it and turn a configuration or data error into a generation
        // error.
        _log.severe("PDF generation failed: " + error.message());
        throw;
    } catch (const std::exception& error) {
        _log.severe(std::string("Unexpected error during PDF generation: ") + error.what());
        // Other standard exceptions from drawing or saving are wrapped, with the original text
        // both in the message and as the cause. The stack trace stays empty.
        throw PDFGenerationException::generation(
            "An unexpected error occurred during PDF generation: " + errorText(error), errorText(error), "");
    }
}

std::vector<std::string> PDFGenerator::generateCombinedPDF(const std::vector<ExportType>& exportTypes,
                                                           const PDFExportConfig& config, const Progress& onProgress,
                                                           const CancellationToken* token) {
    _validateConfig(config);
    _validateData(*_school);
    IndividualTimetableGenerator generator(_school, _styles, _strings);
    std::vector<std::shared_ptr<MVObject>> items;
    for (const auto type : exportTypes) {
        auto some = getItemsForExport(type);
        items.insert(items.end(), some.begin(), some.end());
    }
    _log.info("Generating one combined PDF for " + std::to_string(items.size()) + " items across " +
              std::to_string(exportTypes.size()) + " export type(s)");
    return _generateCombinedPDF(generator, items, config, onProgress, token,
                                sanitizeFilename(_school->getName()) + "_" + _strings.timetables + ".pdf");
}

// Makes sure a chosen folder exists and accepts a new file, creating missing parent folders on the
// way. With no chosen folder there is nothing to check yet; _savePDF picks the default one later.
// A location of blanks only counts as empty.
void PDFGenerator::_validateConfig(const PDFExportConfig& config) {
    if (!config.saveLocation) return;
    const std::string path = *config.saveLocation;
    if (text::trim(path).empty()) throw PDFGenerationException::configuration("Save location cannot be empty");
    try {
        std::error_code error;
        // The overloads with an error code do not throw for file system errors, so a failed
        // creation can be reported with the path and the system's message.
        if (!std::filesystem::exists(path, error)) {
            std::filesystem::create_directories(path, error);
            if (error) {
                throw PDFGenerationException::configuration("Cannot create save location: " + path, error.message());
            }
            _log.fine("Created save directory: " + path);
        }
        // Creating a real file tests the folder itself, and also catches a path that names an
        // ordinary file: it exists, but nothing can be opened beneath it.
        const std::string probe = path + "/.pdf_export_test_" + std::to_string(nowMilliseconds());
        {
            // The inner block closes the stream before the probe is removed.
            std::ofstream out(probe, std::ios::binary);
            out << "test";
            // A stream that failed to open also fails the write, so this one test covers both.
            if (!out.good()) {
                throw PDFGenerationException::configuration("Save location is not writable: " + path,
                                                            "cannot write " + probe);
            }
        }
        // The result is not looked at: a probe that cannot be removed does not stop the export.
        std::filesystem::remove(probe, error);
    } catch (const PDFGenerationException&) {
        // Keeps the specific messages thrown above from being wrapped again by the general
        // handler.
        throw;
    } catch (const std::exception& error) {
        throw PDFGenerationException::configuration("Failed to validate save location: " + path, errorText(error));
    }
    _log.fine("Configuration validation successful");
}

// Requires a school name, which goes into headings and file names, and a time grid with at least
// one day and one slot. The checks go from the grid to its days to its slots, so the message names
// the first thing absent.
void PDFGenerator::_validateData(const School& school) const {
    if (school.getName().empty()) throw PDFGenerationException::data("School name is missing");
    try {
        const auto main = school.getTimeCollection();
        if (!main) {
            throw PDFGenerationException::data(
                "TimeCollection is missing. A valid time grid is required for PDF generation.");
        }
        if (main->getDays() == 0) {
            throw PDFGenerationException::data("TimeCollection has no days defined. At least one day is required.");
        }
        bool anySlot = false;
        // Stops at the first day that has a slot; days without slots are accepted beside it. With
        // 0, 0 and 6 slots on three days, the third one satisfies the check.
        for (int day = 0; day < main->getDays() && !anySlot; ++day) anySlot = main->getNumSlots(day) > 0;
        if (!anySlot) {
            throw PDFGenerationException::data(
                "TimeCollection has no time slots defined. At least one time slot is required.");
        }
    } catch (const PDFGenerationException&) {
        throw;
    } catch (const std::exception& error) {
        // Errors thrown by the grid's own methods become data errors, with their text as the
        // cause.
        throw PDFGenerationException::data("TimeCollection is invalid or incomplete", errorText(error));
    }
    _log.fine("Data validation successful");
}

// Keeps the school's own order, which becomes the order of files, pages and contents entries.
// Student groups are reached through their courses, so they come course by course.
std::vector<std::shared_ptr<MVObject>> PDFGenerator::getItemsForExport(ExportType exportType) const {
    std::vector<std::shared_ptr<MVObject>> items;
    switch (exportType) {
        case ExportType::studentGroups:
            for (const auto& course : _school->courses()) {
                if (!course) continue;
                for (const auto& group : course->studentGroups()) items.push_back(group);
            }
            break;
        case ExportType::professors:
            for (const auto& teacher : _school->professors()) items.push_back(teacher);
            break;
        case ExportType::rooms:
            for (const auto& room : _school->rooms()) items.push_back(room);
            break;
        case ExportType::standBy:
            for (const auto& duty : _school->standBys()) items.push_back(duty);
            break;
        case ExportType::meetings:
            for (const auto& meeting : _school->meetings()) items.push_back(meeting);
            break;
    }
    // Null entries go here, once for each type, because the drawing loops dereference each item
    // without a test.
    items.erase(std::remove(items.begin(), items.end(), nullptr), items.end());
    return items;
}

// Falls back to the object's toString when the name is empty or getName throws, so that a faulty
// name does not stop the export.
std::string PDFGenerator::getItemName(const MVObject& item) {
    try {
        auto name = item.getName();
        if (!name.empty()) return name;
    } catch (...) {
    }
    return item.toString();
}

// The text shown in the table of contents: the description if it holds more than blanks, otherwise
// the name. File names use getItemName instead.
std::string PDFGenerator::getItemLabel(const MVObject& item) {
    try {
        auto description = item.getDescription();
        if (!text::trim(description).empty()) return description;
    } catch (...) {
    }
    return getItemName(item);
}

// Works in two passes: reserved characters each become an underscore, then each run of blanks
// becomes a single one. "A/B: x" turns into "A_B_ x" and then "A_B__x", as underscores themselves
// are not merged. The bytes of multi-byte UTF-8 characters match none of the cases and pass
// unchanged; empty input stays empty.
std::string PDFGenerator::sanitizeFilename(std::string_view input) {
    std::string replaced;
    for (const char c : input) {
        switch (c) {
            case '<':
            case '>':
            case ':':
            case '"':
            case '/':
            case '\\':
            case '|':
            case '?':
            case '*':
                replaced += '_';
                break;
            default:
                replaced += c;
        }
    }
    std::string out;
    bool inBlank = false;
    for (const char c : replaced) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
            if (!inBlank) out += '_';
            inBlank = true;
        } else {
            out += c;
            inBlank = false;
        }
    }
    return out;
}

// Writes one file per object and returns the paths in that order. Here a drawing or saving error
// ends the run, while the combined path skips an object that cannot be drawn. Files written before
// an error or a cancel stay on disk.
std::vector<std::string> PDFGenerator::_generateIndividualTimetables(const PDFExportConfig& config,
                                                                     const Progress& onProgress,
                                                                     const CancellationToken* token) {
    _log.fine("Creating individual timetable generator");
    IndividualTimetableGenerator generator(_school, _styles, _strings);
    const auto items = getItemsForExport(config.exportType);
    const int count = static_cast<int>(items.size());
    _log.info("Generating " + std::to_string(count) + " individual timetables");
    if (config.combinePdfs) return _generateCombinedPDF(generator, items, config, onProgress, token);
    std::vector<std::string> paths;
    // Counts from 1 so that i is also the number of objects done when progress is reported; the
    // item's index is i - 1.
    for (int i = 1; i <= count; ++i) {
        // The hook runs before the cancel check, so a cancel set while it runs takes effect before
        // the next object is drawn.
        if (i > 1) _yield();
        if (cancelled(token)) {
            _log.info("PDF generation cancelled after " + std::to_string(paths.size()) + " of " +
                      std::to_string(count) + " items");
            break;
        }
        const auto& item = items[static_cast<std::size_t>(i - 1)];
        _log.fine("Generating timetable " + std::to_string(i) + "/" + std::to_string(count) +
                  " for: " + getItemName(*item));
        const auto document = generator.generateTimetable(item, config);
        const std::string fileName = kindWordOf(*item) + "_" + sanitizeFilename(getItemName(*item)) + ".pdf";
        const auto path = _savePDF(*document, config, fileName);
        paths.push_back(path);
        // Called only after the file is saved, and only if a callback was given, as calling an
        // empty std::function throws.
        if (onProgress) onProgress(i, count);
        _log.fine("Timetable saved to: " + path);
    }
    if (cancelled(token)) {
        _log.info("PDF generation was cancelled. Generated " + std::to_string(paths.size()) + " of " +
                  std::to_string(count) + " PDFs.");
    } else {
        _log.info("All individual timetables generated successfully");
    }
    return paths;
}

std::string PDFGenerator::_generateSchoolReport(const PDFExportConfig& config, bool forProfessors) {
    _log.fine("Creating school report generator");
    SchoolReportGenerator generator(_school, _styles, _strings);
    const auto document =
        forProfessors ? generator.generateProfessorReport(config) : generator.generateStudentGroupReport(config);
    const auto path = _savePDF(*document, config, _getReportFilename(forProfessors));
    _log.info("School report saved to: " + path);
    return path;
}

// Draws all items into one document and saves it once, after the loop. The generator comes from
// the caller; the document belongs to this call.
std::vector<std::string> PDFGenerator::_generateCombinedPDF(IndividualTimetableGenerator& generator,
                                                            const std::vector<std::shared_ptr<MVObject>>& items,
                                                            const PDFExportConfig& config, const Progress& onProgress,
                                                            const CancellationToken* token,
                                                            std::optional<std::string> fileName) {
    // Must come before the document is built, since its constructor takes the regular and bold
    // fonts.
    _styles.initFonts();
    PdfDocument document(_styles.regularFont(), _styles.boldFont());
    std::vector<std::string> labels;
    for (const auto& item : items) labels.push_back(getItemLabel(*item));
    // The contents pages go in first, so they precede the timetables. They are laid out from the
    // full list of labels before any timetable is drawn.
    if (config.includeTableOfContents) _addTocPages(document, labels, config);
    const int count = static_cast<int>(items.size());
    for (int i = 0; i < count; ++i) {
        if (i > 0) _yield();
        if (cancelled(token)) {
            _log.info("Combined PDF generation cancelled at item " + std::to_string(i));
            // Leaves only the loop: the pages added so far are still saved below and the path is
            // returned.
            break;
        }
        const auto& item = items[static_cast<std::size_t>(i)];
        _log.fine("Adding timetable " + std::to_string(i + 1) + "/" + std::to_string(count) +
                  " for: " + getItemName(*item));
        try {
            generator.addTimetablePage(document, item, config);
        } catch (const std::exception& error) {
            // An object that cannot be drawn is logged and passed over, so that the rest still
            // reach the file. Progress counts it as done, so the count still reaches the total.
            _log.warning("Skipping item " + getItemName(*item) + ": " + errorText(error));
        }
        if (onProgress) onProgress(i + 1, count);
    }
    const std::string name = fileName ? *fileName
                                      : sanitizeFilename(_school->getName()) + "_" + kindWord(config.exportType) + "_" +
                                            _strings.timetables + ".pdf";
    const auto path = _savePDF(document, config, name);
    _log.info("Combined PDF saved to: " + path);
    return {path};
}

// Rows that fit on one contents page. From the height without margins it takes 80, the 40 of inset
// above and below used in _addTocPages, and a further 90. The rest is divided by the row height of
// 18, rounded down and lowered by one: 500 left gives 27, then 26. The result is at least 1, which
// _addTocPages needs because it divides by it.
int PDFGenerator::tocEntriesPerPage(const PDFExportConfig& config) {
    const auto format = PDFLayoutCalculator::getPageFormat(config.pageSize, config.orientation);
    const double free = format.height - format.marginTop - format.marginBottom - 80 - 90;
    return std::max(1, static_cast<int>(std::floor(free / 18)) - 1);
}

void PDFGenerator::_addTocPages(PdfDocument& document, const std::vector<std::string>& labels,
                                const PDFExportConfig& config) {
    const auto format = PDFLayoutCalculator::getPageFormat(config.pageSize, config.orientation);
    const int perPage = tocEntriesPerPage(config);
    const long long count = static_cast<long long>(labels.size());
    // Division rounded up: 45 labels at 20 per page give (45 + 19) / 20 = 3 pages. The clamp gives
    // an empty list one page, with the heading alone.
    const long long tocPages = std::clamp<long long>((count + perPage - 1) / perPage, 1, 1048576);
    // One copy of the labels shared by all page callbacks, so they do not rely on the caller's
    // vector.
    const auto shared = std::make_shared<std::vector<std::string>>(labels);
    const std::string schoolName = _school->getName();
    for (long long p = 0; p < tocPages; ++p) {
        // The callback captures this and reads the styles and strings from it, so the driver must
        // be alive whenever a page is built.
        document.addPage(format, [this, shared, schoolName, p, perPage, tocPages, count](const PageContext&) {
            const TextStyle cell = _styles.getCellStyle();
            std::vector<NodePtr> children{
                text(schoolName, _styles.getHeaderStyle()),
                spacer(0, 8),
                text(_strings.tableOfContents, TextStyle{_styles.boldFont(), 18, PdfColor::fromHex(0x000000)}),
                spacer(0, 16),
                rule(1, PdfColor::fromHex(0xBDBDBD)),
                spacer(0, 8)};
            // The last page may be partly filled: with p = 2, 20 per page and 45 labels, the rows
            // run from index 40 up to, not including, 45.
            const long long end = std::min((p + 1) * perPage, count);
            for (long long index = p * perPage; index < end; ++index) {
                const long long k = index - p * perPage;
                BoxOptions clipped;
                clipped.clip = true;
                // Both boxes of a row have this height, the same 18 that tocEntriesPerPage divides
                // by; change them together or the rows no longer match the computed count.
                clipped.height = 18;
                clipped.alignY = Align::center;
                BoxOptions number;
                number.height = 18;
                number.alignY = Align::center;
                number.padding.left = 8;
                // The label takes the width the number leaves and is clipped to its box. The
                // number counts the contents pages first, then one page per item: with 3 contents
                // pages and 20 rows each, the first row of the third page shows 3 + 40 + 0 + 1 =
                // 44.
                children.push_back(
                    row({flexible(box(text((*shared)[static_cast<std::size_t>(index)], cell, {Align::start, 1, true}),
                                      clipped)),
                         box(text(std::to_string(tocPages + p * perPage + k + 1), cell), number)},
                        Align::center));
            }
            BoxOptions inset;
            inset.padding = Insets::all(40);
            inset.alignX = Align::stretch;
            inset.alignY = Align::stretch;
            return box(column(std::move(children), Align::stretch), inset);
        });
    }
}

// Prefers the documents folder. If that lookup throws, a new folder is made inside the temporary
// one, which comes from the directories object or, failing that, from the standard library.
std::filesystem::path PDFGenerator::_getDefaultSaveLocation() const {
    try {
        return _directories->documents();
    } catch (const std::exception& error) {
        _log.warning(std::string("Failed to get documents directory, using temp: ") + error.what());
    }
    std::filesystem::path base;
    try {
        base = _directories->temporary();
    } catch (...) {
        base = std::filesystem::temp_directory_path();
    }
    std::string pattern = (base / "pdf_exportXXXXXX").string();
    // mkdtemp replaces the six X characters in place, so it needs the string's writable buffer,
    // and pattern then holds the real folder name.
    if (!mkdtemp(pattern.data())) throw FileSystemError("Cannot create a folder in " + base.string());
    return pattern;
}

std::string PDFGenerator::_getReportFilename(bool forProfessors) const {
    return sanitizeFilename(_school->getName()) + "_" + (forProfessors ? "Professor" : "StudentGroup") + "_Report.pdf";
}

// Compares full paths with those this driver has written, not with the disk, so a file left by an
// earlier run does not lead to a suffix. The number goes before the extension.
std::string PDFGenerator::_uniqueName(const std::filesystem::path& folder, const std::string& fileName) {
    // Two objects of one run with the same name (groups "1A" of two courses) get "_2", "_3".
    std::string candidate = fileName;
    const auto dot = fileName.rfind(".pdf");
    const std::string stem = dot == std::string::npos ? fileName : fileName.substr(0, dot);
    for (int n = 2; _written.contains((folder / candidate).string()); ++n) {
        candidate = stem + "_" + std::to_string(n) + ".pdf";
    }
    return candidate;
}

// The last step of each export path: settles folder and name, encodes, writes and records the
// path. Nothing is written until the whole document is encoded in memory.
std::string PDFGenerator::_savePDF(const PdfDocument& document, const PDFExportConfig& config,
                                   const std::string& fileName) {
    const std::filesystem::path folder =
        config.saveLocation ? std::filesystem::path(*config.saveLocation) : _getDefaultSaveLocation();
    std::error_code error;
    // A chosen folder was checked at the start but may have gone since; the default one has not
    // been checked at all.
    if (!std::filesystem::exists(folder, error)) {
        std::filesystem::create_directories(folder, error);
        if (error) throw FileSystemError("Cannot create folder " + folder.string() + ": " + error.message());
    }
    const std::string path = (folder / _uniqueName(folder, fileName)).string();
    _log.fine("Saving PDF to: " + path);
    const std::string bytes = document.encode(_yield);
    _log.fine("PDF size: " + kilobytes(bytes.size()) + " KB");
    // The threshold is 5 MB, 5,242,880 bytes. Passing it only adds a log line; the file is written
    // all the same.
    if (bytes.size() > 5120 * 1024) {
        _log.info("PDF size (" + kilobytes(bytes.size()) +
                  " KB) exceeds threshold; the writer's compression is already applied");
    }
    // Atomically, so a failed write leaves an earlier file of that name as it was.
    try {
        writeFileAtomically(path, bytes);
    } catch (const std::exception& failure) {
        throw FileSystemError("Failed to write PDF file: " + path + " (" + failure.what() + ")");
    }
    if (!std::filesystem::exists(path, error)) throw FileSystemError("Failed to write PDF file: " + path);
    // Recorded only after the file is known to exist, so a failed save does not use up its name.
    // The string is built from folder and name just as in _uniqueName, which the lookup there
    // depends on.
    _written.insert(path);
    _log.fine("PDF saved successfully (" + std::to_string(std::filesystem::file_size(path, error)) + " bytes)");
    return path;
}

}  // namespace morvalen::pdf
