#pragma once

// Running a converter to its end and opening what it wrote, as the import wizard does: shared by
// the tests of every converter.

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <zip.h>

#include "environment/data_environment.h"
#include "interfaces/manual_executor.h"
#include "interfaces/task.h"
#include "persistence/application_factory.h"
#include "support/validation_testing.h"
#include "validation/validation_setup.h"

namespace morvalen::import_testing {

template <typename T>
struct Converted {
    std::optional<T> value;
    std::string error;
};

// Runs a conversion task to its end on the executor.
template <typename T>
Converted<T> runConversion(ManualExecutor& executor, Task<T> task) {
    std::optional<TaskOutcome<T>> outcome;
    startTask(std::move(task), [&](TaskOutcome<T> done) { outcome.emplace(std::move(done)); });
    EXPECT_TRUE(executor.runUntil([&] { return outcome.has_value(); }, std::chrono::seconds(120)));
    Converted<T> converted;
    if (!outcome) return converted;
    if (outcome->ok()) {
        converted.value = std::move(outcome->value());
    } else {
        converted.error = outcome->errorMessage();
    }
    return converted;
}

// A converted document opened through the document loader and checked, as the wizard leaves it.
struct OpenedImport {
    std::unique_ptr<DataEnvironment> environment;
    std::vector<std::string> errors;  // titles and descriptions of error-severity problems

    ~OpenedImport() {
        if (environment) environment->dispose();
    }
};

inline std::unique_ptr<OpenedImport> openAndValidate(ManualExecutor& executor, const std::string& path) {
    auto opened = std::make_unique<OpenedImport>();
    opened->environment = std::make_unique<DataEnvironment>(executor, path, ApplicationFactory::createDefaultSchool());
    std::optional<bool> loaded;
    startTask(opened->environment->loadFromFile(), [&](TaskOutcome<void> outcome) { loaded = outcome.ok(); });
    EXPECT_TRUE(executor.runUntil([&] { return loaded.has_value(); }));
    if (!loaded || !*loaded) {
        ADD_FAILURE() << "the converted document does not open: " << path;
        return opened;
    }
    std::optional<bool> checked;
    startTask(opened->environment->validateTimetable(), [&](TaskOutcome<void> outcome) { checked = outcome.ok(); });
    EXPECT_TRUE(executor.runUntil([&] { return checked.has_value(); }));
    for (const auto& problem : opened->environment->problems()) {
        if (problem.severity() == ProblemSeverity::error) {
            opened->errors.push_back(problem.title() + ": " + problem.description());
        }
    }
    return opened;
}

// A document type whose entities would expand to a billion copies of "lol", then the body.
inline std::string billionLaughs(const std::string& root, const std::string& body) {
    std::string text = "<?xml version=\"1.0\"?><!DOCTYPE " + root + " [<!ENTITY lol0 \"lol\">";
    for (int level = 1; level <= 9; ++level) {
        text += "<!ENTITY lol" + std::to_string(level) + " \"";
        for (int i = 0; i < 10; ++i) text += "&lol" + std::to_string(level - 1) + ";";
        text += "\">";
    }
    return text + "]>" + body;
}

// An element with `count` distinct attributes, "<name a0=\"\" a1=\"\" …>" (opening tag only).
inline std::string attributeFlood(const std::string& name, int count) {
    std::string text = "<" + name;
    for (int i = 0; i < count; ++i) text += " a" + std::to_string(i) + "=\"\"";
    return text + ">";
}

// The bytes of a ZIP archive with these entries, in this order, compressed by deflate.
inline std::string zipOf(const std::vector<std::pair<std::string, std::string>>& entries) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    zip_source_keep(buffer);
    for (const auto& [name, bytes] : entries) {
        zip_source_t* entry = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
        const auto index = zip_file_add(archive, name.c_str(), entry, ZIP_FL_ENC_UTF_8);
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 9);
    }
    zip_close(archive);
    std::string out;
    zip_source_open(buffer);
    char chunk[65536];
    for (zip_int64_t got; (got = zip_source_read(buffer, chunk, sizeof chunk)) > 0;)
        out.append(chunk, static_cast<std::size_t>(got));
    zip_source_close(buffer);
    zip_source_free(buffer);
    zip_error_fini(&error);
    return out;
}

// The archive with every entry's declared unpacked size (local header and central directory)
// replaced by `size`: an archive that lies about what it unpacks to.
inline std::string withDeclaredSizes(std::string zip, std::uint32_t size) {
    const auto put = [&](std::size_t at) {
        for (int i = 0; i < 4; ++i) zip[at + static_cast<std::size_t>(i)] = static_cast<char>((size >> (8 * i)) & 0xFF);
    };
    for (std::size_t at = zip.find("PK\x03\x04"); at != std::string::npos; at = zip.find("PK\x03\x04", at + 4))
        put(at + 22);
    for (std::size_t at = zip.find("PK\x01\x02"); at != std::string::npos; at = zip.find("PK\x01\x02", at + 4))
        put(at + 24);
    return zip;
}

}  // namespace morvalen::import_testing
