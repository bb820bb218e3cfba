#pragma once

#include <functional>
#include <memory>

#include "environment/data_change.h"

namespace morvalen {

class Executor;

// Keeps one subscription to a change stream while it lives.
class ChangeSubscription {
public:
    ChangeSubscription() = default;
    ChangeSubscription(ChangeSubscription&& other) noexcept = default;
    ChangeSubscription& operator=(ChangeSubscription&& other) noexcept;
    ChangeSubscription(const ChangeSubscription&) = delete;
    ChangeSubscription& operator=(const ChangeSubscription&) = delete;
    ~ChangeSubscription();

    void cancel();
    bool active() const;

private:
    friend class ChangeStream;
    struct Entry;
    explicit ChangeSubscription(std::shared_ptr<Entry> entry) : _entry(std::move(entry)) {}
    std::shared_ptr<Entry> _entry;
};

// The document's change stream: any number of subscribers; every record added is delivered to
// them later on the executor, after the adding call has returned, in the order added. A
// subscriber receives the records added after it subscribed and before it cancelled.
class ChangeStream {
public:
    using Subscriber = std::function<void(const DataChange&)>;

    explicit ChangeStream(Executor& executor);
    ~ChangeStream();
    ChangeStream(const ChangeStream&) = delete;
    ChangeStream& operator=(const ChangeStream&) = delete;

    [[nodiscard]] ChangeSubscription subscribe(Subscriber subscriber);
    // Queues the record for delivery; throws StateError once the stream is closed.
    void add(const DataChange& change);
    // Records queued before closing are still delivered; nothing is accepted afterwards.
    void close();
    bool isClosed() const;

private:
    struct State;
    std::shared_ptr<State> _state;
};

}  // namespace morvalen
