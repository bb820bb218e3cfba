// Test support: the library loaded by path, an independent checker of solutions, brute force over
// tiny models and builders of models.
#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "proto/cp_model.pb.h"

namespace mvtest {

namespace sat = operations_research::sat;

class Library {
public:
    Library();
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    sat::CpSolverResponse solve(const sat::CpModelProto& model, double seconds, int64_t id = 1) const;
    sat::CpSolverResponse solveBytes(const std::string& bytes, double seconds, int64_t id = 1) const;
    void cancel(int64_t id) const;
    std::string version() const;
    void* handle() const { return _handle; }

private:
    void* _handle = nullptr;
    const char* (*_version)() = nullptr;
    uint8_t* (*_solve)(const uint8_t*, intptr_t, double, int32_t, int64_t, intptr_t*) = nullptr;
    void (*_cancel)(int64_t) = nullptr;
    void (*_free)(uint8_t*) = nullptr;
};

// Why the solution breaks the model, or nothing when it satisfies every constraint and domain.
std::optional<std::string> violation(const sat::CpModelProto& model,
                                     const google::protobuf::RepeatedField<int64_t>& solution);

struct BruteForce {
    bool feasible = false;
    int64_t bestObjective = 0;  // sum of the objective terms, without offset or scaling
};
BruteForce bruteForce(const sat::CpModelProto& model);

int64_t objectiveSum(const sat::CpModelProto& model, const google::protobuf::RepeatedField<int64_t>& solution);

// A small random model over a handful of Boolean and small integer variables.
sat::CpModelProto randomTinyModel(std::mt19937& rng);

int addBool(sat::CpModelProto& model);
void addDomainVar(sat::CpModelProto& model, std::initializer_list<int64_t> domain);
void addExactlyOne(sat::CpModelProto& model, const std::vector<int>& lits);
void addAtMostOne(sat::CpModelProto& model, const std::vector<int>& lits);
void addLinear(sat::CpModelProto& model, const std::vector<int>& vars, const std::vector<int64_t>& coeffs,
               std::initializer_list<int64_t> domain, const std::vector<int>& enforcement = {});

// Pigeons into one hole fewer; with `allowUnplaced` every pigeon may stay out at a cost of 1, so a
// solution is found at once while proving the optimum needs the full pigeonhole refutation.
sat::CpModelProto pigeonholes(int pigeons, bool allowUnplaced);

}  // namespace mvtest
