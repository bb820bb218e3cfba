/*
 * Fills the import wizard's converter table, with a row for each origin key and a separate
 * function that writes the template. Seven rows share one adapter, which awaits the origin's
 * service and cuts its result down to an output path and warnings. The Excel template has a path
 * of its own, because its refusal has to be turned into the wizard's exception. The entries hold
 * the executor by reference, so it must outlive the table.
 */
#include "ui/dialogs/import/import_wizard_converters.h"

#include <optional>

#include "import_export/excel_template/excel_template_validator.h"

#include "services/additio_converter_service.h"
#include "services/asc_converter_service.h"
#include "services/excel_template_converter_service.h"
#include "services/fet_converter_service.h"
#include "services/penalara_converter_service.h"
#include "services/timetabler_converter_service.h"
#include "services/untis_gpu_converter_service.h"
#include "services/vedrix_converter_service.h"

namespace morvalen {

namespace {

// A converter that answers a conversion result: its output path and its warnings.
template <typename Result>
ImportConverterTable::Convert withWarnings(Executor& executor, ConvertFile<Result> convert) {
    // The lambda is itself a coroutine, and captures live in the closure, not in the coroutine
    // frame, so the table row must stay alive until the service has been called. Past the wait
    // only the frame's own result is read.
    return [&executor, convert](std::string source, std::string output) -> Task<ImportConversion> {
        auto converting = convert(executor, std::move(source), std::move(output));
        ConversionResult<Result> converted = co_await converting;
        co_return ImportConversion{converted.outputPath, converted.result.warnings};
    };
}

// The template's refusal for undefined names becomes the wizard's own, which lists them.
Task<ImportConversion> convertTemplate(Executor& executor, std::string source, std::string output) {
    // The refusal is noted in the handler and thrown after it, with the names grouped in the order
    // teachers, rooms, courses. Other exceptions pass to the caller as they are.
    std::optional<ImportUndefinedItems> undefined;
    ExcelTemplateConversionResult converted;
    try {
        auto converting = ExcelTemplateConverterService::convertFile(executor, std::move(source), std::move(output));
        converted = co_await converting;
    } catch (const ExcelTemplateValidationException& refused) {
        const auto& missing = refused.validation();
        undefined = ImportUndefinedItems{missing.missingTeachers, missing.missingRooms, missing.missingCourses};
    }
    if (undefined) throw ImportValidationError(std::move(*undefined));
    co_return ImportConversion{converted.outputPath, converted.result.warnings};
}

}  // namespace

ImportConverterTable standardImportConverters(Executor& executor) {
    ImportConverterTable table;
    table.rows["vedrix"] = withWarnings(executor, &VedrixConverterService::convertFile);
    table.rows["penalara"] = withWarnings(executor, &PenalaraConverterService::convertFile);
    table.rows["asc"] = withWarnings(executor, &AscConverterService::convertFile);
    table.rows["additio"] = withWarnings(executor, &AdditioConverterService::convertFile);
    table.rows["fet"] = withWarnings(executor, &FetConverterService::convertFile);
    table.rows["timetabler"] = withWarnings(executor, &TimetablerConverterService::convertFile);
    table.rows["untis"] = withWarnings(executor, &UntisGpuConverterService::convertFile);
    // A plain function that forwards to a coroutine taking its strings by value, so a running
    // conversion needs nothing from this closure.
    table.rows["template"] = [&executor](std::string source, std::string output) {
        return convertTemplate(executor, std::move(source), std::move(output));
    };
    table.writeTemplate = [&executor](std::string path) {
        return ExcelTemplateConverterService::writeTemplate(executor, std::move(path));
    };
    return table;
}

}  // namespace morvalen
