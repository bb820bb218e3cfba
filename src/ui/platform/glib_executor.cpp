/*
 * Runs queued jobs on GLib's default main loop through a custom event source. Posting puts a job
 * with its due time into a queue under a mutex and wakes the loop; the source then asks for the
 * next due time, sleeps until it, and has runPending take the due jobs out. Jobs run and are
 * destroyed outside the lock, so they may post or cancel in turn.
 */
#include "ui/platform/glib_executor.h"

#include <glib.h>
#include <gtk/gtk.h>

#include "interfaces/clock.h"
#include "utils/log_sink.h"

namespace morvalen {

struct GlibExecutorSource {
    // Must stay the first member: GLib allocates the whole struct and hands back a GSource
    // pointer, which is cast to this type.
    GSource source;
    GlibExecutor* owner;

    static gboolean prepare(GSource* source, gint* timeout) {
        auto* self = reinterpret_cast<GlibExecutorSource*>(source)->owner;
        const auto due = self->_nextDue();
        if (!due) {
            *timeout = -1;
            return FALSE;
        }
        const auto now = self->clock().monotonicNow();
        if (*due <= now) {
            *timeout = 0;
            return TRUE;
        }
        // Rounds up, so a wait of 2.3 ms becomes 3 ms; rounding down would wake the loop early and
        // make it spin. The cap of one hour keeps the value within gint, and a longer wait is
        // simply worked out again after waking.
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*due - now).count();
        *timeout = static_cast<gint>(std::min<long long>(wait, 1000 * 60 * 60));
        return FALSE;
    }
    static gboolean check(GSource* source) {
        auto* self = reinterpret_cast<GlibExecutorSource*>(source)->owner;
        const auto due = self->_nextDue();
        return due && *due <= self->clock().monotonicNow();
    }
    static gboolean dispatch(GSource* source, GSourceFunc, gpointer) {
        reinterpret_cast<GlibExecutorSource*>(source)->owner->_runDue();
        return G_SOURCE_CONTINUE;
    }
};

namespace {

GSourceFuncs executorFuncs = {
    GlibExecutorSource::prepare, GlibExecutorSource::check, GlibExecutorSource::dispatch, nullptr, nullptr, nullptr};

}  // namespace

GlibExecutor::GlibExecutor() {
    _source = g_source_new(&executorFuncs, sizeof(GlibExecutorSource));
    reinterpret_cast<GlibExecutorSource*>(_source)->owner = this;
    g_source_attach(_source, g_main_context_default());
}

GlibExecutor::~GlibExecutor() {
    // Workers may still post, so they are waited for before the source and the queue go.
    waitForWorkers();
    g_source_destroy(_source);
    g_source_unref(_source);
    // Drops the remaining jobs without running them. Destroying a job may post another, hence the
    // loop until the queue is empty.
    for (;;) {
        std::vector<Job> jobs;
        {
            std::lock_guard lock(_mutex);
            jobs = _queue.takeAll();
        }
        if (jobs.empty()) {
            break;
        }
    }
}

const Clock& GlibExecutor::clock() const {
    return systemClock();
}

Executor::Handle GlibExecutor::post(Job job) {
    return postDelayed(Duration::zero(), std::move(job));
}

Executor::Handle GlibExecutor::postDelayed(Duration delay, Job job) {
    Handle handle;
    {
        std::lock_guard lock(_mutex);
        // A negative delay counts as zero, so the job is due at once.
        handle =
            _queue.push(clock().monotonicNow() + (delay > Duration::zero() ? delay : Duration::zero()), std::move(job));
    }
    g_main_context_wakeup(g_main_context_default());
    return handle;
}

bool GlibExecutor::cancel(Handle handle) {
    std::optional<Job> job;
    {
        std::lock_guard lock(_mutex);
        job = _queue.take(handle);
    }
    // False means the queue no longer held the job, for instance because it has already run.
    return job.has_value();
}

std::optional<Executor::Duration> GlibExecutor::_nextDue() const {
    std::lock_guard lock(_mutex);
    return _queue.nextDue();
}

void GlibExecutor::_runDue() {
    runPending();
}

std::size_t GlibExecutor::runPending() {
    // Read once for the whole round, so a job that keeps posting follow-ups for later instants
    // cannot hold the loop here.
    const Duration now = clock().monotonicNow();
    std::size_t count = 0;
    for (;;) {
        std::optional<std::pair<Duration, Job>> next;
        {
            std::lock_guard lock(_mutex);
            next = _queue.popDue(now);
        }
        if (!next) {
            return count;
        }
        ++count;
        Job job = std::move(next->second);
        next.reset();
        try {
            job();
        } catch (...) {
            if (_errorHandler) {
                _errorHandler(std::current_exception());
            } else {
                LogSink::write("Unexpected error in a deferred task");
            }
        }
    }
}

void pumpPendingEvents() {
    // The limit of 100 rounds brings control back to the computation even if events keep coming,
    // and FALSE keeps an iteration from blocking.
    for (int i = 0; i < 100 && gtk_events_pending(); ++i) {
        gtk_main_iteration_do(FALSE);
    }
}

}  // namespace morvalen
