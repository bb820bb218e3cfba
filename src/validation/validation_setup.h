#pragma once

namespace morvalen {

class DataEnvironment;
class ValidationRegistry;

// The program's standard set of checks.
class ValidationSetup {
public:
    ValidationSetup() = delete;

    // Empties the registry of the environment's engine and registers the 46 standard checks, each
    // a new object. The registry is shared, so every open document gets the same fresh set.
    static void configure(DataEnvironment& environment);  // defined with the data environment
    static void configure(ValidationRegistry& registry);
};

}  // namespace morvalen
