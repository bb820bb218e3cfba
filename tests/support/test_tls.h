#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace morvalen::testing {

// A certificate and its private key, both PEM.
struct TestCertificate {
    std::string certificatePem;
    std::string privateKeyPem;
};

// A certificate authority made at test time (EC P-256), issuing server certificates.
class TestCertificateAuthority {
public:
    explicit TestCertificateAuthority(const std::string& commonName);
    ~TestCertificateAuthority();
    TestCertificateAuthority(const TestCertificateAuthority&) = delete;
    TestCertificateAuthority& operator=(const TestCertificateAuthority&) = delete;

    const std::string& certificatePem() const;
    // A server certificate for these IP addresses and DNS names.
    TestCertificate issue(const std::vector<std::string>& ipAddresses, const std::vector<std::string>& dnsNames) const;

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

struct TestHttpRequest {
    std::string method;
    std::string path;
    std::multimap<std::string, std::string> headers;  // names as sent
    std::string body;

    bool hasHeader(const std::string& name) const;
    std::string header(const std::string& name) const;
};

struct TestHttpReply {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
};

// An HTTPS server on 127.0.0.1 at a port the system picks, answering every method and path from
// one handler on its own threads, and recording each request.
class TestHttpsServer {
public:
    using Handler = std::function<TestHttpReply(const TestHttpRequest&)>;

    TestHttpsServer(const TestCertificate& certificate, Handler handler);
    ~TestHttpsServer();
    TestHttpsServer(const TestHttpsServer&) = delete;
    TestHttpsServer& operator=(const TestHttpsServer&) = delete;

    int port() const;
    // "https://127.0.0.1:<port>"
    std::string origin() const;
    std::vector<TestHttpRequest> requests() const;
    // Lets handlers that wait with waitForRelease return.
    void release();
    // For handlers: blocks until release() (or the server stops).
    void waitForRelease();

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

// A loopback port on which nothing listens (bound once, then closed).
int closedLoopbackPort();

}  // namespace morvalen::testing
