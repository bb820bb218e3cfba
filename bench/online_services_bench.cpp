// What the online services cost the code that calls them: logging a usage event while the queue
// is full and a batch is on its way, and throwing an exception with and without the throw-site
// trace of the crash reporter.

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "interfaces/completion.h"
#include "interfaces/manual_executor.h"
#include "services/analytics/batched_usage_event_service.h"
#include "services/error/throw_trace.h"

namespace {

using namespace morvalen;

void usageLogWithFullQueue(benchmark::State& state) {
    ManualExecutor executor;
    Completion<bool> never(executor);
    BatchedUsageEventService::Platform platform;
    platform.preferences = [] { return std::shared_ptr<KeyValueStore>(); };
    platform.systemLocale = [] { return std::string("en-US"); };
    // The batch never comes back, so every later event stays queued.
    platform.sender = [never](OwnedJson, std::string) -> Task<ApiResponse> {
        auto waiting = never.wait();
        co_await waiting;
        co_return ApiResponse(200, nlohmann::ordered_json::object());
    };
    BatchedUsageEventService service(executor, std::move(platform));
    service.setTokenProvider([] { return std::optional<std::string>("token"); });
    startTask(service.install());
    executor.runUntilIdle();
    for (int i = 0; i < 110; ++i) service.log("warm_up");
    UsageEventFields fields;
    fields.demo = false;
    fields.errors = 3;
    fields.warnings = 12;
    fields.screen = "guided_tour";
    for (auto _ : state) {
        service.log("check_pressed", fields);
    }
    state.counters["queued"] = static_cast<double>(service.queuedCount());
}
BENCHMARK(usageLogWithFullQueue);

[[gnu::noinline]] void throwHere(int depth) {
    if (depth > 0) {
        throwHere(depth - 1);
        benchmark::ClobberMemory();
        return;
    }
    throw std::runtime_error("benchmark failure");
}

void throwAndCatch(benchmark::State& state, bool traced) {
    ThrowTraces::setEnabled(traced);
    for (auto _ : state) {
        try {
            throwHere(static_cast<int>(state.range(0)));
        } catch (const std::exception& error) {
            benchmark::DoNotOptimize(error.what());
        }
    }
    ThrowTraces::setEnabled(false);
}

void throwWithoutTrace(benchmark::State& state) {
    throwAndCatch(state, false);
}
void throwWithTrace(benchmark::State& state) {
    throwAndCatch(state, true);
}
BENCHMARK(throwWithoutTrace)->Arg(2)->Arg(20);
BENCHMARK(throwWithTrace)->Arg(2)->Arg(20);

}  // namespace
