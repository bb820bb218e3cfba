// The teachers' object list of a school of 2,000 teachers with lectures: one keystroke in the
// search field (filter, sort, the cells of one screenful of rows), one tap on the "In School" heading, and
// the refresh after a change of the school. Each happens while the user waits for the next
// frame, so each must stay inside one (16 ms). Prints the median of repeated runs in
// milliseconds; the list's rules alone, without a display.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/bench_figures.h"
#include "bench/support/bench_schools.h"
#include "environment/data_environment.h"
#include "interfaces/manual_executor.h"
#include "messaging/message_bus.h"
#include "objects/professor.h"
#include "objects/school.h"
#include "ui/config/entity_configs/professor_config.h"
#include "ui/widgets/object_generator_list_model.h"
#include "utils/log_sink.h"

using namespace morvalen;

int main() {
    LogSink::setWriter([](std::string_view) {});
    ManualExecutor executor;
    auto school = bench::makeBenchSchool(bench::shapeOf(bench::BenchSize::huge));
    const std::size_t generated = school->professors().size();
    std::size_t teaching = 0;
    for (const auto& professor : school->professors()) teaching += professor->groupLectures().empty() ? 0 : 1;
    for (std::size_t i = generated; i < 2000; ++i) {
        auto extra = std::make_shared<Professor>("Extra teacher " + std::to_string(i));
        extra->id = static_cast<std::int64_t>(100000 + i);
        school->addProfessor(extra);
    }
    auto environment = std::make_shared<DataEnvironment>(executor, "bench.mvx", school);
    auto list = std::make_shared<ObjectListModel<Professor>>(professorConfig(), environment, MessageBus::local(),
                                                             [] { return static_cast<MessagesHook*>(nullptr); });
    std::size_t inSchool = 0;
    for (std::size_t i = 0; i < list->columns().size(); ++i) {
        if (list->columns()[i].key == "inSchool") inSchool = i;
    }
    const char* queries[] = {"e", "ex", "ext", "extr", "extra", "extr", "ext", "ex", "e", ""};
    int next = 0;
    // A refill draws one screenful: the cells of its first 20 rows.
    const auto screenful = [&] {
        for (std::size_t row = 0; row < std::min<std::size_t>(20, list->rows().size()); ++row) list->cellsOf(row);
    };
    const double keystroke = bench::medianMilliseconds(41, [&] {
        list->setQuery(queries[next++ % 10]);
        screenful();
    });
    list->clearSearch();
    const double tap = bench::medianMilliseconds(21, [&] {
        list->sortBy(inSchool);
        screenful();
    });
    list->sortBy(0);
    const double refresh = bench::medianMilliseconds(21, [&] {
        school->notifyListeners();
        executor.runUntilIdle();
        screenful();
    });
    std::printf(
        "teachers list, %zu teachers (%zu with lectures): search keystroke %.2f ms, tap on \"In School\" %.2f ms, "
        "refresh after a school change %.2f ms (budget 16 ms each)\n",
        list->rows().size(), teaching, keystroke, tap, refresh);
    list->close();
    environment->dispose();
    return 0;
}
