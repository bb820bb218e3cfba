/*
 * Builds the parts that give pages a common look: the footer, the school's name with its logo, and
 * the printed date. The two builders return layout nodes for the caller to place, taking their
 * text styles from the style manager.
 */
#include "export/pdf/pdf_branding.h"

#include <cstdio>
#include <ctime>

#include "export/pdf/pdf_style_manager.h"
#include "utils/text.h"

namespace morvalen::pdf {

NodePtr buildPageFooter(const PDFStyleManager& styles, const std::string& leftText, const std::string& byline,
                        const std::string& rightText, std::optional<Insets> inset) {
    const TextStyle style = styles.getFooterStyle();
    BoxOptions options;
    options.padding = inset.value_or(Insets::symmetric(10, 5));
    options.top = {1, PdfColor::fromHex(0xBDBDBD)};
    options.alignX = Align::stretch;
    // Each text gets its own flexible cell and is clipped there, so a long one cannot run over its
    // neighbour.
    const auto cell = [](NodePtr content, Align align) {
        BoxOptions cellOptions;
        cellOptions.alignX = align;
        cellOptions.clip = true;
        return flexible(box(std::move(content), cellOptions));
    };
    return box(
        row({cell(text(leftText, style), Align::start), cell(text(byline, style, {Align::center}), Align::center),
             cell(text(rightText, style, {Align::end}), Align::end)},
            Align::center),
        options);
}

std::string formatExportDate(std::chrono::system_clock::time_point when) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    // Fills the local struct instead of the static one shared by localtime calls.
    localtime_r(&seconds, &local);
    char buffer[32];
    // tm_year counts from 1900 and tm_mon from 0, so 125 and 2 print as 2025 and 03.
    std::snprintf(buffer, sizeof buffer, "%d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    return buffer;
}

NodePtr buildSchoolIdentity(const PDFStyleManager& styles, const std::string& schoolName,
                            const std::shared_ptr<PdfImage>& logo) {
    // A name of blanks only counts as missing.
    const bool hasName = !text::trim(schoolName).empty();
    if (!hasName && !logo) return spacer(0, 0);
    std::vector<NodePtr> children;
    if (logo) {
        children.push_back(image(logo, 28));
        children.push_back(spacer(8, 0));
    }
    if (hasName) children.push_back(text(schoolName, styles.getHeaderStyle()));
    return row(std::move(children), Align::center);
}

}  // namespace morvalen::pdf
