/*
 * Wraps one SQLite connection and turns calls about accounts, revoked tokens, failure counters,
 * usage and crash records and solver results into SQL. The constructor opens the file and creates
 * missing tables, so the methods can rely on the schema. Data methods prepare a short-lived
 * Statement, bind values, step it and copy rows out before it is finalised. SQLite errors surface
 * as std::runtime_error, except that insertAccount reports a broken constraint as false. addEvents
 * alone groups several writes into one transaction.
 */
#include "backend_store.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <stdexcept>
#include <utility>

namespace morvalen::backend {
namespace {

// One prepared statement; finalised on destruction.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) : _db(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &_stmt, nullptr) != SQLITE_OK) fail();
    }
    ~Statement() { sqlite3_finalize(_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Parameter indexes start at 1, while the column indexes of text() and integer() start at 0.
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the value need not live
    // until step().
    Statement& bind(int index, const std::string& value) {
        check(sqlite3_bind_text(_stmt, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT));
        return *this;
    }
    Statement& bindBlob(int index, const std::optional<std::string>& value) {
        if (!value) return bindNull(index);
        check(sqlite3_bind_blob(_stmt, index, value->data(), static_cast<int>(value->size()), SQLITE_TRANSIENT));
        return *this;
    }
    Statement& bind(int index, const std::optional<std::string>& value) {
        return value ? bind(index, *value) : bindNull(index);
    }
    Statement& bind(int index, std::int64_t value) {
        check(sqlite3_bind_int64(_stmt, index, value));
        return *this;
    }
    Statement& bind(int index, const std::optional<std::int64_t>& value) {
        return value ? bind(index, *value) : bindNull(index);
    }
    Statement& bindNull(int index) {
        check(sqlite3_bind_null(_stmt, index));
        return *this;
    }

    // True while a row is available; false when done.
    bool step() {
        // Anything but a row or the end throws, including a broken constraint and a lock still
        // held after the busy time-out.
        const int rc = sqlite3_step(_stmt);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        fail();
    }
    // Readies the statement for another execution without parsing the SQL again. sqlite3_reset
    // keeps the old bindings, so they are cleared separately; a parameter left unbound then counts
    // as NULL instead of repeating the previous row's value.
    void reset() {
        sqlite3_reset(_stmt);
        sqlite3_clear_bindings(_stmt);
    }
    // The result code of a statement that may break a constraint.
    int run() { return sqlite3_step(_stmt); }

    // Reading as a blob lets TEXT and BLOB columns share this path. The type is tested first so
    // that NULL stays distinct from an empty value, and the bytes are copied because SQLite's
    // pointer does not outlast the next step, reset or finalise.
    std::optional<std::string> text(int column) {
        if (sqlite3_column_type(_stmt, column) == SQLITE_NULL) return std::nullopt;
        const auto* data = sqlite3_column_blob(_stmt, column);
        const int size = sqlite3_column_bytes(_stmt, column);
        return std::string(static_cast<const char*>(data), static_cast<std::size_t>(size));
    }
    std::string textOr(int column) { return text(column).value_or(""); }
    std::optional<std::int64_t> integer(int column) {
        if (sqlite3_column_type(_stmt, column) == SQLITE_NULL) return std::nullopt;
        return sqlite3_column_int64(_stmt, column);
    }

private:
    void check(int rc) {
        if (rc != SQLITE_OK) fail();
    }
    [[noreturn]] void fail() { throw std::runtime_error(std::string("database: ") + sqlite3_errmsg(_db)); }

    sqlite3* _db;
    sqlite3_stmt* _stmt = nullptr;
};

// The order is a contract: readAccount picks columns by position 0 to 14, and insertAccount binds
// the same order to ?1 to ?15. is_google_user, for instance, is column 10 when read and ?11 when
// inserted.
constexpr const char* accountColumns =
    "customer_id, email, password_hash, name, surname, address, phone, school_name, tax_id, "
    "preferred_language, "
    "is_google_user, totp_secret, totp_pending_secret, totp_last_step, created_at";

Account readAccount(Statement& row) {
    Account account;
    account.customerId = row.textOr(0);
    account.email = row.textOr(1);
    account.passwordHash = row.text(2);
    account.name = row.textOr(3);
    account.surname = row.textOr(4);
    account.address = row.text(5);
    account.phone = row.text(6);
    account.schoolName = row.text(7);
    account.taxId = row.text(8);
    account.preferredLanguage = row.text(9);
    account.isGoogleUser = row.integer(10).value_or(0) != 0;
    account.totpSecret = row.text(11);
    account.totpPendingSecret = row.text(12);
    account.totpLastStep = row.integer(13);
    account.createdAt = row.textOr(14);
    return account;
}

}  // namespace

BackendStore::BackendStore(const std::string& path) {
    // The umask strips group and other permissions as SQLite creates the file, so a mode of 0644
    // becomes 0600 from the start; it is restored straight after the open. The chmod below covers
    // a file that already existed with a wider mode.
    const mode_t previous = umask(077);
    // With SQLITE_OPEN_NOMUTEX, SQLite does not serialise calls on this connection, so one
    // BackendStore must not be used by two threads at the same time.
    const int rc =
        sqlite3_open_v2(path.c_str(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    umask(previous);
    if (rc != SQLITE_OK) {
        // SQLite normally returns a handle even when the open fails, and the error text belongs to
        // it, so the text is copied before closing.
        const std::string message = _db ? sqlite3_errmsg(_db) : "out of memory";
        sqlite3_close(_db);
        throw std::runtime_error("cannot open the database: " + message);
    }
    if (path != ":memory:" && chmod(path.c_str(), S_IRUSR | S_IWUSR) != 0) {
        sqlite3_close(_db);
        throw std::runtime_error("cannot make the database owner-only");
    }
    sqlite3_busy_timeout(_db, 5000);
    exec("PRAGMA foreign_keys = ON");
    // Each request has a connection of its own: with a write-ahead log, readers never wait for a
    // writer. The log files take the database file's owner-only mode.
    if (path != ":memory:") exec("PRAGMA journal_mode = WAL");
    exec("CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY, value TEXT NOT NULL)");
    exec(
        "CREATE TABLE IF NOT EXISTS accounts ("
        " customer_id TEXT PRIMARY KEY, email TEXT NOT NULL UNIQUE COLLATE NOCASE, password_hash TEXT,"
        " name TEXT NOT NULL, surname TEXT NOT NULL, address TEXT, phone TEXT, school_name TEXT, tax_id TEXT,"
        " preferred_language TEXT, is_google_user INTEGER NOT NULL DEFAULT 0, totp_secret BLOB,"
        " totp_pending_secret BLOB, totp_last_step INTEGER, created_at TEXT NOT NULL)");
    exec("CREATE TABLE IF NOT EXISTS revoked_tokens (token_id TEXT PRIMARY KEY, expires_at INTEGER NOT NULL)");
    exec(
        "CREATE TABLE IF NOT EXISTS sign_in_failures (email TEXT NOT NULL COLLATE NOCASE, at INTEGER NOT "
        "NULL)");
    exec("CREATE INDEX IF NOT EXISTS sign_in_failures_email ON sign_in_failures (email, at)");
    exec(
        "CREATE TABLE IF NOT EXISTS usage_events (id INTEGER PRIMARY KEY, customer_id TEXT NOT NULL,"
        " received_at TEXT NOT NULL, event TEXT NOT NULL)");
    exec(
        "CREATE TABLE IF NOT EXISTS crash_reports (id INTEGER PRIMARY KEY, customer_id TEXT NOT NULL,"
        " received_at TEXT NOT NULL, report TEXT NOT NULL)");
    exec(
        "CREATE TABLE IF NOT EXISTS crash_events (id INTEGER PRIMARY KEY, project TEXT NOT NULL,"
        " received_at TEXT NOT NULL, item TEXT NOT NULL)");
    exec(
        "CREATE TABLE IF NOT EXISTS solver_results (id TEXT PRIMARY KEY, customer_id TEXT NOT NULL,"
        " received_at TEXT NOT NULL, school_name TEXT, school_id TEXT, result_json TEXT NOT NULL)");
}

BackendStore::~BackendStore() {
    // Closing succeeds only once the connection's statements are finalised; the methods keep
    // theirs as local variables, so none is left by now.
    sqlite3_close(_db);
}

void BackendStore::exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(_db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw std::runtime_error("database: " + message);
    }
}

std::optional<std::string> BackendStore::setting(const std::string& key) {
    Statement query(_db, "SELECT value FROM settings WHERE key = ?1");
    query.bind(1, key);
    if (!query.step()) return std::nullopt;
    return query.text(0);
}

void BackendStore::setSetting(const std::string& key, const std::string& value) {
    // The conflict clause relies on key being the primary key. A second call with the same key
    // replaces the value in one statement, with no gap between a lookup and a write.
    Statement query(_db, "INSERT INTO settings (key, value) VALUES (?1, ?2) ON CONFLICT(key) DO UPDATE SET value = ?2");
    query.bind(1, key).bind(2, value).step();
}

std::optional<Account> BackendStore::accountByEmail(const std::string& email) {
    Statement query(_db, (std::string("SELECT ") + accountColumns + " FROM accounts WHERE email = ?1").c_str());
    query.bind(1, email);
    if (!query.step()) return std::nullopt;
    return readAccount(query);
}

std::optional<Account> BackendStore::accountById(const std::string& customerId) {
    Statement query(_db, (std::string("SELECT ") + accountColumns + " FROM accounts WHERE customer_id = ?1").c_str());
    query.bind(1, customerId);
    if (!query.step()) return std::nullopt;
    return readAccount(query);
}

bool BackendStore::insertAccount(const Account& a) {
    Statement query(_db, (std::string("INSERT INTO accounts (") + accountColumns +
                          ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15)")
                             .c_str());
    query.bind(1, a.customerId).bind(2, a.email).bind(3, a.passwordHash).bind(4, a.name).bind(5, a.surname);
    query.bind(6, a.address).bind(7, a.phone).bind(8, a.schoolName).bind(9, a.taxId).bind(10, a.preferredLanguage);
    query.bind(11, std::int64_t{a.isGoogleUser ? 1 : 0}).bindBlob(12, a.totpSecret).bindBlob(13, a.totpPendingSecret);
    query.bind(14, a.totpLastStep).bind(15, a.createdAt);
    // run() replaces step() here so that a broken constraint is an ordinary answer.
    // SQLITE_CONSTRAINT covers a taken e-mail and equally a repeated customer_id.
    const int rc = query.run();
    if (rc == SQLITE_DONE) return true;
    if (rc == SQLITE_CONSTRAINT) return false;
    throw std::runtime_error(std::string("database: ") + sqlite3_errmsg(_db));
}

// An empty optional writes NULL over the stored value, so pass an Account that was read from the
// store and then changed. E-mail, password hash and creation time are not written. An unknown
// customerId matches no row and raises no error.
void BackendStore::updateAccount(const Account& a) {
    Statement query(_db,
                    "UPDATE accounts SET name = ?2, surname = ?3, address = ?4, phone = ?5, school_name = ?6,"
                    " tax_id = ?7, preferred_language = ?8, is_google_user = ?9, totp_secret = ?10,"
                    " totp_pending_secret = ?11, totp_last_step = ?12 WHERE customer_id = ?1");
    query.bind(1, a.customerId).bind(2, a.name).bind(3, a.surname).bind(4, a.address).bind(5, a.phone);
    query.bind(6, a.schoolName).bind(7, a.taxId).bind(8, a.preferredLanguage);
    query.bind(9, std::int64_t{a.isGoogleUser ? 1 : 0}).bindBlob(10, a.totpSecret).bindBlob(11, a.totpPendingSecret);
    query.bind(12, a.totpLastStep).step();
}

void BackendStore::revokeToken(const std::string& tokenId, std::int64_t expiresAt) {
    // Revoking a token again changes nothing: the second insert is ignored and the first expiry
    // stays.
    Statement query(_db, "INSERT OR IGNORE INTO revoked_tokens (token_id, expires_at) VALUES (?1, ?2)");
    query.bind(1, tokenId).bind(2, expiresAt).step();
}

bool BackendStore::isRevoked(const std::string& tokenId) {
    Statement query(_db, "SELECT 1 FROM revoked_tokens WHERE token_id = ?1");
    query.bind(1, tokenId);
    return query.step();
}

// The table's column keeps its first name: it holds the key of any kind of counter now.
BackendStore::Failures BackendStore::failuresSince(const std::string& key, std::int64_t since) {
    // An aggregate query yields one row even without matches: COUNT gives 0 and MAX gives NULL,
    // which value_or turns into 0. The bound is exclusive: with since = 1000, a failure at 1000 is
    // not counted and one at 1001 is.
    Statement query(_db, "SELECT COUNT(*), MAX(at) FROM sign_in_failures WHERE email = ?1 AND at > ?2");
    query.bind(1, key).bind(2, since);
    if (!query.step()) return {};
    return {query.integer(0).value_or(0), query.integer(1).value_or(0)};
}

void BackendStore::addFailure(const std::string& key, std::int64_t at) {
    Statement query(_db, "INSERT INTO sign_in_failures (email, at) VALUES (?1, ?2)");
    query.bind(1, key).bind(2, at).step();
}

void BackendStore::clearFailures(const std::string& key) {
    Statement query(_db, "DELETE FROM sign_in_failures WHERE email = ?1");
    query.bind(1, key).step();
}

void BackendStore::addEvents(const std::string& customerId, const std::string& receivedAt,
                             const std::vector<std::string>& events) {
    // IMMEDIATE takes the write lock up front, so waiting for another writer happens here, before
    // the first insert. It stands outside the try because a failed BEGIN leaves nothing to roll
    // back. An empty batch commits no rows.
    exec("BEGIN IMMEDIATE");
    try {
        Statement query(_db, "INSERT INTO usage_events (customer_id, received_at, event) VALUES (?1, ?2, ?3)");
        for (const auto& event : events) {
            // SQLite refuses to bind to a statement that has been stepped and not reset; on the
            // first pass the reset changes nothing.
            query.reset();
            query.bind(1, customerId).bind(2, receivedAt).bind(3, event).step();
        }
        exec("COMMIT");
    } catch (...) {
        exec("ROLLBACK");
        throw;
    }
}

void BackendStore::addCrashEvent(const std::string& project, const std::string& receivedAt, const std::string& item) {
    Statement query(_db, "INSERT INTO crash_events (project, received_at, item) VALUES (?1, ?2, ?3)");
    query.bind(1, project).bind(2, receivedAt).bind(3, item).step();
}

void BackendStore::addException(const std::string& customerId, const std::string& receivedAt, const std::string& text) {
    Statement query(_db, "INSERT INTO crash_reports (customer_id, received_at, report) VALUES (?1, ?2, ?3)");
    query.bind(1, customerId).bind(2, receivedAt).bind(3, text).step();
}

std::int64_t BackendStore::eventCount() {
    Statement query(_db, "SELECT COUNT(*) FROM usage_events");
    return query.step() ? query.integer(0).value_or(0) : 0;
}

// Counts the rows written by addException; items from addCrashEvent live in crash_events and are
// not included.
std::int64_t BackendStore::exceptionCount() {
    Statement query(_db, "SELECT COUNT(*) FROM crash_reports");
    return query.step() ? query.integer(0).value_or(0) : 0;
}

// The id is the primary key and there is no conflict clause, so storing a second result under a
// used id throws.
void BackendStore::addSolverResult(const SolverResultSummary& s, const std::string& customerId,
                                   const std::string& resultJson) {
    Statement query(_db,
                    "INSERT INTO solver_results (id, customer_id, received_at, school_name, school_id, result_json)"
                    " VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    query.bind(1, s.id).bind(2, customerId).bind(3, s.receivedAt).bind(4, s.schoolName).bind(5, s.schoolId);
    query.bind(6, resultJson).step();
}

// Days written as YYYY-MM-DD sort as text in calendar order, so BETWEEN works on the first ten
// characters of the timestamp and includes both ends. A fromDay after toDay gives an empty list.
// The id breaks ties between equal timestamps, which keeps the order stable.
std::vector<SolverResultSummary> BackendStore::solverResults(const std::string& fromDay, const std::string& toDay) {
    Statement query(_db,
                    "SELECT id, received_at, school_name, school_id FROM solver_results"
                    " WHERE substr(received_at, 1, 10) BETWEEN ?1 AND ?2 ORDER BY received_at, id");
    query.bind(1, fromDay).bind(2, toDay);
    std::vector<SolverResultSummary> out;
    while (query.step()) out.push_back({query.textOr(0), query.textOr(1), query.text(2), query.text(3)});
    return out;
}

std::optional<std::string> BackendStore::solverResultJson(const std::string& id) {
    Statement query(_db, "SELECT result_json FROM solver_results WHERE id = ?1");
    query.bind(1, id);
    if (!query.step()) return std::nullopt;
    return query.text(0);
}

// The failure bound mirrors failuresSince: with a start of 1000, the row at 1000 is no longer
// counted and goes, while 1001 stays. A revocation whose expiry equals nowSeconds is kept and goes
// one second later, so isRevoked does not forget a token before it has expired.
void BackendStore::purge(std::int64_t nowSeconds, std::int64_t failureWindowStart) {
    Statement tokens(_db, "DELETE FROM revoked_tokens WHERE expires_at < ?1");
    tokens.bind(1, nowSeconds).step();
    Statement failures(_db, "DELETE FROM sign_in_failures WHERE at <= ?1");
    failures.bind(1, failureWindowStart).step();
}

}  // namespace morvalen::backend
