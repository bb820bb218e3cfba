/*
 * Times pieces of work on the steady clock and reduces the runs to one figure, a best or a median,
 * which besideBudget() prints next to its limit. medianOfRounds() does no timing itself: its
 * callback returns a finished figure, often a medianMilliseconds() result, so the outcome is a
 * median of medians. The remaining functions read the thread's processor time, the process's peak
 * memory and the demo document.
 */
#include "bench/support/bench_figures.h"

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <limits>
#include <utility>
#include <vector>

namespace morvalen::bench {

// Takes a copy because it sorts. Four values give index 2, the third smallest; an empty list has
// no element to read.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double bestMilliseconds(int runs, const std::function<void()>& work) {
    // Any finite time beats infinity, so the first run always sets the figure; with no runs the
    // result stays infinite.
    double best = std::numeric_limits<double>::infinity();
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

// Needs at least one run, because median() needs a value.
double medianMilliseconds(int runs, const std::function<void(int)>& work) {
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        work(run);
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    return median(std::move(times));
}

double medianMilliseconds(int runs, const std::function<void()>& work) {
    return medianMilliseconds(runs, [&](int) { work(); });
}

RoundedFigure medianOfRounds(int rounds, const std::function<double(int)>& round) {
    RoundedFigure figure;
    for (int index = 0; index < rounds; ++index) figure.rounds.push_back(round(index));
    // median() sorts its own copy, so the rounds stay in the order they were measured. No rounds
    // give 0.
    figure.median = figure.rounds.empty() ? 0 : median(figure.rounds);
    return figure;
}

std::string besideBudget(const RoundedFigure& figure, double budgetMs, const char* budgetNote) {
    std::string rounds;
    for (const double value : figure.rounds) {
        char text[32];
        std::snprintf(text, sizeof text, "%s%.2f", rounds.empty() ? "" : ", ", value);
        rounds += text;
    }
    char text[256];
    // The verdict compares the unrounded median: 12.004 against a budget of 12 prints as 12.00 but
    // is OVER.
    std::snprintf(text, sizeof text, "%.2f ms (budget %.0f ms%s%s: %s; rounds %s)", figure.median, budgetMs,
                  *budgetNote != '\0' ? " " : "", budgetNote, figure.median <= budgetMs ? "within" : "OVER",
                  rounds.c_str());
    return text;
}

double threadProcessorMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1.0e6;
}

double peakResidentMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux reports ru_maxrss in KiB, hence one division by 1024.
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

std::string demoDocumentText(const std::string& assetsDirectory) {
    // A file that cannot be opened gives an empty string, not an error.
    std::ifstream in(assetsDirectory + "/data/demo_school.mvx", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace morvalen::bench
