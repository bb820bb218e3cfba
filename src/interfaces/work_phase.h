#pragma once

namespace morvalen {

// Names the stretch of long work the current thread is in ("graph", "search", "top-up", …), so a
// yield hook can tell where a pause happened. Scopes nest; the innermost names the stretch.
class WorkPhase {
public:
    explicit WorkPhase(const char* name) noexcept : _outer(_current) { _current = name; }
    ~WorkPhase() { _current = _outer; }
    WorkPhase(const WorkPhase&) = delete;
    WorkPhase& operator=(const WorkPhase&) = delete;

    // The innermost open phase of this thread, or "" outside every phase.
    static const char* current() noexcept { return _current ? _current : ""; }

private:
    const char* _outer;
    static inline thread_local const char* _current = nullptr;
};

}  // namespace morvalen
