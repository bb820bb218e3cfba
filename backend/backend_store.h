#pragma once

// The stand-in back end's storage: one SQLite file, readable and writable by its owner only. Every value
// reaches SQL as a bound parameter.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace morvalen::backend {

struct Account {
    std::string customerId;
    std::string email;
    std::optional<std::string> passwordHash;  // absent for accounts that sign in with Google only
    std::string name;
    std::string surname;
    std::optional<std::string> address;
    std::optional<std::string> phone;
    std::optional<std::string> schoolName;
    std::optional<std::string> taxId;
    std::optional<std::string> preferredLanguage;
    bool isGoogleUser = false;
    std::optional<std::string> totpSecret;         // raw key bytes once enrolment is confirmed
    std::optional<std::string> totpPendingSecret;  // raw key bytes of an enrolment under way
    std::optional<std::int64_t> totpLastStep;      // the last time step whose code was accepted
    std::string createdAt;                         // ISO 8601, UTC
};

struct SolverResultSummary {
    std::string id;
    std::string receivedAt;
    std::optional<std::string> schoolName;
    std::optional<std::string> schoolId;
};

class BackendStore {
public:
    // Opens or creates the database file, owner-only; throws std::runtime_error when it cannot.
    explicit BackendStore(const std::string& path);
    ~BackendStore();
    BackendStore(const BackendStore&) = delete;
    BackendStore& operator=(const BackendStore&) = delete;

    std::optional<std::string> setting(const std::string& key);
    void setSetting(const std::string& key, const std::string& value);

    std::optional<Account> accountByEmail(const std::string& email);
    std::optional<Account> accountById(const std::string& customerId);
    // False when the e-mail already has an account.
    bool insertAccount(const Account& account);
    // Writes the profile fields, the two-factor fields and the Google flag of `account`.
    void updateAccount(const Account& account);

    void revokeToken(const std::string& tokenId, std::int64_t expiresAt);
    bool isRevoked(const std::string& tokenId);

    // Failed sign-in attempts under one key (an account, a client address, an account's second
    // factor) after `since`: how many, and when the latest was.
    struct Failures {
        std::int64_t count = 0;
        std::int64_t latest = 0;
    };
    Failures failuresSince(const std::string& key, std::int64_t since);
    void addFailure(const std::string& key, std::int64_t at);
    void clearFailures(const std::string& key);

    void addEvents(const std::string& customerId, const std::string& receivedAt,
                   const std::vector<std::string>& events);
    void addException(const std::string& customerId, const std::string& receivedAt, const std::string& text);
    // One item of a crash-reporting envelope (its JSON text).
    void addCrashEvent(const std::string& project, const std::string& receivedAt, const std::string& item);
    std::int64_t eventCount();
    std::int64_t exceptionCount();

    void addSolverResult(const SolverResultSummary& summary, const std::string& customerId,
                         const std::string& resultJson);
    // Results whose reception day (UTC, "YYYY-MM-DD") lies in [fromDay, toDay], oldest first.
    std::vector<SolverResultSummary> solverResults(const std::string& fromDay, const std::string& toDay);
    std::optional<std::string> solverResultJson(const std::string& id);

    // Drops revocations and failure records that no longer matter.
    void purge(std::int64_t nowSeconds, std::int64_t failureWindowStart);

private:
    void exec(const char* sql);

    sqlite3* _db = nullptr;
};

}  // namespace morvalen::backend
