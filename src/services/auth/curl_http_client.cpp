/*
 * Runs each HTTP exchange on a fresh libcurl easy handle and reports a reply or a classified
 * failure. send hands the request and a copy of the trust to a worker, where perform sets the
 * options, blocks in the transfer and lets appendBody collect the answer. Statuses such as 404 or
 * 500 come back as replies; a failure means that the transfer did not complete.
 */
#include "services/auth/curl_http_client.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include <curl/curl.h>

#include "persistence/atomic_file.h"

namespace morvalen {

namespace {

void initialiseCurlOnce() {
    // Requests start on several threads, and libcurl's global set-up has to be finished before any
    // of them creates a handle; call_once makes the others wait for it.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// What the write callback gathers during one transfer. tooLarge lets perform tell a stop made by
// appendBody from other errors.
struct Received {
    std::string body;
    std::size_t limit = 0;  // 0: none
    bool tooLarge = false;
};

// The check comes before the append, so body never grows past limit. With a limit of 1000 and 900
// bytes held, a piece of 100 still fits and one of 101 ends the transfer.
std::size_t appendBody(char* data, std::size_t size, std::size_t count, void* target) {
    auto* received = static_cast<Received*>(target);
    if (received->limit != 0 && received->body.size() + size * count > received->limit) {
        // Returning less than was handed over ends the transfer.
        received->tooLarge = true;
        return 0;
    }
    received->body.append(data, size * count);
    return size * count;
}

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// For a plain http URL the caller passes whether TCP connected, as there is no handshake to wait
// for. Codes not listed become other, for example a malformed URL or an http URL refused under
// httpsOnly.
HttpFailureKind kindOf(CURLcode code, bool secured) {
    switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_CONNECT:
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
            return HttpFailureKind::socket;
        case CURLE_OPERATION_TIMEDOUT:
            // Before the secured connection stood it was the connection that timed out;
            // afterwards the server went silent in the middle of the exchange.
            return secured ? HttpFailureKind::protocol : HttpFailureKind::socket;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_SSL_ENGINE_INITFAILED:
            return HttpFailureKind::handshake;
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_GOT_NOTHING:
        case CURLE_PARTIAL_FILE:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM:
        case CURLE_HTTP3:
        case CURLE_BAD_CONTENT_ENCODING:
        case CURLE_TOO_MANY_REDIRECTS:
        case CURLE_HTTP_RETURNED_ERROR:
            return HttpFailureKind::protocol;
        default:
            return HttpFailureKind::other;
    }
}

}  // namespace

TlsTrust TlsTrust::systemAnd(const std::string& pem) {
    initialiseCurlOnce();
    // The bundle libcurl reads by default, so the addition keeps everything the system trusts.
    const std::unique_ptr<CURL, EasyDeleter> handle(curl_easy_init());
    char* path = nullptr;
    // The path is null when libcurl was built without a default bundle. With no text to extend,
    // the result is the system store without pem.
    if (!handle || curl_easy_getinfo(handle.get(), CURLINFO_CAINFO, &path) != CURLE_OK || path == nullptr) {
        return system();
    }
    try {
        std::string bundle = readFileCapped(path, 16 * 1024 * 1024);
        if (!bundle.empty() && bundle.back() != '\n') {
            bundle.push_back('\n');
        }
        return only(bundle + pem);
    } catch (const std::exception&) {
        return system();
    }
}

CurlHttpClient::CurlHttpClient(Executor& executor, TlsTrust trust) : _executor(executor), _trust(std::move(trust)) {}

Task<HttpOutcome> CurlHttpClient::send(HttpRequest request) {
    // perform is static and works on the copies held by the lambda, so the worker reads no member
    // of this client.
    auto transfer =
        runBlocking(_executor, [request = std::move(request), trust = _trust] { return perform(request, trust); });
    co_return co_await transfer;
}

HttpOutcome CurlHttpClient::perform(const HttpRequest& request, const TlsTrust& trust) {
    initialiseCurlOnce();
    const std::unique_ptr<CURL, EasyDeleter> handle(curl_easy_init());
    if (!handle) {
        return HttpOutcome::failed(HttpFailureKind::other, "the HTTP client could not be created");
    }
    CURL* curl = handle.get();
    char errorText[CURL_ERROR_SIZE] = {};
    Received received;
    received.limit = request.maxResponseBytes;

    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    // Keeps libcurl from using signals for its timeouts, which does not work in a program with
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, trust.httpsOnly ? "https" : "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (trust.certificates) {
        // Only these roots: no CA file, no CA directory of the system.
        curl_blob blob{const_cast<char*>(trust.certificates->data()), trust.certificates->size(), CURL_BLOB_COPY};
        curl_easy_setopt(curl, CURLOPT_CAINFO, nullptr);
        curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
        // CURL_BLOB_COPY makes libcurl take its own copy, which is why blob may go out of scope
        // before the transfer starts.
        curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &blob);
    }
    // There is a limit for connecting and one for silence, but none for the whole transfer: a
    // large answer may take as long as it needs while bytes keep arriving.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connectTimeout.count()));
    // libcurl counts this limit in whole seconds, so milliseconds are rounded up: 1500 gives (1500
    // + 999) / 1000 = 2. With zero no idle limit is set.
    if (request.idleTimeout.count() > 0) {
        // Less than one byte per second for that long: nothing arrived.
        const long seconds = std::max<long>(1, static_cast<long>((request.idleTimeout.count() + 999) / 1000));
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, seconds);
    }
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &received);

    if (request.method == "GET") {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    } else if (request.method == "POST") {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
    } else {
        // This replaces only the method word; a body set below is still sent the way a POST body
        // is.
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    if (request.body) {
        // libcurl reads the body from the request's own buffer without copying it, so request must
        // stay unchanged until the transfer ends. The explicit size lets the body contain zero
        // bytes.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body->data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
    } else if (request.method == "POST") {
        // Without an explicit empty body libcurl would ask its read callback for POST data, which
        // by default reads standard input.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, "");
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
    }

    curl_slist* list = nullptr;
    for (const auto& [name, value] : request.headers) {
        list = curl_slist_append(list, (name + ": " + value).c_str());
    }
    // No "Expect: 100-continue" pause before larger bodies.
    list = curl_slist_append(list, "Expect:");
    // Ownership starts only here because an append can return a new head. libcurl does not copy
    // the list, so it has to live through the transfer.
    const std::unique_ptr<curl_slist, ListDeleter> headers(list);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());

    const CURLcode code = curl_easy_perform(curl);
    // Tested before code, since the stop made by appendBody surfaces as a write error, which
    // kindOf would report as other.
    if (received.tooLarge) {
        return HttpOutcome::failed(HttpFailureKind::protocol,
                                   "the answer is larger than " + std::to_string(request.maxResponseBytes) + " bytes");
    }
    if (code != CURLE_OK) {
        // The handshake time stays 0 until TLS is complete. An https transfer that times out after
        // TCP connected but during the handshake therefore counts as not established and is
        // reported as socket.
        curl_off_t secured = 0;
        curl_easy_getinfo(curl, CURLINFO_APPCONNECT_TIME_T, &secured);
        curl_off_t connected = 0;
        curl_easy_getinfo(curl, CURLINFO_CONNECT_TIME_T, &connected);
        const bool established = request.url.rfind("https:", 0) == 0 ? secured > 0 : connected > 0;
        std::string message = errorText[0] != '\0' ? std::string(errorText) : std::string(curl_easy_strerror(code));
        if (code == CURLE_OPERATION_TIMEDOUT && established) {
            message = "no data received for " + std::to_string(request.idleTimeout.count() / 1000) + " s";
        }
        return HttpOutcome::failed(kindOf(code, established), message);
    }
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    return HttpOutcome::of(HttpReply{static_cast<int>(status), std::move(received.body)});
}

}  // namespace morvalen
