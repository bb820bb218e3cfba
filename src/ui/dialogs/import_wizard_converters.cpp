/*
 * Builds the table that leads from an origin key to a coroutine converting a source path into an
 * output path. The services answer in different shapes, so two templates adapt them to
 * ImportConversion: one for results that carry warnings, one for a bare path. The keys have to be
 * those of ImportWizardModel::origins. Origins that cannot be converted still get an entry, one
 * that throws, so the wizard reports them through its usual error handling.
 */
#include "ui/dialogs/import_wizard_converters.h"

#include "services/additio_converter_service.h"
#include "services/asc_converter_service.h"
#include "services/fet_converter_service.h"
#include "services/penalara_converter_service.h"
#include "services/timetabler_converter_service.h"
#include "services/vedrix_converter_service.h"

namespace morvalen {

namespace {

// A converter that answers a conversion result: its output path and its warnings.
template <typename Result, typename Convert>
ImportConverterTable::Convert withWarnings(Executor& executor, Convert convert) {
    // The executor is held by reference and must outlive the table and its conversions. Captures
    // live in the closure, not in the coroutine frame, so the function object must stay alive
    // until the body has used them; the two paths are parameters and live in the frame.
    return [&executor, convert](std::string source, std::string output) -> Task<ImportConversion> {
        auto converting = convert(executor, std::move(source), std::move(output));
        Result converted = co_await converting;
        // Fits a Result that has an outputPath and a result.warnings; whatever else it holds is
        // dropped here.
        co_return ImportConversion{converted.outputPath, converted.result.warnings};
    };
}

// A converter that answers its output path alone.
template <typename Convert>
ImportConverterTable::Convert pathOnly(Executor& executor, Convert convert) {
    return [&executor, convert](std::string source, std::string output) -> Task<ImportConversion> {
        auto converting = convert(executor, std::move(source), std::move(output));
        std::string path = co_await converting;
        co_return ImportConversion{std::move(path), {}};
    };
}

// The co_return is never reached, but it makes this function a coroutine, so the exception goes to
// the task's promise instead of leaving the call itself.
Task<ImportConversion> notInThisBuild(std::string, std::string) {
    throw StateError("This import is not available in this build.");
    co_return ImportConversion{};
}

Task<void> noTemplateInThisBuild(std::string) {
    throw StateError("The blank template is not available in this build.");
    co_return;
}

}  // namespace

ImportConverterTable standardImportConverters(Executor& executor) {
    ImportConverterTable table;
    table.rows["vedrix"] = pathOnly(executor, &VedrixConverterService::convertFile);
    table.rows["penalara"] = pathOnly(executor, &PenalaraConverterService::convertFile);
    table.rows["asc"] = withWarnings<AscConversionResult>(executor, &AscConverterService::convertFile);
    table.rows["additio"] = withWarnings<AdditioConversionResult>(executor, &AdditioConverterService::convertFile);
    table.rows["fet"] = withWarnings<FetConversionResult>(executor, &FetConverterService::convertFile);
    table.rows["timetabler"] =
        withWarnings<TimetablerConversionResult>(executor, &TimetablerConverterService::convertFile);

    // ---- Filled in when the Untis and spreadsheet-template converters join this build ----
    // untis:    withWarnings<UntisConversionResult>(executor, &UntisGpuConverterService::convertFile)
    // template: ExcelTemplateConverterService::convertFile, with its ExcelTemplateValidationException
    //           turned into ImportValidationError{teachers, rooms, courses};
    //           writeTemplate: ExcelTemplateConverterService::writeTemplate(path).
    table.rows["untis"] = &notInThisBuild;
    table.rows["template"] = &notInThisBuild;
    table.writeTemplate = &noTemplateInThisBuild;
    // ---- end ----
    return table;
}

}  // namespace morvalen
