#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "export/pdf/pdf_layout.h"
#include "export/pdf/pdf_log.h"

namespace morvalen {
class Directories;
class MVColor;
class School;
}  // namespace morvalen

namespace morvalen::pdf {

// The fonts, text styles and colour rules shared by every page of one driver.
class PDFStyleManager {
public:
    // assetRoot holds the "assets" folder with the two font files; directories locate the
    // uploaded school logos (none: no logo is ever found).
    PDFStyleManager(std::filesystem::path assetRoot, const Directories* directories);

    // Loads the two Roboto assets once; without them the system's Helvetica stands in.
    void initFonts();
    // Whether the Roboto assets were loaded (false after the fallback).
    bool usesAssetFonts() const noexcept { return _assetFonts; }
    const PdfFont& regularFont() const;
    const PdfFont& boldFont() const;

    TextStyle getHeaderStyle() const;
    TextStyle getCellStyle(std::optional<PdfColor> color = std::nullopt) const;
    TextStyle getFooterStyle() const;

    // White for no colour; otherwise the colour made print-safe.
    static PdfColor convertColor(const std::optional<MVColor>& color);
    static PdfColor convertColor(const std::string& hex);
    // Near-black is lifted by 0.1 so it prints as a dark grey rather than a solid black block.
    static PdfColor makePrintSafe(PdfColor color);

    // The school's logo picture, or none.
    std::shared_ptr<PdfImage> loadSchoolLogo(const School& school) const;

    // How many times any style manager of the process has read font files (for the benchmark).
    static int fontLoadCount();

private:
    std::filesystem::path _assetRoot;
    const Directories* _directories;
    bool _fontsLoaded = false;
    bool _assetFonts = false;
    PdfFont _regular;
    PdfFont _bold;
    PdfLogger _log{"PDFStyleManager"};
};

}  // namespace morvalen::pdf
