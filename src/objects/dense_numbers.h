#pragma once

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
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
// every session of every check. Numbers are shared by every kind of object a pass meets, so a
// table of teachers has entries in most blocks: a block marks which of its entries are in use
// and leaves the rest unwritten, so that making and letting go of a block costs the entries
// put, not the whole block.
template <typename Value>
class DenseTable {
public:
    explicit DenseTable(DenseNumbers& numbers) : _numbers(numbers) {}
    DenseTable(DenseTable&& other) noexcept : _numbers(other._numbers), _blocks(std::move(other._blocks)) {}
    DenseTable(const DenseTable&) = delete;
    DenseTable& operator=(const DenseTable&) = delete;
    DenseTable& operator=(DenseTable&&) = delete;
    ~DenseTable() = default;

    // The object's entry, or null before `put`.
    const Value* find(const MVObject& object) const {
        const auto number = _numbers.knownNumber(object);
        if (!number) return nullptr;
        const auto block = *number >> blockBits;
        if (block >= _blocks.size() || !_blocks[block]) return nullptr;
        return _blocks[block]->find(*number & blockMask);
    }
    Value* find(const MVObject& object) {
        return const_cast<Value*>(static_cast<const DenseTable&>(*this).find(object));
    }
    // Keeps the value unless the object has one already; the kept entry either way.
    Value& put(const MVObject& object, Value value) {
        const auto number = _numbers.numberOf(object);
        const auto block = number >> blockBits;
        if (_blocks.size() <= block) _blocks.resize(block + 1);
        auto& kept = _blocks[block];
        if (!kept) kept = std::make_unique<Block>();
        return kept->put(number & blockMask, std::move(value));
    }

    // Lets go of every entry.
    void clear() { std::vector<std::unique_ptr<Block>>().swap(_blocks); }

private:
    static constexpr std::size_t blockBits = 8;
    static constexpr std::size_t blockSize = std::size_t{1} << blockBits;
    static constexpr std::size_t blockMask = blockSize - 1;

    class Block {
    public:
        // The entries are left unmade: only those put are ever written.
        Block() noexcept {}
        Block(const Block&) = delete;
        Block& operator=(const Block&) = delete;
        ~Block() {
            for (std::size_t word = 0; word < words; ++word) {
                for (auto bits = _used[word]; bits != 0; bits &= bits - 1)
                    _at(word * 64 + static_cast<std::size_t>(std::countr_zero(bits)))->~Value();
            }
        }
        const Value* find(std::size_t slot) const { return _isUsed(slot) ? _at(slot) : nullptr; }
        Value& put(std::size_t slot, Value value) {
            if (!_isUsed(slot)) {
                ::new (static_cast<void*>(_storage + slot * sizeof(Value))) Value(std::move(value));
                _used[slot / 64] |= std::uint64_t{1} << (slot % 64);
            }
            return *_at(slot);
        }

    private:
        static constexpr std::size_t words = blockSize / 64;
        bool _isUsed(std::size_t slot) const { return (_used[slot / 64] >> (slot % 64)) & 1U; }
        Value* _at(std::size_t slot) const {
            return std::launder(reinterpret_cast<Value*>(const_cast<unsigned char*>(_storage) + slot * sizeof(Value)));
        }

        std::uint64_t _used[words] = {};
        alignas(Value) unsigned char _storage[blockSize * sizeof(Value)];
    };

    DenseNumbers& _numbers;
    std::vector<std::unique_ptr<Block>> _blocks;
};

}  // namespace morvalen
