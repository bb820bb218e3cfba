// A FET file along the import road and back: converted, opened, saved and opened again. With
// "--double" every activity of the file is there twice (new ids, same teachers and students), a
// school of twice the size. Prints each step's time, the sizes written and whether the saved file
// opens again; run it under `/usr/bin/time -v` for the peak memory of the whole road.
//   document_roundtrip_bench FILE.fet [--double]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "bench/support/bench_figures.h"
#include "environment/data_environment.h"
#include "interfaces/manual_executor.h"
#include "interfaces/task.h"
#include "objects/school.h"
#include "services/fet_converter_service.h"
#include "utils/log_sink.h"

namespace {

using namespace morvalen;

// Every <Activity> of the list once more after the last, its id and group id moved past the
// file's largest id.
std::string withActivitiesTwice(const std::string& text) {
    const auto listStart = text.find("<Activities_List>");
    const auto listEnd = text.find("</Activities_List>");
    if (listStart == std::string::npos || listEnd == std::string::npos) return text;
    const std::string list = text.substr(listStart, listEnd - listStart);
    const auto numberAfter = [](const std::string& block, const std::string& tag) -> long {
        const auto at = block.find("<" + tag + ">");
        return at == std::string::npos ? 0 : std::atol(block.c_str() + at + tag.size() + 2);
    };
    long largest = 0;
    for (auto at = list.find("<Id>"); at != std::string::npos; at = list.find("<Id>", at + 4)) {
        largest = std::max(largest, std::atol(list.c_str() + at + 4));
    }
    std::string copies;
    for (auto at = list.find("<Activity>"); at != std::string::npos; at = list.find("<Activity>", at + 10)) {
        const auto end = list.find("</Activity>", at);
        if (end == std::string::npos) break;
        std::string block = list.substr(at, end + 11 - at);
        const auto replace = [&](const std::string& tag, long value) {
            const auto open = block.find("<" + tag + ">");
            const auto close = block.find("</" + tag + ">");
            if (open == std::string::npos || close == std::string::npos) return;
            block.replace(open, close - open, "<" + tag + ">" + std::to_string(value));
        };
        replace("Id", numberAfter(block, "Id") + largest);
        const long group = numberAfter(block, "Activity_Group_Id");
        if (group != 0) replace("Activity_Group_Id", group + largest);
        copies += block + "\n";
    }
    return text.substr(0, listEnd) + copies + text.substr(listEnd);
}

// Runs a flow to its end: the milliseconds it took and its error, if any.
template <typename T>
std::pair<double, std::string> drive(ManualExecutor& executor, Task<T> task) {
    std::optional<bool> ok;
    std::string error;
    const auto start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point end;
    startTask(std::move(task), [&](TaskOutcome<T> outcome) {
        end = std::chrono::steady_clock::now();
        ok = outcome.ok();
        error = outcome.errorMessage();
    });
    executor.runUntil([&] { return ok.has_value(); }, std::chrono::seconds(600));
    executor.runUntilIdle();
    if (!ok.value_or(false) && error.empty()) error = "did not end";
    return {std::chrono::duration<double, std::milli>(end - start).count(), ok.value_or(false) ? "" : error};
}

// Prints one step's figures; answers whether it went through.
bool report(const char* step, const std::pair<double, std::string>& outcome, const std::string& path) {
    std::error_code error;
    const auto bytes = std::filesystem::file_size(path, error);
    std::printf("%-8s %9.1f ms  %7.2f MB  %s\n", step, outcome.first, error ? 0.0 : static_cast<double>(bytes) / 1e6,
                outcome.second.empty() ? "ok" : outcome.second.substr(0, 160).c_str());
    std::fflush(stdout);
    return outcome.second.empty();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: document_roundtrip_bench FILE.fet [--double]\n");
        return 2;
    }
    const bool twice = argc > 2 && std::string(argv[2]) == "--double";
    const auto quiet = LogSink::setWriter([](std::string_view) {});
    const auto directory =
        std::filesystem::temp_directory_path() / ("mv-roundtrip-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(directory);
    std::string source = argv[1];
    if (twice) {
        std::ifstream in(source, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        source = (directory / "doubled.fet").string();
        std::ofstream(source, std::ios::binary) << withActivitiesTwice(text.str());
    }
    const std::string document = (directory / "school.mvx").string();
    ManualExecutor executor;
    bool through =
        report("convert", drive(executor, FetConverterService::convertFile(executor, source, document)), document);
    if (through) {
        DataEnvironment environment(executor, document, School::fromJson(nlohmann::ordered_json::object()));
        through = report("open", drive(executor, environment.loadFromFile()), document) &&
                  report("save", drive(executor, environment.saveToFile()), document);
        environment.dispose();
    }
    if (through) {
        DataEnvironment environment(executor, document, School::fromJson(nlohmann::ordered_json::object()));
        report("reopen", drive(executor, environment.loadFromFile()), document);
        std::printf("sessions %zu  peak %.1f MiB\n", environment.school()->sessions().size(), bench::peakResidentMiB());
        environment.dispose();
    }
    std::printf("peak %.1f MiB\n", bench::peakResidentMiB());
    executor.runUntilIdle();
    std::filesystem::remove_all(directory);
    LogSink::setWriter(quiet);
}
