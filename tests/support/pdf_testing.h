/*
 * Checks PDF files by running command-line tools on them and parsing what they print. Each query
 * builds a shell command with a quoted path and passes it to commandOutput; the page renderer
 * instead has the tool write an image file and reads that back. Error output of the text queries
 * is discarded, so a failed tool shows up as empty or missing data rather than an exception from
 * the command itself. The last helpers build the input side, a regular time grid and an export
 * configuration.
 */
#pragma once

// Shared by the PDF export tests: the written files are read back through poppler's tools
// (pdfinfo, pdffonts, pdftotext, pdftoppm), as a reader of the files would.

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "export/pdf/pdf_export_config.h"
#include "time/time_collection.h"

namespace morvalen::testing {

// The standard output of a shell command (arguments are quoted by the caller).
inline std::string commandOutput(const std::string& command) {
    std::string output;
    // The pointer's deleter is pclose, so the stream is closed and the command waited for on every
    // way out. The exit status is not kept: a command that fails without printing looks like one
    // with no output.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return output;
    std::array<char, 4096> buffer{};
    std::size_t read = 0;
    while ((read = fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0) output.append(buffer.data(), read);
    return output;
}

// Single quotes keep the shell from splitting the path at spaces or expanding characters such as
// $.
inline std::string quoted(const std::filesystem::path& path) {
    return "'" + path.string() + "'";
}

inline int pdfPageCount(const std::filesystem::path& file) {
    const auto info = commandOutput("pdfinfo " + quoted(file) + " 2>/dev/null");
    const auto at = info.find("Pages:");
    // The 6 is the length of "Pages:", and stoi skips the blanks that follow. The result is -1
    // when the line is absent, for example when the file could not be read.
    return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
}

// "Page size:" line of pdfinfo, e.g. "841.89 x 595.276 pts (A4)".
inline std::string pdfPageSize(const std::filesystem::path& file) {
    const auto info = commandOutput("pdfinfo " + quoted(file) + " 2>/dev/null");
    const auto at = info.find("Page size:");
    if (at == std::string::npos) return "";
    const auto end = info.find('\n', at);
    // The 10 is the length of "Page size:". With the label at 200 and the line end at 229, 19
    // characters are taken, and the leading blanks go next.
    auto line = info.substr(at + 10, end - at - 10);
    return line.substr(line.find_first_not_of(' '));
}

inline std::string pdfFonts(const std::filesystem::path& file) {
    return commandOutput("pdffonts " + quoted(file) + " 2>/dev/null");
}

// The text of one page (0: every page), in reading layout.
inline std::string pdfText(const std::filesystem::path& file, int page = 0) {
    // Page 3 gives " -f 3 -l 3", first and last page alike; the lone dash in the command sends the
    // text to standard output.
    std::string range = page > 0 ? " -f " + std::to_string(page) + " -l " + std::to_string(page) : "";
    return commandOutput("pdftotext -layout" + range + " " + quoted(file) + " - 2>/dev/null");
}

// The font size of each run of text, page by page, as pdftohtml reads them (whole points,
// already scaled by the page's transformations).
inline std::vector<std::vector<double>> pdfTextSizes(const std::filesystem::path& file) {
    // Walks the XML tag by tag in document order: a page tag opens a new list, a fontspec tag
    // records a size under its id, and a text tag adds the size of the font it names to the newest
    // page.
    const std::string xml = commandOutput("pdftohtml -xml -i -q -zoom 1 -stdout " + quoted(file) + " 2>/dev/null");
    std::vector<std::vector<double>> pages;
    std::vector<std::pair<std::string, double>> fonts;
    const auto attribute = [](const std::string& tag, const std::string& name) {
        // The leading space keeps a name from matching the tail of a longer attribute name. The 3
        // added below steps over that space, the equals sign and the opening quote.
        const auto from = tag.find(" " + name + "=\"");
        if (from == std::string::npos) return std::string();
        const auto start = from + name.size() + 3;
        return tag.substr(start, tag.find('"', start) - start);
    };
    for (auto at = xml.find('<'); at != std::string::npos; at = xml.find('<', at + 1)) {
        const auto close = xml.find('>', at);
        if (close == std::string::npos) break;
        const std::string tag = xml.substr(at, close - at);
        if (tag.rfind("<page ", 0) == 0) {
            pages.emplace_back();
        } else if (tag.rfind("<fontspec ", 0) == 0) {
            // Fonts are kept across pages, so text may use a font declared on an earlier page.
            fonts.emplace_back(attribute(tag, "id"), std::stod(attribute(tag, "size")));
        } else if (tag.rfind("<text ", 0) == 0 && !pages.empty()) {
            const std::string font = attribute(tag, "font");
            for (const auto& [id, size] : fonts)
                if (id == font) pages.back().push_back(size);
        }
    }
    return pages;
}

// One page rendered as RGB pixels (binary PPM read back).
struct PageImage {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;

    std::array<int, 3> at(int x, int y) const {
        // Pixels lie row by row, three bytes each: in an image 100 wide, x 2 and y 1 start at (100
        // + 2) * 3 = 306. There is no range check, so x and y must lie inside the image.
        const auto i =
            (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
};

// Leaves the PPM file beside the PDF, named after it and the page, such as plan_page2.ppm. When
// pngCopy is given, the page is rendered a second time as PNG to that path.
inline PageImage renderPage(const std::filesystem::path& file, int page, int dpi,
                            const std::filesystem::path& pngCopy = {}) {
    const auto stem = file.parent_path() / (file.stem().string() + "_page" + std::to_string(page));
    commandOutput("pdftoppm -r " + std::to_string(dpi) + " -f " + std::to_string(page) + " -l " + std::to_string(page) +
                  " -singlefile " + quoted(file) + " " + quoted(stem));
    // The tool adds the .png ending itself, so only the stem is passed.
    if (!pngCopy.empty()) {
        std::filesystem::create_directories(pngCopy.parent_path());
        commandOutput("pdftoppm -png -r " + std::to_string(dpi) + " -f " + std::to_string(page) + " -l " +
                      std::to_string(page) + " -singlefile " + quoted(file) + " " +
                      quoted(pngCopy.parent_path() / pngCopy.stem()));
    }
    PageImage image;
    std::ifstream in(stem.string() + ".ppm", std::ios::binary);
    std::string magic;
    int maxValue = 0;
    in >> magic >> image.width >> image.height >> maxValue;
    // Exactly one whitespace byte separates the header from the pixels; left unread, it would
    // shift every colour by one byte.
    in.get();
    image.rgb.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 3);
    in.read(reinterpret_cast<char*>(image.rgb.data()), static_cast<std::streamsize>(image.rgb.size()));
    // A missing file, another format or too few pixel bytes gives an empty image with width and
    // height 0, so callers can test for that.
    if (magic != "P6" || !in) image = {};
    return image;
}

// A time collection of `days` days of equal slots.
inline std::shared_ptr<TimeCollection> equalGrid(std::int64_t id, int days, int slots, std::int64_t start,
                                                 std::int64_t minutes) {
    nlohmann::ordered_json grid = {{"id", id}, {"name", "Grid " + std::to_string(id)}, {"days", days}};
    grid["intervals"] = nlohmann::ordered_json::array();
    grid["slotTypes"] = nlohmann::ordered_json::array();
    for (int day = 0; day < days; ++day) {
        auto intervals = nlohmann::ordered_json::array();
        auto types = nlohmann::ordered_json::array();
        for (int slot = 0; slot < slots; ++slot) {
            // Slots follow each other without gaps: with start 480 and 45 minutes, slot 2 starts
            // at 570. Both outer arrays hold one inner array per day, and each type stands at the
            // index of its interval.
            intervals.push_back({{"day", day}, {"startMinutes", start + slot * minutes}, {"durationMinutes", minutes}});
            types.push_back(0);
        }
        grid["intervals"].push_back(intervals);
        grid["slotTypes"].push_back(types);
    }
    return TimeCollection::fromJson(grid);
}

// Sets up individual timetables on landscape A4 saved to folder; only the export type varies by
// argument, and settings not named here keep their defaults.
inline pdf::PDFExportConfig pdfConfig(const std::filesystem::path& folder,
                                      pdf::ExportType type = pdf::ExportType::professors) {
    pdf::PDFExportConfig config;
    config.exportType = type;
    config.reportType = pdf::ReportType::individualTimetables;
    config.pageSize = pdf::PageSize::a4;
    config.orientation = pdf::PageOrientation::landscape;
    config.saveLocation = folder.string();
    return config;
}

}  // namespace morvalen::testing
