#pragma once

#include <cstdint>
#include <memory>
#include <random>

namespace morvalen {

// Source of random choices (palette picks, solver tie-breaks). Everything random goes through
// one of these so that tests can make it repeatable.
class RandomSource {
public:
    virtual ~RandomSource() = default;

    // A uniformly chosen integer in [0, bound). Throws ArgumentError when bound is not positive.
    virtual int nextInt(int bound) = 0;
    // A uniformly chosen real in [0, 1).
    virtual double nextDouble() = 0;

    // The process default, seeded from the system's entropy on first use. Belongs to the
    // user-interface thread, like every other user of it.
    static RandomSource& processDefault();
    // Replaces the process default and returns the previous one; nullptr restores a fresh
    // entropy-seeded source.
    static std::shared_ptr<RandomSource> setProcessDefault(std::shared_ptr<RandomSource> source);
};

// std::mt19937_64 with a fixed seed: the same seed gives the same sequence on every platform,
// since the mapping to ranges below is our own and not the library's distributions.
class SeededRandomSource : public RandomSource {
public:
    explicit SeededRandomSource(std::uint64_t seed);

    int nextInt(int bound) override;
    double nextDouble() override;

private:
    std::mt19937_64 _engine;
};

// Installs a seeded process default while it lives (tests), then puts the previous one back.
class ScopedRandomSource {
public:
    explicit ScopedRandomSource(std::uint64_t seed);
    explicit ScopedRandomSource(std::shared_ptr<RandomSource> source);
    ~ScopedRandomSource();
    ScopedRandomSource(const ScopedRandomSource&) = delete;
    ScopedRandomSource& operator=(const ScopedRandomSource&) = delete;

    RandomSource& source() const { return *_source; }

private:
    std::shared_ptr<RandomSource> _source;
    std::shared_ptr<RandomSource> _previous;
};

}  // namespace morvalen
