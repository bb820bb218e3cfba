/*
 * Records errors and fatal signals as events and delivers them to a Sentry server. start prepares
 * the store folder and the signal handlers. An error given to capture goes through buildEvent, the
 * beforeSend filter and envelopeOf; a fatal one is written to disk, another is posted at once and
 * written to disk if posting fails. A fatal signal instead leaves a small text record, made from
 * buffers filled in advance, and eventOfRecord turns it into an event on a later run. sendStored
 * posts what is on disk, oldest first, and relies on start having set the address.
 */
#include "services/error/sentry_client.h"

#include <dirent.h>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <random>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "exceptions/errors.h"
#include "interfaces/clock.h"
#include "utils/iso_time.h"
#include "utils/log_sink.h"

namespace morvalen {

namespace {

using Json = nlohmann::ordered_json;

// Lives in a function, so it exists at first use even when that happens while other static objects
// are still being set up.
std::mutex& currentMutex() {
    static std::mutex mutex;
    return mutex;
}
SentryClient*& currentClient() {
    static SentryClient* client = nullptr;
    return client;
}

std::string hexAddress(std::uintptr_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
    return text;
}

// Gives 32 hexadecimal digits from two 64-bit draws; the lock is needed because the engine is
// shared and changes with each draw.
std::string newEventId() {
    static std::mutex mutex;
    static std::mt19937_64 engine{std::random_device{}()};
    std::lock_guard lock(mutex);
    char text[40];
    std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(engine()),
                  static_cast<unsigned long long>(engine()));
    return text;
}

std::string hostName() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) {
        return "";
    }
    return name;
}

std::string kernelRelease() {
    std::FILE* file = std::fopen("/proc/sys/kernel/osrelease", "r");
    if (file == nullptr) return "";
    char line[128] = {};
    const bool read = std::fgets(line, sizeof line, file) != nullptr;
    std::fclose(file);
    std::string text = read ? line : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

// Also the start of the stored file names: the count has 16 digits until the year 2286, so sorting
// names as text sorts them by time.
long long nowMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

const char* signalName(int signal) {
    switch (signal) {
        case SIGSEGV:
            return "SIGSEGV";
        case SIGBUS:
            return "SIGBUS";
        case SIGILL:
            return "SIGILL";
        case SIGFPE:
            return "SIGFPE";
        case SIGABRT:
            return "SIGABRT";
        default:
            return "SIGNAL";
    }
}

// ---- The fatal-signal record. Everything the handler touches is prepared beforehand. ----

constexpr int fatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
// The handler cannot allocate memory, so it works from fixed buffers filled during installation.
// An empty path means that nothing has been prepared.
char recordPath[4096] = {};
char recordPreamble[32768] = {};
std::size_t recordPreambleLength = 0;
// Entry i belongs to fatalSignals[i], so both arrays must keep the same length and order.
struct sigaction previousActions[5];
bool handlersInstalled = false;
// After a stack overflow the normal stack has no room left; the handler gets this one instead.
std::array<char, 64 * 1024> alternateStack{};

// Goes on after partial writes and after an interruption; any other failure ends it quietly, since
// the signal handler has nowhere to report it.
void writeAll(int fd, const char* data, std::size_t length) {
    while (length > 0) {
        const ssize_t n = ::write(fd, data, length);
        if (n <= 0) {
            if (n < 0 && errno == EINTR) continue;
            return;
        }
        data += n;
        length -= static_cast<std::size_t>(n);
    }
}

// Decimal or hexadecimal digits of value into text, without the library.
std::size_t formatNumber(char* text, unsigned long long value, unsigned base) {
    char digits[32];
    std::size_t count = 0;
    // Digits come out last first and are turned round below: 26 in base 16 gives a, then 1, and
    // ends as "1a". Testing at the end lets 0 produce one digit.
    do {
        const unsigned digit = static_cast<unsigned>(value % base);
        digits[count++] = static_cast<char>(digit < 10 ? '0' + digit : 'a' + digit - 10);
        value /= base;
    } while (value != 0);
    for (std::size_t i = 0; i < count; ++i) text[i] = digits[count - 1 - i];
    return count;
}

void writeLine(int fd, const char* label, unsigned long long value, unsigned base) {
    // The longest line used here is "signal " with at most 20 decimal digits and a line break, 28
    // characters; a longer label must still fit in 64.
    char line[64];
    std::size_t length = 0;
    while (*label != '\0') line[length++] = *label++;
    if (base == 16) {
        line[length++] = '0';
        line[length++] = 'x';
    }
    length += formatNumber(line + length, value, base);
    line[length++] = '\n';
    writeAll(fd, line, length);
}

// Writes the record, then puts the earlier handler back and raises the signal again, so the
// process ends or reacts as it would have without this handler.
void onFatalSignal(int signal, siginfo_t*, void*) {
    SentryClient::writeFatalRecord(signal);
    // Hand the signal on to whoever had it before (by default: end the process with it).
    for (std::size_t i = 0; i < std::size(fatalSignals); ++i) {
        if (fatalSignals[i] == signal) {
            ::sigaction(signal, &previousActions[i], nullptr);
        }
    }
    // The signal is blocked while its handler runs; without unblocking it, the raise would stay
    // pending until the handler returned.
    sigset_t set;
    ::sigemptyset(&set);
    ::sigaddset(&set, signal);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(signal);
}

// Called for each loaded module; returning 0 asks for the next. The load address comes before the
// name, so the first space after it is a certain border even when the name holds spaces itself.
int addModule(dl_phdr_info* info, std::size_t, void* data) {
    auto* text = static_cast<std::string*>(data);
    std::string name = info->dlpi_name != nullptr ? info->dlpi_name : "";
    // The main program is listed without a name, so its path is read from /proc.
    if (name.empty()) {
        char self[4096] = {};
        const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
        name = n > 0 ? std::string(self, static_cast<std::size_t>(n)) : std::string("?");
    }
    *text += "module " + hexAddress(static_cast<std::uintptr_t>(info->dlpi_addr)) + " " + name + "\n";
    return 0;
}

bool hasSuffix(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::vector<std::filesystem::path> storedFiles(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (it->is_regular_file(error) && (hasSuffix(name, ".envelope") || hasSuffix(name, ".record"))) {
            files.push_back(it->path());
        }
    }
    // Names begin with the moment they were written: oldest first.
    std::sort(files.begin(), files.end());
    return files;
}

std::string readSmallFile(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return "";
    std::string bytes;
    char buffer[8192];
    // Stops at 2 MiB, so a huge file is cut rather than loaded whole.
    while (bytes.size() < 2 * 1024 * 1024) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return bytes;
}

}  // namespace

// Cuts the text at the scheme mark, the first @ and the first slash after it, then checks the
// pieces. A key with a colon and a secret fails the hexadecimal check, and a project below another
// path fails the digit check. A port stays part of the host.
SentryDsn SentryDsn::parse(const std::string& text) {
    SentryDsn dsn;
    const auto schemeEnd = text.find("://");
    if (schemeEnd == std::string::npos) throw ArgumentError("Invalid DSN: no scheme");
    dsn.scheme = text.substr(0, schemeEnd);
    if (dsn.scheme != "https" && dsn.scheme != "http") throw ArgumentError("Invalid DSN: not an http(s) address");
    const auto at = text.find('@', schemeEnd + 3);
    if (at == std::string::npos) throw ArgumentError("Invalid DSN: no public key");
    dsn.publicKey = text.substr(schemeEnd + 3, at - schemeEnd - 3);
    const auto slash = text.find('/', at + 1);
    if (slash == std::string::npos) throw ArgumentError("Invalid DSN: no project");
    dsn.host = text.substr(at + 1, slash - at - 1);
    dsn.projectId = text.substr(slash + 1);
    const auto isHex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    const auto isDigit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
    if (dsn.publicKey.empty() || !std::all_of(dsn.publicKey.begin(), dsn.publicKey.end(), isHex)) {
        throw ArgumentError("Invalid DSN: the public key is not hexadecimal");
    }
    if (dsn.host.empty() || dsn.host.find_first_of(" /?#@") != std::string::npos) {
        throw ArgumentError("Invalid DSN: no host");
    }
    if (dsn.projectId.empty() || !std::all_of(dsn.projectId.begin(), dsn.projectId.end(), isDigit)) {
        throw ArgumentError("Invalid DSN: the project is not a number");
    }
    return dsn;
}

std::string SentryDsn::text() const {
    return scheme + "://" + publicKey + "@" + host + "/" + projectId;
}

std::string SentryDsn::envelopeUrl() const {
    return scheme + "://" + host + "/api/" + projectId + "/envelope/";
}

std::string SentryDsn::authHeader() const {
    return "Sentry sentry_version=7, sentry_client=morvalen-crash/1.0, sentry_key=" + publicKey;
}

SentryClient::SentryClient(Executor& executor, HttpClient& http, SentryOptions options)
    : _executor(executor), _http(http), _options(std::move(options)) {}

// Tasks still waiting for a reply hold their own share of the alive flag and see false once they
// resume. The global pointer is cleared only if it still names this client, so a successor stays
// registered.
SentryClient::~SentryClient() {
    *_alive = false;
    std::lock_guard lock(currentMutex());
    if (currentClient() == this) currentClient() = nullptr;
}

SentryClient* SentryClient::current() {
    std::lock_guard lock(currentMutex());
    return currentClient();
}

void SentryClient::setCurrent(SentryClient* client) {
    std::lock_guard lock(currentMutex());
    currentClient() = client;
}

// The address is checked before anything touches the disk. _started is set last, so after an
// exception capture still ignores errors.
void SentryClient::start() {
    _dsn = SentryDsn::parse(_options.dsn);
    std::error_code error;
    std::filesystem::create_directories(_options.databasePath, error);
    if (error) {
        throw FileSystemError("Cannot create " + _options.databasePath.string() + ": " + error.message());
    }
    std::filesystem::permissions(_options.databasePath, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, error);
    _trimStore(maxStored);
    installFatalSignalHandlers();
    _started = true;
}

void SentryClient::installFatalSignalHandlers() {
    // The path and the module table are made now: the handler may only write.
    const std::string path =
        (_options.databasePath / (std::to_string(nowMicros()) + "-fatal-" + std::to_string(::getpid()) + ".record"))
            .string();
    // The closing zero needs a byte too, so a path of exactly 4096 bytes is already too long.
    if (path.size() >= sizeof recordPath) {
        throw FileSystemError("The crash database path is too long");
    }
    std::string preamble = "morvalen-fatal-record 1\nrelease " + _options.release + "\n";
    ::dl_iterate_phdr(addModule, &preamble);
    if (preamble.size() >= sizeof recordPreamble) {
        // Cut back to the last full line: half a module line could fail to parse, and then
        // eventOfRecord would reject the whole record.
        preamble.resize(sizeof recordPreamble - 1);
        preamble.resize(preamble.rfind('\n') + 1);
    }
    std::memcpy(recordPath, path.c_str(), path.size() + 1);
    std::memcpy(recordPreamble, preamble.data(), preamble.size());
    recordPreambleLength = preamble.size();
    // The unwinder is loaded now, not in the handler.
    void* frames[4];
    (void)::backtrace(frames, 4);
    // A later call renews only the path and the module table. Installing twice would save
    // onFatalSignal as its own predecessor, and the signal would come back to it for ever.
    if (handlersInstalled) {
        return;
    }
    stack_t stack{};
    stack.ss_sp = alternateStack.data();
    stack.ss_size = alternateStack.size();
    ::sigaltstack(&stack, nullptr);
    for (std::size_t i = 0; i < std::size(fatalSignals); ++i) {
        struct sigaction action {};
        action.sa_sigaction = onFatalSignal;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        ::sigemptyset(&action.sa_mask);
        ::sigaction(fatalSignals[i], &action, &previousActions[i]);
    }
    handlersInstalled = true;
}

// Works from prepared buffers, direct system calls and backtrace, because it runs inside a signal
// handler, where allocating or locking could hang.
void SentryClient::writeFatalRecord(int signal) {
    if (recordPath[0] == '\0') {
        return;
    }
    const int fd = ::open(recordPath, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return;
    }
    writeAll(fd, recordPreamble, recordPreambleLength);
    // Written before the stack is walked: if that fails too, the record already has the signal,
    // the one value eventOfRecord insists on besides the first line.
    writeLine(fd, "signal ", static_cast<unsigned long long>(signal), 10);
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    writeLine(fd, "time ", static_cast<unsigned long long>(now.tv_sec), 10);
    void* frames[64];
    const int count = ::backtrace(frames, 64);
    for (int i = 0; i < count; ++i) {
        writeLine(fd, "frame ", reinterpret_cast<std::uintptr_t>(frames[i]), 16);
    }
    ::close(fd);
}

// Turns a caught error into Sentry's event layout; the id and the time are those of this call, not
// of the throw.
Json SentryClient::buildEvent(const CaughtError& error) const {
    Json frames = Json::array();
    // The service lists the outermost frame first.
    for (auto it = error.frames.rbegin(); it != error.frames.rend(); ++it) {
        Json frame = Json::object();
        frame["instruction_addr"] = hexAddress(it->address);
        if (!it->module.empty()) frame["package"] = it->module;
        // Modules can load at another place in each run; the base lets a reader of the event work
        // out the offset inside the module, such as 0x5200 - 0x5000 = 0x200.
        if (it->moduleBase != 0) frame["image_addr"] = hexAddress(it->moduleBase);
        if (!it->function.empty()) frame["function"] = it->function;
        frames.push_back(std::move(frame));
    }
    Json exception = Json::object();
    exception["type"] = error.type;
    exception["value"] = error.message;
    exception["mechanism"] =
        Json{{"type", error.fromToolkit ? "toolkit_error_hook" : "uncaught_error_hook"}, {"handled", !error.fatal}};
    if (!frames.empty()) exception["stacktrace"] = Json{{"frames", std::move(frames)}};

    const std::string host = hostName();
    Json event = Json::object();
    event["event_id"] = newEventId();
    event["timestamp"] = utcIsoTimestamp(nowMicros());
    event["platform"] = "native";
    event["level"] = error.fatal ? "fatal" : "error";
    event["logger"] = "morvalen";
    event["release"] = _options.release;
    event["environment"] = _options.environment;
    event["server_name"] = host;
    event["user"] = Json{{"ip_address", "{{auto}}"}};
    event["message"] = Json{{"formatted", error.text()}};
    event["exception"] = Json{{"values", Json::array({std::move(exception)})}};
    event["tags"] = Json{{"context", error.context}};
    Json contexts = Json::object();
    contexts["os"] = Json{{"name", "Linux"}, {"version", kernelRelease()}};
    contexts["device"] = Json{{"name", host}, {"arch", "x86_64"}};
    if (error.fromToolkit) {
        contexts[toolkitDetailsContext] =
            Json{{"library", "gtkmm"}, {"context", error.context}, {"information", error.text()}};
    }
    event["contexts"] = std::move(contexts);
    return event;
}

std::string SentryClient::envelopeOf(const Json& event) const {
    // Bytes that are not valid UTF-8, which an exception's text may hold, become replacement
    // characters; the default would throw.
    const std::string payload = event.dump(-1, ' ', false, Json::error_handler_t::replace);
    Json header = Json::object();
    header["event_id"] = event.value("event_id", "");
    header["dsn"] = _dsn.text();
    header["sent_at"] = utcIsoTimestamp(nowMicros());
    // The length counts the bytes of the payload, so it must be taken from the final text. Without
    // indentation the dump has no line breaks, and the envelope keeps its three lines.
    const Json item{{"type", "event"}, {"content_type", "application/json"}, {"length", payload.size()}};
    return header.dump() + "\n" + item.dump() + "\n" + payload + "\n";
}

void SentryClient::capture(const CaughtError& error) {
    if (!_started) {
        return;
    }
    Json event = buildEvent(error);
    if (_options.beforeSend) {
        // The hint points at the caller's error and is valid only during this call.
        event = _options.beforeSend(std::move(event), SentryHint{&error});
    }
    std::string envelope = envelopeOf(event);
    // The process is about to end, so there is no time to wait for a reply.
    if (error.fatal) {
        store(envelope);
        return;
    }
    const std::shared_ptr<bool> alive = _alive;
    // Captures nothing, as the lambda is gone once capture returns. The client is reached through
    // a plain pointer, so living must be tested after the await before store is called.
    auto sending = [](SentryClient* client, std::shared_ptr<bool> living, std::string body) -> Task<void> {
        auto posting = client->_post(body);
        const bool done = co_await posting;
        if (!done && *living) client->store(body);
    };
    startTask(sending(this, alive, std::move(envelope)), [](TaskOutcome<void>) {});
}

// Returns whether the event is settled, not whether it was delivered: true lets the caller forget
// or delete it, false means keep it. Below the await only local values are used, because the
// client may have been destroyed meanwhile.
Task<bool> SentryClient::_post(std::string envelope) {
    HttpRequest request;
    request.method = "POST";
    request.url = _dsn.envelopeUrl();
    request.headers.emplace_back("Content-Type", "application/x-sentry-envelope");
    request.headers.emplace_back("X-Sentry-Auth", _dsn.authHeader());
    request.body = std::move(envelope);
    request.connectTimeout = std::chrono::seconds(10);
    request.idleTimeout = std::chrono::seconds(30);
    request.maxResponseBytes = 64 * 1024;
    auto sending = _http.send(std::move(request));
    const HttpOutcome outcome = co_await sending;
    if (!outcome.received()) {
        LogSink::write("Sentry: send failed, kept for the next start: " + outcome.failure.message);
        co_return false;
    }
    const int status = outcome.reply->status;
    if (status >= 200 && status <= 299) {
        co_return true;
    }
    // Too many requests or a server fault can pass, so 429 and 503 keep the event, while 400 drops
    // it.
    if (status == 429 || status >= 500) {
        LogSink::write("Sentry: send failed (" + std::to_string(status) + "), kept for the next start");
        co_return false;
    }
    // Refused for good (a wrong key, a malformed event): sending it again would not help.
    std::string reason = outcome.reply->body.substr(0, 200);
    LogSink::write("Sentry: event refused (" + std::to_string(status) + "): " + reason);
    co_return true;
}

void SentryClient::store(const std::string& envelope) {
    try {
        // Trims to one less than the limit to leave room for the new file.
        _trimStore(maxStored - 1);
        const auto path = _options.databasePath / (std::to_string(nowMicros()) + "-" + newEventId() + ".envelope");
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            LogSink::write("Sentry: cannot store an event: " + std::string(std::strerror(errno)));
            return;
        }
        writeAll(fd, envelope.data(), envelope.size());
        ::close(fd);
    } catch (const std::exception& error) {
        LogSink::write(std::string("Sentry: cannot store an event: ") + error.what());
    }
}

void SentryClient::_trimStore(std::size_t keep) {
    auto files = storedFiles(_options.databasePath);
    const std::string own = recordPath;
    std::error_code ignored;
    while (files.size() > keep) {
        // With keep at 3 and five files, the two oldest go. This run's own record is spared but
        // still dropped from the list, so the loop moves on.
        if (files.front().string() != own) std::filesystem::remove(files.front(), ignored);
        files.erase(files.begin());
    }
}

// Reads the lines writeFatalRecord wrote. Unknown keys are passed over; a wrong first line, an
// unreadable number or a missing signal gives no event.
std::optional<OwnedJson> SentryClient::eventOfRecord(const std::string& record) const {
    std::istringstream lines(record);
    std::string line;
    if (!std::getline(lines, line) || line != "morvalen-fatal-record 1") {
        return std::nullopt;
    }
    std::string release;
    int signal = 0;
    long long time = 0;
    std::vector<std::uintptr_t> addresses;
    std::vector<std::pair<std::uintptr_t, std::string>> modules;
    while (std::getline(lines, line)) {
        const auto space = line.find(' ');
        const std::string key = line.substr(0, space);
        const std::string value = space == std::string::npos ? std::string() : line.substr(space + 1);
        try {
            if (key == "release") release = value;
            if (key == "signal") signal = std::stoi(value);
            if (key == "time") time = std::stoll(value);
            if (key == "frame") addresses.push_back(static_cast<std::uintptr_t>(std::stoull(value, nullptr, 16)));
            if (key == "module") {
                const auto gap = value.find(' ');
                modules.emplace_back(static_cast<std::uintptr_t>(std::stoull(value.substr(0, gap), nullptr, 16)),
                                     gap == std::string::npos ? std::string() : value.substr(gap + 1));
            }
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    if (signal == 0) {
        return std::nullopt;
    }
    Json frames = Json::array();
    for (auto it = addresses.rbegin(); it != addresses.rend(); ++it) {
        Json frame{{"instruction_addr", hexAddress(*it)}};
        const std::pair<std::uintptr_t, std::string>* best = nullptr;
        for (const auto& module : modules) {
            // Chooses the module with the highest load address not above the frame: with modules
            // at 0x1000 and 0x5000, frame 0x5200 belongs to the second and 0x4000 to the first;
            // 0x800 has none.
            if (module.first <= *it && (best == nullptr || module.first > best->first)) best = &module;
        }
        if (best != nullptr) {
            frame["package"] = best->second;
            frame["image_addr"] = hexAddress(best->first);
        }
        frames.push_back(std::move(frame));
    }
    const std::string name = signalName(signal);
    Json exception{{"type", name},
                   {"value", "Fatal signal " + std::to_string(signal) + " (" + name + ")"},
                   {"mechanism", Json{{"type", "signalhandler"},
                                      {"handled", false},
                                      {"meta", Json{{"signal", Json{{"number", signal}, {"name", name}}}}}}}};
    if (!frames.empty()) exception["stacktrace"] = Json{{"frames", std::move(frames)}};
    const std::string host = hostName();
    Json event = Json::object();
    event["event_id"] = newEventId();
    event["timestamp"] = utcIsoTimestamp(time * 1000000);
    event["platform"] = "native";
    event["level"] = "fatal";
    event["logger"] = "morvalen";
    // The release that crashed may be older than the one now running, so the recorded one comes
    // first.
    event["release"] = release.empty() ? _options.release : release;
    event["environment"] = _options.environment;
    event["server_name"] = host;
    event["message"] = Json{{"formatted", "Fatal signal " + name}};
    event["exception"] = Json{{"values", Json::array({std::move(exception)})}};
    event["contexts"] = Json{{"os", Json{{"name", "Linux"}, {"version", kernelRelease()}}},
                             {"device", Json{{"name", host}, {"arch", "x86_64"}}}};
    return OwnedJson(std::move(event));
}

// Sends one file at a time and removes it only once _post has settled it, so an interrupted run
// keeps the rest. Files stored while it runs are not in its list.
Task<void> SentryClient::sendStored() {
    const std::shared_ptr<bool> alive = _alive;
    const std::string own = recordPath;
    for (const auto& path : storedFiles(_options.databasePath)) {
        if (path.string() == own) {
            continue;  // this run's own record, should it crash
        }
        const std::string content = readSmallFile(path);
        std::string envelope;
        if (hasSuffix(path.string(), ".record")) {
            auto event = eventOfRecord(content);
            // A record that yields no event would fail again at the next start, so it is removed.
            if (!event) {
                std::error_code ignored;
                std::filesystem::remove(path, ignored);
                continue;
            }
            Json filtered = event->get();
            // Only records are filtered here: stored envelopes went through beforeSend in capture.
            // The hint is empty because no CaughtError survives a fatal signal.
            if (_options.beforeSend) filtered = _options.beforeSend(std::move(filtered), SentryHint{});
            envelope = envelopeOf(filtered);
        } else {
            envelope = content;
        }
        auto posting = _post(std::move(envelope));
        const bool done = co_await posting;
        // Ends the loop before _post or _options is used on a client that is gone.
        if (!*alive) co_return;
        if (!done) {
            co_return;  // still unreachable: the rest waits too
        }
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
}

}  // namespace morvalen
