#pragma once

#include <memory>
#include <string>

#include "interfaces/executor.h"
#include "interfaces/http_client.h"

namespace morvalen {

// The five public root certificates (PEM, one after another), 5,888 characters.
const std::string& embeddedRootCertificates();

// The trust of every back-end connection: exactly the embedded roots, never the operating
// system's store. Development builds that run against the local stand-in also trust its
// certificate authority, made at build time; production builds cannot.
class CertificatePinning {
public:
    // The trusted certificates as one PEM text, built on first use and then kept.
    static const std::string& context();
    // A new client that trusts only context(), speaks HTTPS only and checks peer and host.
    static std::unique_ptr<HttpClient> createClient(Executor& executor);
    // A client with the operating system's store, for hosts other than the back end (sign-in
    // with Google, update checks); in development builds it also trusts the local stand-in.
    static std::unique_ptr<HttpClient> createSystemClient(Executor& executor);
};

}  // namespace morvalen
