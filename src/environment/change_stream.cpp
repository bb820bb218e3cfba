/*
 * Hands change records to subscribers through jobs posted on an executor. A subscription owns its
 * entry while the stream keeps only weak references, so dropping the subscription ends delivery
 * without the stream's help.
 */
#include "environment/change_stream.h"

#include <vector>

#include "exceptions/errors.h"
#include "interfaces/executor.h"

namespace morvalen {

// The flag is needed beside the ownership: a delivery under way holds the entry too, so it can
// outlive its subscription.
struct ChangeSubscription::Entry {
    ChangeStream::Subscriber subscriber;
    bool active = true;
};

ChangeSubscription& ChangeSubscription::operator=(ChangeSubscription&& other) noexcept {
    // Without this test, assigning a subscription to itself would cancel it.
    if (this != &other) {
        cancel();
        _entry = std::move(other._entry);
    }
    return *this;
}

ChangeSubscription::~ChangeSubscription() {
    cancel();
}

void ChangeSubscription::cancel() {
    if (_entry) {
        _entry->active = false;
        _entry.reset();
    }
}

bool ChangeSubscription::active() const {
    return _entry && _entry->active;
}

// The executor is held by reference and must outlive the uses made of it here.
struct ChangeStream::State {
    explicit State(Executor& onExecutor) : executor(onExecutor) {}
    Executor& executor;
    bool closed = false;
    std::vector<std::weak_ptr<ChangeSubscription::Entry>> entries;
};

ChangeStream::ChangeStream(Executor& executor) : _state(std::make_shared<State>(executor)) {}

ChangeStream::~ChangeStream() = default;

ChangeSubscription ChangeStream::subscribe(Subscriber subscriber) {
    auto entry = std::make_shared<ChangeSubscription::Entry>();
    entry->subscriber = std::move(subscriber);
    // Drop the entries of cancelled subscriptions while we are here.
    std::erase_if(_state->entries, [](const auto& weak) {
        const auto live = weak.lock();
        return !live || !live->active;
    });
    _state->entries.push_back(entry);
    return ChangeSubscription(std::move(entry));
}

void ChangeStream::add(const DataChange& change) {
    if (_state->closed) {
        throw StateError("Cannot add a change to a closed stream");
    }
    // The subscribers of this moment receive the record, unless they cancel before it arrives.
    auto receivers = _state->entries;
    // The job owns copies of the list and the record, so it still works after the stream is
    // destroyed, and callbacks may subscribe meanwhile.
    _state->executor.post([receivers = std::move(receivers), change] {
        for (const auto& weak : receivers) {
            const auto entry = weak.lock();
            // Checked per receiver, so one callback can cancel another before its turn.
            if (entry && entry->active && entry->subscriber) {
                entry->subscriber(change);
            }
        }
    });
}

void ChangeStream::close() {
    _state->closed = true;
}

bool ChangeStream::isClosed() const {
    return _state->closed;
}

}  // namespace morvalen
