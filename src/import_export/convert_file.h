#pragma once

#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "import_export/converted_document.h"
#include "import_export/importer.h"
#include "interfaces/task.h"

namespace morvalen {

class Executor;

// The road of a converter whose conversion is one call on the source: the source read off the
// event loop (as text or as bytes), `convert(source, sourcePath, envelope)` on it, the envelope
// written to outputPath off the loop again; outputPath and the import result that `convert`
// returned come back.
template <typename Result, typename Convert>
Task<ConversionResult<Result>> convertAndWrite(Executor& executor, std::string sourcePath, std::string outputPath,
                                               bool asText, Convert convert) {
    ConversionResult<Result> converted{outputPath, {}};
    co_await readConvertAndWrite(executor, sourcePath, std::move(outputPath), asText, [&](const std::string& source) {
        nlohmann::ordered_json envelope;
        converted.result = convert(source, sourcePath, envelope);
        return envelope;
    });
    co_return converted;
}

}  // namespace morvalen
