#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "objects/mv_object.h"

namespace morvalen {

// Numbers the objects one pass over a school meets 0, 1, 2, … in the order it meets them, so the
// pass keeps what it learns about each object in flat arrays instead of maps keyed by pointer. The
// number lives in the object itself beside the pass it belongs to: a number of an earlier pass (or
// of an object made since) reads as none, so an array is never read through a stale number. An
// object holds one number per user (the school's look-ups, a validation run), so the two never
// overwrite each other's.
class DenseNumbers {
public:
    using User = MVObject::DenseNumberUser;

    explicit DenseNumbers(User user) : _user(static_cast<std::size_t>(user)), _pass(_newPass()) {}
    DenseNumbers(const DenseNumbers&) = delete;
    DenseNumbers& operator=(const DenseNumbers&) = delete;

    // The object's number in this pass, given at the first call.
    std::size_t numberOf(const MVObject& object) {
        auto& held = object._denseNumbers[_user];
        if (held.pass != _pass) {
            held.pass = _pass;
            held.number = _count++;
        }
        return held.number;
    }
    // The number given to the object in this pass, or none.
    std::optional<std::size_t> knownNumber(const MVObject& object) const {
        const auto& held = object._denseNumbers[_user];
        if (held.pass != _pass) return std::nullopt;
        return held.number;
    }
    std::size_t size() const noexcept { return _count; }

private:
    static std::uint64_t _newPass() {
        // 0 is the pass of an object never numbered.
        static std::atomic<std::uint64_t> next{1};
        return next++;
    }

    std::size_t _user;
    std::uint64_t _pass;
    std::size_t _count = 0;
};

// What a pass keeps per object, by the object's number. Entries stay where they are while later
// objects are added, so a reference handed out stays valid for the pass. They are kept in blocks
// of a fixed size: finding an entry is a shift and a mask, which matters to look-ups asked for
// every session of every check.
template <typename Value>
class DenseTable {
public:
    explicit DenseTable(DenseNumbers& numbers) : _numbers(numbers) {}

    // The object's entry, or null before `put`.
    const Value* find(const MVObject& object) const {
        const auto number = _numbers.knownNumber(object);
        if (!number) return nullptr;
        const auto block = *number >> blockBits;
        if (block >= _blocks.size()) return nullptr;
        const auto& slot = _blocks[block][*number & blockMask];
        return slot ? &*slot : nullptr;
    }
    Value* find(const MVObject& object) {
        return const_cast<Value*>(static_cast<const DenseTable&>(*this).find(object));
    }
    // Keeps the value unless the object has one already; the kept entry either way.
    Value& put(const MVObject& object, Value value) {
        const auto number = _numbers.numberOf(object);
        const auto block = number >> blockBits;
        while (_blocks.size() <= block) _blocks.push_back(std::make_unique<std::optional<Value>[]>(blockSize));
        auto& slot = _blocks[block][number & blockMask];
        if (!slot) slot.emplace(std::move(value));
        return *slot;
    }

    // Lets go of every entry.
    void clear() { std::vector<std::unique_ptr<std::optional<Value>[]>>().swap(_blocks); }

private:
    static constexpr std::size_t blockBits = 8;
    static constexpr std::size_t blockSize = std::size_t{1} << blockBits;
    static constexpr std::size_t blockMask = blockSize - 1;

    DenseNumbers& _numbers;
    std::vector<std::unique_ptr<std::optional<Value>[]>> _blocks;
};

}  // namespace morvalen
