#pragma once

// Reading compiled models in the compiler's tests: sessions by key, clauses by their literals,
// variables by name, and a solution built from chosen candidates.

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "proto/cp_model.pb.h"
#include "solver_cpsat/cp_model_checker.h"
#include "solver_cpsat/model_compiler.h"
#include "support/solver_school.h"

namespace morvalen::testing {

// Every model a test compiles must be valid for a real solver and read back unchanged.
inline CompiledModel compileSchool(const School& school, bool bestEffort = false) {
    auto model = ModelCompiler(bestEffort).compile(school);
    EXPECT_EQ(CpModelChecker(model.proto()).invalidity(), "");
    const auto bytes = model.serialize();
    sat::CpModelProto parsed;
    EXPECT_TRUE(parsed.ParseFromArray(bytes.data(), static_cast<int>(bytes.size())));
    EXPECT_EQ(parsed.SerializeAsString(), model.proto().SerializeAsString());
    return model;
}

inline const CompiledSession& sessionOf(const CompiledModel& model, const std::string& key) {
    for (const auto& session : model.sessions()) {
        if (session.key == key) return session;
    }
    throw std::runtime_error("no compiled session " + key);
}

// The literal of the session's candidate at (day, start minute), or a failed test.
inline int litAt(const CompiledModel& model, const std::string& key, int day, int startMinute) {
    const auto& session = sessionOf(model, key);
    for (std::size_t i = 0; i < session.candidates.size(); ++i) {
        if (session.candidates[i].day == day && session.candidates[i].startMinute == startMinute)
            return session.lits[i];
    }
    ADD_FAILURE() << "session " << key << " has no candidate d" << day << "@" << startMinute;
    return 0;
}

inline std::vector<std::multiset<int>> clauses(const sat::CpModelProto& proto) {
    std::vector<std::multiset<int>> found;
    for (const auto& c : proto.constraints()) {
        if (c.has_bool_or()) found.emplace_back(c.bool_or().literals().begin(), c.bool_or().literals().end());
    }
    return found;
}

inline int clauseCount(const sat::CpModelProto& proto, const std::multiset<int>& literals) {
    const auto all = clauses(proto);
    return static_cast<int>(std::count(all.begin(), all.end(), literals));
}

inline int varIndex(const sat::CpModelProto& proto, const std::string& name) {
    for (int v = 0; v < proto.variables_size(); ++v) {
        if (proto.variables(v).name() == name) return v;
    }
    return -1;
}

inline std::vector<std::string> varNames(const sat::CpModelProto& proto) {
    std::vector<std::string> names;
    for (const auto& v : proto.variables()) names.push_back(v.name());
    return names;
}

// Candidate literals of each session set by the placement (key → (day, start minute)); every
// other candidate literal is 0. Auxiliary variables stay open.
inline std::map<int, std::int64_t> placementValues(const CompiledModel& model,
                                                   const std::map<std::string, std::pair<int, int>>& placed) {
    std::map<int, std::int64_t> values;
    for (const auto& session : model.sessions()) {
        const auto found = placed.find(session.key);
        for (std::size_t i = 0; i < session.candidates.size(); ++i) {
            const bool chosen = found != placed.end() && session.candidates[i].day == found->second.first &&
                                session.candidates[i].startMinute == found->second.second;
            values[session.lits[i]] = chosen ? 1 : 0;
        }
        if (session.notPlacedLit >= 0) values[session.notPlacedLit] = found == placed.end() ? 1 : 0;
    }
    return values;
}

// Whether the model allows the placement (aux variables chosen freely).
inline bool allows(const CompiledModel& model, const std::map<std::string, std::pair<int, int>>& placed) {
    return CpModelChecker(model.proto()).feasibleWith(placementValues(model, placed));
}

}  // namespace morvalen::testing
