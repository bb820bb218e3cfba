/*
 * Turns a host name into numeric IPv4 and IPv6 address texts, with the blocking look-up in lookUp
 * and resolve running it through the executor.
 */
#include "services/auth/system_host_resolver.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "exceptions/errors.h"

namespace morvalen {

std::vector<std::string> SystemHostResolver::lookUp(const std::string& host) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Naming one socket type keeps getaddrinfo from listing the same address once per type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int code = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
    // A failed look-up throws, so an unknown host does not come back as an empty list.
    if (code != 0) {
        throw StateError("Host look-up failed: " + std::string(::gai_strerror(code)));
    }
    std::vector<std::string> addresses;
    for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
        char text[INET6_ADDRSTRLEN] = {};
        const void* raw = nullptr;
        if (entry->ai_family == AF_INET) {
            raw = &reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr;
        } else if (entry->ai_family == AF_INET6) {
            raw = &reinterpret_cast<const sockaddr_in6*>(entry->ai_addr)->sin6_addr;
        }
        // Entries of other families leave raw null and are passed over.
        if (raw != nullptr && ::inet_ntop(entry->ai_family, raw, text, sizeof text) != nullptr) {
            addresses.emplace_back(text);
        }
    }
    ::freeaddrinfo(found);
    return addresses;
}

Task<std::vector<std::string>> SystemHostResolver::resolve(std::string host) {
    // The host is moved into the closure, so the worker reads a string that the closure owns.
    auto looking = runBlocking(_executor, [host = std::move(host)] { return lookUp(host); });
    co_return co_await looking;
}

}  // namespace morvalen
