#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace morvalen::bench {

// The middle one of the values (the upper middle one of an even count); there is at least one.
double median(std::vector<double> values);

// The fastest of `runs` calls of `work`, in milliseconds.
double bestMilliseconds(int runs, const std::function<void()>& work);

// The median of `runs` calls of `work` (given the run's number), in milliseconds: what a user
// meets most often, where the best run hides the stalls.
double medianMilliseconds(int runs, const std::function<void(int)>& work);
double medianMilliseconds(int runs, const std::function<void()>& work);

// A figure measured in rounds: the median of the rounds' values, and each round's value.
struct RoundedFigure {
    double median = 0;
    std::vector<double> rounds;
};

// Runs `round` (given the round's number) `rounds` times; each returns its own figure in ms.
RoundedFigure medianOfRounds(int rounds, const std::function<double(int)>& round);

// "12.34 ms (budget 12 ms at rest: within; rounds 12.10, 12.34, 13.02)", for a figure and its budget.
std::string besideBudget(const RoundedFigure& figure, double budgetMs, const char* budgetNote = "");

// The calling thread's processor time so far, in milliseconds.
double threadProcessorMs();

// The process's peak resident memory so far, in MiB.
double peakResidentMiB();

// The demo document's text, read from the assets directory of the source tree.
std::string demoDocumentText(const std::string& assetsDirectory);

}  // namespace morvalen::bench
