/*
 * Supplies random numbers through one shared process default, created on first use and replaceable
 * by a seeded source. ScopedRandomSource swaps its source in and hands the old one back when it
 * ends, so nested scopes must end in reverse order.
 */
#include "utils/random_source.h"

#include <string>

#include "exceptions/errors.h"

namespace morvalen {
namespace {

std::uint64_t entropySeed() {
    std::random_device device;
    // The first draw is widened before the shift, so it fills the high 32 bits and the second the
    // low ones.
    return (static_cast<std::uint64_t>(device()) << 32) ^ static_cast<std::uint64_t>(device());
}

std::shared_ptr<RandomSource>& currentDefault() {
    static std::shared_ptr<RandomSource> source;
    return source;
}

}  // namespace

// The reference lasts only while the source is owned, so do not keep it across setProcessDefault.
RandomSource& RandomSource::processDefault() {
    auto& source = currentDefault();
    if (!source) {
        source = std::make_shared<SeededRandomSource>(entropySeed());
    }
    return *source;
}

std::shared_ptr<RandomSource> RandomSource::setProcessDefault(std::shared_ptr<RandomSource> source) {
    auto previous = std::move(currentDefault());
    currentDefault() = std::move(source);
    return previous;
}

SeededRandomSource::SeededRandomSource(std::uint64_t seed) : _engine(seed) {}

int SeededRandomSource::nextInt(int bound) {
    if (bound <= 0) {
        throw ArgumentError("Random bound must be positive, got " + std::to_string(bound));
    }
    // Rejection sampling keeps every value equally likely (a plain modulo favours small values).
    const auto range = static_cast<std::uint64_t>(bound);
    // The limit is a multiple of range. For bound 10 the engine's maximum ends in 5, so the top
    // six values are drawn again.
    const std::uint64_t limit = std::mt19937_64::max() - std::mt19937_64::max() % range;
    std::uint64_t draw = _engine();
    while (draw >= limit) {
        draw = _engine();
    }
    return static_cast<int>(draw % range);
}

double SeededRandomSource::nextDouble() {
    // The top 53 bits fill a double's mantissa exactly, so the result is never 1.
    return static_cast<double>(_engine() >> 11) * 0x1.0p-53;
}

ScopedRandomSource::ScopedRandomSource(std::uint64_t seed)
    : ScopedRandomSource(std::make_shared<SeededRandomSource>(seed)) {}

ScopedRandomSource::ScopedRandomSource(std::shared_ptr<RandomSource> source) : _source(std::move(source)) {
    // Checked before installing, so a null source leaves the default untouched.
    if (!_source) {
        throw ArgumentError("ScopedRandomSource needs a source");
    }
    _previous = RandomSource::setProcessDefault(_source);
}

ScopedRandomSource::~ScopedRandomSource() {
    RandomSource::setProcessDefault(std::move(_previous));
}

}  // namespace morvalen
