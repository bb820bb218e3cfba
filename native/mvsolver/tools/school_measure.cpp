// mvsolver_school_measure [seconds]: compiles the benchmark schools and solves them with the built
// library, printing placed/total, the time to the first complete placement and the end status.
#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/support/bench_schools.h"
#include "proto/cp_model.pb.h"
#include "solver_cpsat/cpsat_model.h"
#include "solver_cpsat/model_compiler.h"

int main(int argc, char** argv) {
    using namespace morvalen;
    double seconds = argc > 1 ? std::atof(argv[1]) : 60;
    void* lib = dlopen(MV_SOLVER_LIBRARY, RTLD_NOW);
    if (lib == nullptr) return 1;
    // The types are written out by hand, since dlsym returns a bare address: they have to match
    // the exported functions in the order and width of the arguments.
    auto solve = reinterpret_cast<uint8_t* (*)(const uint8_t*, intptr_t, double, int32_t, int64_t, intptr_t*)>(
        dlsym(lib, "mvsolver_solve"));
    auto release = reinterpret_cast<void (*)(uint8_t*)>(dlsym(lib, "mvsolver_free"));
    for (bench::BenchSize size : bench::allBenchSizes()) {
        auto shape = bench::shapeOf(size);
        auto school = bench::makeBenchSchool(shape);
        // Each school runs twice, without and with best effort, and seconds limits each solve by
        // itself.
        for (bool bestEffort : {false, true}) {
            auto start = std::chrono::steady_clock::now();
            // An exception ends this run alone; its message is printed and the next run starts.
            try {
                CompiledModel compiled = ModelCompiler(bestEffort).compile(*school);
                double compileSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                std::vector<uint8_t> bytes = compiled.serialize();
                intptr_t length = 0;
                uint8_t* out = solve(bytes.data(), static_cast<intptr_t>(bytes.size()), seconds, 0, 1, &length);
                operations_research::sat::CpSolverResponse r;
                r.ParseFromArray(out, static_cast<int>(length));
                // The response now holds its own copy of the data. The buffer came from the
                // library and goes back through the library's function, because the two may not
                // share an allocator.
                release(out);
                std::vector<int64_t> values(r.solution().begin(), r.solution().end());
                std::printf(
                    "%s%s: %d vars %d constraints, compile %.2fs, %s placed %zu/%zu objective %.0f wall %.2fs\n",
                    shape.name.c_str(), bestEffort ? " best-effort" : "", compiled.numVariables(),
                    compiled.numConstraints(), compileSeconds,
                    operations_research::sat::CpSolverStatus_Name(r.status()).c_str(), compiled.decode(values).size(),
                    compiled.sessions().size(), r.objective_value(), r.wall_time());
                std::string log = r.solve_log();
                // The newline in front and the space behind keep #12, or a #1 in the middle of a
                // line, from matching.
                size_t first = log.find("\n#1 ");
                // With the match at 100 and the end of that line at 120, the 17 characters from
                // 103 on are printed, which leaves out the #1 itself.
                if (first != std::string::npos)
                    std::printf("  first solution:%s\n",
                                log.substr(first + 3, log.find('\n', first + 1) - first - 3).c_str());
            } catch (const std::exception& e) {
                std::printf("%s%s: %s\n", shape.name.c_str(), bestEffort ? " best-effort" : "", e.what());
            }
            std::fflush(stdout);
        }
    }
    return 0;
}
