// The allocator's settings, read by jemalloc when it starts (before main): the program, its tests
// and its benchmarks link this file, so all three allocate alike.
//
// A check walks every object of the school, and a large school's objects span tens of megabytes:
// on small pages the walk spends more time finding pages than reading them. Arenas on huge pages
// (where the system grants them) keep the whole school within a few dozen of them.
extern "C" {
// The name jemalloc looks for; the value is its options text (MALLOC_CONF, when set, comes after).
// NOLINTNEXTLINE(readability-identifier-naming)
extern const char* const malloc_conf;
const char* const malloc_conf = "thp:always,metadata_thp:auto";
}
