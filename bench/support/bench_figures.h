#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

namespace morvalen::bench {

// The fastest of `runs` calls of `work`, in milliseconds.
double bestMilliseconds(int runs, const std::function<void()>& work);

// The median of `runs` calls of `work` (given the run's number), in milliseconds: what a user
// meets most often, where the best run hides the stalls.
double medianMilliseconds(int runs, const std::function<void(int)>& work);
double medianMilliseconds(int runs, const std::function<void()>& work);

// The process's peak resident memory so far, in MiB.
double peakResidentMiB();

// The demo document's text, read from the assets directory of the source tree.
std::string demoDocumentText(const std::string& assetsDirectory);

}  // namespace morvalen::bench
