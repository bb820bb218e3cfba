/*
 * Supplies the fonts, text styles, colors and school logo for the PDF pages. initFonts must run
 * before a font or text style is requested, since the style getters go through regularFont and
 * boldFont, which throw StateError until then. Color conversion and logo loading do not depend on
 * the fonts, and they answer bad input with white or null instead of an exception.
 */
#include "export/pdf/pdf_style_manager.h"

#include <atomic>
#include <cstdlib>
#include <exception>
#include <system_error>

#include "exceptions/errors.h"
#include "export/pdf/pdf_image.h"
#include "export/school_logo.h"
#include "objects/mv_color.h"
#include "objects/school.h"

namespace morvalen::pdf {
namespace {

// Shared by all instances. It counts load attempts, not successes, and a repeated initFonts on a
// loaded instance does not raise it.
std::atomic<int> fontLoads{0};

}  // namespace

PDFStyleManager::PDFStyleManager(std::filesystem::path assetRoot, const Directories* directories)
    : _assetRoot(std::move(assetRoot)), _directories(directories) {}

int PDFStyleManager::fontLoadCount() {
    return fontLoads.load();
}

void PDFStyleManager::initFonts() {
    if (_fontsLoaded) return;
    ++fontLoads;
    const auto fonts = _assetRoot / "assets" / "fonts";
    try {
        const auto set = PdfFontSet::fromFiles({fonts / "Roboto-Regular.ttf", fonts / "Roboto-Bold.ttf"});
        _regular = {set, "Roboto", false};
        _bold = {set, "Roboto", true};
        _assetFonts = true;
        _log.info("PDF fonts loaded successfully");
    } catch (const std::exception& error) {
        _log.warning(std::string("Failed to load custom fonts, using defaults: ") + error.what());
        // fontconfig's match for Helvetica (Liberation Sans, of the same metrics) is embedded.
        const auto set = PdfFontSet::system();
        _regular = {set, "Helvetica", false};
        _bold = {set, "Helvetica", true};
        _assetFonts = false;
    }
    // Set last, so if the fallback fonts throw as well, the instance stays unloaded and a later
    // call tries again.
    _fontsLoaded = true;
}

const PdfFont& PDFStyleManager::regularFont() const {
    if (!_fontsLoaded) throw StateError("PDF fonts read before initFonts");
    return _regular;
}

const PdfFont& PDFStyleManager::boldFont() const {
    if (!_fontsLoaded) throw StateError("PDF fonts read before initFonts");
    return _bold;
}

TextStyle PDFStyleManager::getHeaderStyle() const {
    return {boldFont(), 12, PdfColor::fromHex(0x000000)};
}

TextStyle PDFStyleManager::getCellStyle(std::optional<PdfColor> color) const {
    return {regularFont(), 10, color.value_or(PdfColor::fromHex(0x000000))};
}

TextStyle PDFStyleManager::getFooterStyle() const {
    return {regularFont(), 8, PdfColor::fromHex(0x757575)};
}

PdfColor PDFStyleManager::convertColor(const std::optional<MVColor>& color) {
    if (!color) return PdfColor::fromHex(0xFFFFFF);
    return convertColor(color->hex());
}

// Takes six hex digits with or without a leading "#". Anything else becomes white: "#FFF" fails
// the length check, and "12G456" fails because strtoul stops at the G.
PdfColor PDFStyleManager::convertColor(const std::string& hex) {
    std::string digits = hex;
    if (!digits.empty() && digits.front() == '#') digits.erase(0, 1);
    if (digits.size() != 6) return PdfColor::fromHex(0xFFFFFF);
    char* end = nullptr;
    const unsigned long value = std::strtoul(digits.c_str(), &end, 16);
    if (end != digits.c_str() + digits.size()) return PdfColor::fromHex(0xFFFFFF);
    return makePrintSafe(PdfColor::fromHex(static_cast<unsigned>(value)));
}

// Lifts a color only when all three parts are below 0.04, so black becomes 0.1 in each part while
// (0, 0, 0.5) is unchanged. The text styles above skip this step and keep pure black.
PdfColor PDFStyleManager::makePrintSafe(PdfColor color) {
    if (color.red < 0.04 && color.green < 0.04 && color.blue < 0.04) {
        return {color.red + 0.1, color.green + 0.1, color.blue + 0.1};
    }
    return color;
}

// Null means that the page is made without a logo. A setting that is absent or empty is normal and
// logs only a trace line, while a name that cannot be used or loaded logs a warning.
std::shared_ptr<PdfImage> PDFStyleManager::loadSchoolLogo(const School& school) const {
    const auto& setting = school.logoPath();
    if (!setting || setting->empty()) {
        _log.fine("No school logo path defined");
        return nullptr;
    }
    // Only bare names of uploaded logos are read, so a received document cannot make an export
    // print some other local file.
    if (!_directories || !isBareLogoName(*setting)) {
        _log.warning("School logo file not found: " + *setting);
        return nullptr;
    }
    const auto file = schoolLogoFile(setting, *_directories);
    if (!file) {
        _log.warning("School logo file not found: " + *setting);
        return nullptr;
    }
    try {
        auto picture = loadImageFile(*file);
        _log.fine("School logo loaded successfully from: " + file->string());
        return picture;
    } catch (const std::exception& error) {
        _log.warning("Failed to load school logo from: " + file->string() + ": " + error.what());
        return nullptr;
    }
}

}  // namespace morvalen::pdf
