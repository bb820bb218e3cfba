/*
 * Builds a random CP-SAT model from the numbers in a TimetableShape. The sessions are drawn first;
 * then come their slot literals, the clauses between pairs, the teachers' daily limits, the
 * objective and the hints. One generator feeds all the draws in sequence, so adding, dropping or
 * moving a draw changes what is drawn after it for the same seed. A negated literal is written -v
 * - 1, as CP-SAT expects.
 */
#include "timetable_model.h"

#include <algorithm>
#include <map>
#include <random>
#include <vector>

namespace mvtest {

namespace sat = operations_research::sat;

sat::CpModelProto timetableModel(const TimetableShape& shape) {
    std::mt19937 rng(shape.seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const int slots = shape.days * shape.slotsPerDay;

    struct Session {
        // A room of -1 means that none is booked. Entries of slot and lit pair up by index: lit[i]
        // is true when the session takes slot[i].
        int group, teacher, room, lecture;
        std::vector<int> slot, lit;
    };
    std::vector<Session> sessions;
    // Lectures of 1 to 4 sessions, each lecture one group and one teacher.
    for (int lecture = 0; static_cast<int>(sessions.size()) < shape.sessions; ++lecture) {
        int group = pick(0, shape.groups - 1);
        int teacher = pick(0, shape.teachers - 1);
        int room = pick(0, 4) == 0 ? pick(0, shape.rooms - 1) : -1;
        // The second condition cuts the last lecture short: with 799 of 800 sessions drawn, a
        // lecture of 4 adds one.
        for (int n = pick(1, 4); n > 0 && static_cast<int>(sessions.size()) < shape.sessions; --n) {
            sessions.push_back({group, teacher, room, lecture, {}, {}});
        }
    }

    sat::CpModelProto model;
    model.set_name("morvalen-timetable");
    auto newBool = [&]() {
        auto* v = model.add_variables();
        v->add_domain(0);
        v->add_domain(1);
        return model.variables_size() - 1;
    };
    auto clause = [&](std::initializer_list<int> lits) {
        auto* c = model.add_constraints()->mutable_bool_or();
        for (int l : lits) c->add_literals(l);
    };
    std::vector<std::pair<int, int64_t>> objective;

    for (auto& s : sessions) {
        std::vector<int> all(slots);
        for (int i = 0; i < slots; ++i) all[i] = i;
        std::shuffle(all.begin(), all.end(), rng);
        // The front of a shuffled list is a draw without repeats, by default 30 of 40 slots.
        s.slot.assign(all.begin(), all.begin() + std::min(shape.candidates, slots));
        std::sort(s.slot.begin(), s.slot.end());
        auto* one = model.add_constraints()->mutable_exactly_one();
        for (size_t j = 0; j < s.slot.size(); ++j) {
            s.lit.push_back(newBool());
            one->add_literals(s.lit.back());
            if (pick(0, 6) == 0) objective.emplace_back(s.lit.back(), pick(1, 2));
            // Drawn apart from the line above, so a literal can enter the objective twice; its
            // weights then add up, to 5 at most.
            if (pick(0, 9) == 0) objective.emplace_back(s.lit.back(), 3);
        }
        if (shape.bestEffort) {
            // np stays out of s.lit, so the clauses, limits and hints below never use it.
            int np = newBool();
            one->add_literals(np);
            objective.emplace_back(np, 1000000);
        }
    }

    for (size_t a = 0; a < sessions.size(); ++a) {
        for (size_t b = a + 1; b < sessions.size(); ++b) {
            const Session& x = sessions[a];
            const Session& y = sessions[b];
            bool shared = x.group == y.group || x.teacher == y.teacher || (x.room >= 0 && x.room == y.room);
            bool sameLecture = x.lecture == y.lecture;
            if (!shared && !sameLecture) continue;
            for (size_t i = 0; i < x.slot.size(); ++i) {
                for (size_t j = 0; j < y.slot.size(); ++j) {
                    bool sameDay = x.slot[i] / shape.slotsPerDay == y.slot[j] / shape.slotsPerDay;
                    // Sessions of one lecture share a group, so both tests can apply to them. With
                    // 8 slots a day, slots 17 and 20 both fall on day 2: two sessions of one
                    // lecture may not take them together, while those of different lectures clash
                    // only on equal slots.
                    if ((shared && x.slot[i] == y.slot[j]) || (sameLecture && sameDay))
                        clause({-x.lit[i] - 1, -y.lit[j] - 1});
                }
            }
        }
    }

    // Teachers: at most maxDaily a day; some teach at least two on a day they teach.
    for (int t = 0; t < shape.teachers; ++t) {
        std::map<int, std::vector<int>> byDay;
        for (const auto& s : sessions) {
            if (s.teacher != t) continue;
            for (size_t i = 0; i < s.slot.size(); ++i) byDay[s.slot[i] / shape.slotsPerDay].push_back(s.lit[i]);
        }
        for (const auto& [day, lits] : byDay) {
            auto* lin = model.add_constraints()->mutable_linear();
            for (int l : lits) {
                lin->add_vars(l);
                lin->add_coeffs(1);
            }
            lin->add_domain(0);
            lin->add_domain(shape.maxDaily);
            // Zero is tested first because the modulo would divide by it. With 4, teachers 0, 4, 8
            // and so on get the rule.
            if (shape.minDailyEvery <= 0 || t % shape.minDailyEvery != 0) continue;
            int used = newBool();
            // These clauses and the next one make used true exactly when the teacher has a session
            // that day, so a free day stays allowed.
            for (int l : lits) clause({-l - 1, used});
            auto* any = model.add_constraints()->mutable_bool_or();
            any->add_literals(-used - 1);
            for (int l : lits) any->add_literals(l);
            auto* con = model.add_constraints();
            con->add_enforcement_literal(used);
            auto* atLeast = con->mutable_linear();
            for (int l : lits) {
                atLeast->add_vars(l);
                atLeast->add_coeffs(1);
            }
            atLeast->add_domain(2);
            atLeast->add_domain(static_cast<int64_t>(lits.size()));
        }
    }

    for (const auto& [lit, weight] : objective) {
        model.mutable_objective()->add_vars(lit);
        model.mutable_objective()->add_coeffs(weight);
    }
    std::uniform_real_distribution<double> share(0, 1);
    for (const auto& s : sessions) {
        if (share(rng) >= shape.hinted) continue;
        // The candidate is drawn without regard to the clauses, so hints of different sessions may
        // contradict each other.
        model.mutable_solution_hint()->add_vars(s.lit[pick(0, static_cast<int>(s.lit.size()) - 1)]);
        model.mutable_solution_hint()->add_values(1);
    }
    return model;
}

}  // namespace mvtest
