// Loading the library and its answers to input it cannot solve.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <functional>

#include <google/protobuf/unknown_field_set.h>

#include "support.h"

namespace mvtest {
namespace {

// Library's constructor has already looked up the four functions and throws if one is absent, so
// reaching the first check proves they all exist.
TEST(MvsolverLibrary, LoadsThroughItsFourSymbolsAndNamesItsSolver) {
    Library lib;
    // Searching backwards from position 0 can match only at the very start, so this demands the
    // prefix and not just the word somewhere.
    EXPECT_EQ(lib.version().rfind("mvsolver ", 0), 0u) << lib.version();
    EXPECT_NE(lib.version().find("CaDiCaL"), std::string::npos);
    // Nothing but the four functions is visible from outside.
    EXPECT_EQ(dlsym(lib.handle(), "_ZN8mvsolver9readModelB5cxx11EPKhmRNS_5ModelERKSt8functionIFbvEE"), nullptr);
    // A lookup through a handle also covers the libraries it depends on. The string must follow
    // the mangled signature exactly, because a misspelt name is not found either.
    EXPECT_EQ(dlsym(lib.handle(), "_ZN7CaDiCaL6Solver7versionEv"), nullptr);
}

// Whatever is put into this set is serialized with the message, so a test can send field numbers
// without going through a generated setter.
google::protobuf::UnknownFieldSet& unknownFields(google::protobuf::Message& message) {
    return *message.GetReflection()->MutableUnknownFields(&message);
}

// One way to break a model. The function receives a model that already holds the Booleans 0 to 2
// and adds the defect; the name identifies the row when a check fails.
struct InvalidCase {
    const char* name;
    std::function<void(sat::CpModelProto&)> spoil;
};

// With variables 0 to 2 present, 3 is the first missing index. A negated reference to v is written
// -v - 1, so -4 means variable 3, one past the end, while -3 would still be valid.
TEST(MvsolverLibrary, AnswersModelInvalidForUnsupportedOrInconsistentModels) {
    const std::vector<InvalidCase> cases = {
        {"bool_or on a missing variable", [](auto& m) { m.add_constraints()->mutable_bool_or()->add_literals(7); }},
        {"negated literal past the end", [](auto& m) { m.add_constraints()->mutable_bool_or()->add_literals(-4); }},
        {"enforcement on a missing variable",
         [](auto& m) {
             auto* c = m.add_constraints();
             c->add_enforcement_literal(9);
             c->mutable_bool_and()->add_literals(0);
         }},
        {"linear on a missing variable",
         [](auto& m) {
             addLinear(m, {5}, {1}, {0, 1});
         }},
        {"linear with fewer coefficients",
         [](auto& m) {
             addLinear(m, {0, 1}, {1}, {0, 1});
         }},
        {"linear with an odd domain", [](auto& m) { addLinear(m, {0}, {1}, {0}); }},
        {"objective on a missing variable",
         [](auto& m) {
             m.mutable_objective()->add_vars(3);
             m.mutable_objective()->add_coeffs(1);
         }},
        {"empty variable domain", [](auto& m) { m.add_variables(); }},
        {"reversed variable domain",
         [](auto& m) {
             addDomainVar(m, {3, 1});
         }},
        {"overlapping variable domain",
         [](auto& m) {
             addDomainVar(m, {0, 4, 2, 6});
         }},
        {"literal on an integer variable",
         [](auto& m) {
             // The new variable takes the last index, so the reference itself exists; only its
             // domain of 0 to 3 makes it unusable as a literal.
             addDomainVar(m, {0, 3});
             m.add_constraints()->mutable_exactly_one()->add_literals(m.variables_size() - 1);
         }},
        {"unknown constraint kind", [](auto& m) { unknownFields(*m.add_constraints()).AddLengthDelimited(19, ""); }},
        {"assumptions", [](auto& m) { unknownFields(m).AddVarint(7, 0); }},
        {"hint of unequal lengths", [](auto& m) { m.mutable_solution_hint()->add_vars(0); }},
        {"hint on a missing variable",
         [](auto& m) {
             // Both hint lists get one entry, which leaves the index as the only defect, unlike
             // the row before.
             m.mutable_solution_hint()->add_vars(12);
             m.mutable_solution_hint()->add_values(1);
         }},
        {"coefficients that overflow",
         [](auto& m) {
             // Each number fits in 64 bits, but 4 * 4*10^18 = 1.6*10^19 exceeds the largest
             // int64_t, about 9.2*10^18.
             addDomainVar(m, {0, 4000000000000000000});
             addLinear(m, {m.variables_size() - 1, 0}, {4, 1}, {0, 10});
         }},
    };
    Library lib;
    for (const auto& c : cases) {
        sat::CpModelProto model;
        addBool(model);
        addBool(model);
        addBool(model);
        c.spoil(model);
        sat::CpSolverResponse r = lib.solve(model, 5);
        EXPECT_EQ(r.status(), sat::MODEL_INVALID) << c.name;
        EXPECT_EQ(r.solution_size(), 0) << c.name;
        EXPECT_NE(r.solve_log().find("Invalid model"), std::string::npos) << c.name;
    }
    // Each byte has its continuation bit set, so the first field tag never ends and the bytes
    // cannot be decoded as a message.
    EXPECT_EQ(lib.solveBytes(std::string("\xff\xff\xff", 3), 5).status(), sat::MODEL_INVALID);
}

// Without a place for the length no answer can be returned, so that call gives null. A null model
// with a negative or positive length still gives a decodable response, which the caller must
// release.
TEST(MvsolverLibrary, RejectsBadArgumentsWithoutCrashing) {
    Library lib;
    // The functions are called directly because Library passes valid pointers. The cast checks
    // nothing, so this type has to match the exported function by hand.
    auto solve = reinterpret_cast<uint8_t* (*)(const uint8_t*, intptr_t, double, int32_t, int64_t, intptr_t*)>(
        dlsym(lib.handle(), "mvsolver_solve"));
    auto release = reinterpret_cast<void (*)(uint8_t*)>(dlsym(lib.handle(), "mvsolver_free"));
    EXPECT_EQ(solve(nullptr, 0, 1.0, 0, 1, nullptr), nullptr);
    for (intptr_t length : {intptr_t{-1}, intptr_t{16}}) {
        intptr_t out = -1;
        uint8_t* bytes = solve(nullptr, length, 1.0, 0, 1, &out);
        ASSERT_NE(bytes, nullptr);
        sat::CpSolverResponse r;
        EXPECT_TRUE(r.ParseFromArray(bytes, static_cast<int>(out)));
        EXPECT_EQ(r.status(), sat::MODEL_INVALID);
        release(bytes);
    }
    release(nullptr);
}

}  // namespace
}  // namespace mvtest
