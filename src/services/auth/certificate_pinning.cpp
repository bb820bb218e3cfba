/*
 * Builds the trust that HTTPS clients start from. The local CA text is read on first use and
 * shared: context() appends it to the embedded roots for createClient, while createSystemClient
 * adds it to the system store. An empty local text means no addition on either path, so a missing
 * or unreadable file narrows the trust and does not stop the program.
 */
#include "services/auth/certificate_pinning.h"

#include "generated/backend_settings.h"
#include "persistence/atomic_file.h"
#include "services/auth/curl_http_client.h"
#include "utils/log_sink.h"

namespace morvalen {

namespace {

// The local stand-in's CA, read at run time so that no certificate is ever compiled in.
std::string localBackendCa() {
    if (!MV_BACKEND_TRUST_LOCAL_CA) {
        return {};
    }
    const std::string path = MV_LOCAL_BACKEND_CA_FILE;
    try {
        if (!fileExists(path)) {
            LogSink::write("[CertificatePinning] Local back-end CA not found; trusting the embedded roots only");
            return {};
        }
        std::string pem = readFileCapped(path, 64 * 1024);
        if (pem.find("-----BEGIN CERTIFICATE-----") == std::string::npos) {
            LogSink::write("[CertificatePinning] Local back-end CA file holds no certificate; ignored");
            return {};
        }
        // A PEM marker needs a line of its own, so the text must end in a newline before more can
        // follow it.
        if (pem.back() != '\n') {
            pem.push_back('\n');
        }
        return pem;
    } catch (const std::exception& error) {
        LogSink::write("[CertificatePinning] Local back-end CA unreadable: " + std::string(error.what()));
        return {};
    }
}

const std::string& localBackendCaOnce() {
    // The first result is kept, an empty one included, so a CA file that appears later is seen
    // only after a restart.
    static const std::string pem = localBackendCa();
    return pem;
}

}  // namespace

const std::string& CertificatePinning::context() {
    static const std::string trusted = embeddedRootCertificates() + localBackendCaOnce();
    return trusted;
}

std::unique_ptr<HttpClient> CertificatePinning::createSystemClient(Executor& executor) {
    const std::string& local = localBackendCaOnce();
    return std::make_unique<CurlHttpClient>(executor, local.empty() ? TlsTrust::system() : TlsTrust::systemAnd(local));
}

std::unique_ptr<HttpClient> CertificatePinning::createClient(Executor& executor) {
    return std::make_unique<CurlHttpClient>(executor, TlsTrust::only(context()));
}

}  // namespace morvalen
