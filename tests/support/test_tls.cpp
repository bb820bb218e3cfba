/*
 * Builds throwaway X.509 certificates with OpenSSL and runs a local HTTPS server that presents
 * them, so a client's TLS and HTTP handling can be tested without outside services. An authority
 * signs itself on construction, then signs each server certificate it issues; the resulting PEM
 * pair is what the server's constructor parses back. Each routed request is recorded first and
 * then passed to the handler. One mutex guards the recorded requests and the release flag, which
 * are shared between the test's thread and the server's. Failed set-up steps that are checked
 * throw std::runtime_error.
 */
#include "support/test_tls.h"

#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace morvalen::testing {

// Named, not anonymous: the holders below are members of classes with linkage.
namespace tls_detail {

// OpenSSL allocates these opaque objects itself, so they have to go back through its own free
// functions rather than delete.
struct KeyDeleter {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertDeleter {
    void operator()(X509* cert) const { X509_free(cert); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyDeleter>;
using CertPtr = std::unique_ptr<X509, CertDeleter>;

}  // namespace tls_detail

using tls_detail::CertPtr;
using tls_detail::KeyPtr;

namespace {

void check(bool ok, const char* what) {
    if (!ok) {
        throw std::runtime_error(std::string("test certificate: ") + what);
    }
}

KeyPtr newKey() {
    KeyPtr key(EVP_EC_gen("P-256"));
    check(key != nullptr, "key generation");
    return key;
}

// The context tells OpenSSL which certificates to derive values from: "hash" is computed from the
// subject's public key, and "keyid:always" is read from the issuer's key identifier. The public
// key must therefore already be set on cert. X509_add_ext stores a copy, so the local extension is
// freed here; -1 appends it.
void addExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
    check(extension != nullptr, "extension");
    X509_add_ext(cert, extension, -1);
    X509_EXTENSION_free(extension);
}

// Returns an unsigned certificate, because extensions still have to be added and the signature
// must cover them. A null issuer makes the certificate its own issuer, as a root needs.
CertPtr newCertificate(EVP_PKEY* key, const std::string& commonName, X509* issuer, long serial) {
    CertPtr cert(X509_new());
    check(cert != nullptr, "certificate");
    // The version field counts from zero, so 2 means X.509 v3, the version that allows extensions.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
    // Starting an hour in the past tolerates small clock differences; the end is 7 * 24 * 3600 =
    // 604800 seconds from now.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 7L * 24 * 3600);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName.c_str()), -1,
                               -1, 0);
    X509_set_issuer_name(cert.get(), issuer != nullptr ? X509_get_subject_name(issuer) : name);
    return cert;
}

std::string pemOf(X509* cert) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, cert);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    // The data belongs to the BIO and has no terminating zero, so it is copied by size before the
    // BIO is freed.
    std::string pem(data, static_cast<std::size_t>(size));
    BIO_free(bio);
    return pem;
}

std::string pemOf(EVP_PKEY* key) {
    BIO* bio = BIO_new(BIO_s_mem());
    // The null cipher writes the key unencrypted, so it can be read back without a passphrase.
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    std::string pem(data, static_cast<std::size_t>(size));
    BIO_free(bio);
    return pem;
}

}  // namespace

struct TestCertificateAuthority::Impl {
    KeyPtr key;
    CertPtr cert;
    std::string pem;
    // Starts at 2 because the authority's own certificate uses serial 1; mutable so that the const
    // issue() can advance it.
    mutable long serial = 2;
};

TestCertificateAuthority::TestCertificateAuthority(const std::string& commonName) : _impl(std::make_unique<Impl>()) {
    _impl->key = newKey();
    _impl->cert = newCertificate(_impl->key.get(), commonName, nullptr, 1);
    addExtension(_impl->cert.get(), _impl->cert.get(), NID_basic_constraints, "critical,CA:TRUE");
    addExtension(_impl->cert.get(), _impl->cert.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
    // Issued certificates copy this identifier into their authority key identifier, so it must
    // exist before issue() runs.
    addExtension(_impl->cert.get(), _impl->cert.get(), NID_subject_key_identifier, "hash");
    check(X509_sign(_impl->cert.get(), _impl->key.get(), EVP_sha256()) > 0, "signing the CA");
    _impl->pem = pemOf(_impl->cert.get());
}

TestCertificateAuthority::~TestCertificateAuthority() = default;

const std::string& TestCertificateAuthority::certificatePem() const {
    return _impl->pem;
}

// At least one address or name is required, since the common name is the first DNS name or,
// without one, the first IP address.
TestCertificate TestCertificateAuthority::issue(const std::vector<std::string>& ipAddresses,
                                                const std::vector<std::string>& dnsNames) const {
    const KeyPtr key = newKey();
    const std::string commonName = !dnsNames.empty() ? dnsNames.front() : ipAddresses.front();
    const CertPtr cert = newCertificate(key.get(), commonName, _impl->cert.get(), _impl->serial++);
    std::string names;
    for (const auto& ip : ipAddresses) {
        names += (names.empty() ? "" : ",") + std::string("IP:") + ip;
    }
    for (const auto& dns : dnsNames) {
        names += (names.empty() ? "" : ",") + std::string("DNS:") + dns;
    }
    addExtension(cert.get(), _impl->cert.get(), NID_subject_alt_name, names);
    addExtension(cert.get(), _impl->cert.get(), NID_basic_constraints, "critical,CA:FALSE");
    addExtension(cert.get(), _impl->cert.get(), NID_ext_key_usage, "serverAuth");
    addExtension(cert.get(), _impl->cert.get(), NID_authority_key_identifier, "keyid:always");
    check(X509_sign(cert.get(), _impl->key.get(), EVP_sha256()) > 0, "signing the server certificate");
    return TestCertificate{pemOf(cert.get()), pemOf(key.get())};
}

// Header names compare without regard to case, as HTTP requires. Unlike header(), this tells a
// missing header from one sent with an empty value.
bool TestHttpRequest::hasHeader(const std::string& name) const {
    for (const auto& [key, value] : headers) {
        if (strcasecmp(key.c_str(), name.c_str()) == 0) {
            return true;
        }
    }
    return false;
}

std::string TestHttpRequest::header(const std::string& name) const {
    for (const auto& [key, value] : headers) {
        if (strcasecmp(key.c_str(), name.c_str()) == 0) {
            return value;
        }
    }
    return {};
}

struct TestHttpsServer::Impl {
    std::unique_ptr<httplib::SSLServer> server;
    std::thread thread;
    int port = 0;
    // The server may call this from several worker threads at once, so state a handler shares
    // needs its own locking.
    Handler handler;
    mutable std::mutex mutex;
    std::condition_variable released;
    bool isReleased = false;
    std::vector<TestHttpRequest> requests;
};

TestHttpsServer::TestHttpsServer(const TestCertificate& certificate, Handler handler)
    : _impl(std::make_unique<Impl>()) {
    _impl->handler = std::move(handler);
    BIO* certBio =
        BIO_new_mem_buf(certificate.certificatePem.data(), static_cast<int>(certificate.certificatePem.size()));
    BIO* keyBio = BIO_new_mem_buf(certificate.privateKeyPem.data(), static_cast<int>(certificate.privateKeyPem.size()));
    const CertPtr cert(PEM_read_bio_X509(certBio, nullptr, nullptr, nullptr));
    const KeyPtr key(PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr));
    BIO_free(certBio);
    BIO_free(keyBio);
    check(cert && key, "reading the server certificate");
    _impl->server = std::make_unique<httplib::SSLServer>(cert.get(), key.get());
    check(_impl->server->is_valid(), "TLS server set-up");

    // The raw pointer stays valid because the destructor joins the listening thread before _impl
    // is destroyed.
    Impl* impl = _impl.get();
    const auto route = [impl](const httplib::Request& request, httplib::Response& response) {
        TestHttpRequest seen;
        seen.method = request.method;
        seen.path = request.path;
        for (const auto& [name, value] : request.headers) {
            seen.headers.emplace(name, value);
        }
        seen.body = request.body;
        {
            // The lock ends before the handler runs: waitForRelease() takes the same mutex, and a
            // test can read this request while its handler is still blocked.
            std::lock_guard lock(impl->mutex);
            impl->requests.push_back(seen);
        }
        const TestHttpReply reply = impl->handler(seen);
        response.status = reply.status;
        response.set_content(reply.body, reply.contentType.c_str());
    };
    const std::string any = ".*";
    _impl->server->Get(any, route);
    _impl->server->Post(any, route);
    _impl->server->Put(any, route);
    _impl->server->Delete(any, route);
    _impl->server->Patch(any, route);
    // Binding before the thread starts makes the port known to the constructor;
    // listen_after_bind() then blocks that thread until stop().
    _impl->port = _impl->server->bind_to_any_port("127.0.0.1");
    check(_impl->port > 0, "binding a loopback port");
    _impl->thread = std::thread([impl] { impl->server->listen_after_bind(); });
    // Stopping a server that has not started listening would leave its thread running.
    while (!_impl->server->is_running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

TestHttpsServer::~TestHttpsServer() {
    // Handlers still waiting are woken first, otherwise the join below could be held up until
    // their wait times out.
    release();
    _impl->server->stop();
    if (_impl->thread.joinable()) {
        _impl->thread.join();
    }
}

int TestHttpsServer::port() const {
    return _impl->port;
}

std::string TestHttpsServer::origin() const {
    return "https://127.0.0.1:" + std::to_string(_impl->port);
}

// Returns a copy made under the lock, so the caller can walk it while further requests arrive.
std::vector<TestHttpRequest> TestHttpsServer::requests() const {
    std::lock_guard lock(_impl->mutex);
    return _impl->requests;
}

// The flag stays set, so a later waitForRelease() returns at once.
void TestHttpsServer::release() {
    std::lock_guard lock(_impl->mutex);
    _impl->isReleased = true;
    _impl->released.notify_all();
}

void TestHttpsServer::waitForRelease() {
    std::unique_lock lock(_impl->mutex);
    // The predicate covers spurious wake-ups and a release that came first; the wait gives up
    // after 20 seconds.
    _impl->released.wait_for(lock, std::chrono::seconds(20), [this] { return _impl->isReleased; });
}

int closedLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port, which getsockname then reads back. The socket is
    // never put into listening state.
    address.sin_port = 0;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

}  // namespace morvalen::testing
