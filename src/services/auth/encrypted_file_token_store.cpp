/*
 * Keeps each secret in its own file, sealed with AES-256-GCM under one random key that lives in a
 * separate file. A write checks the name, loads or creates the key, encrypts, and replaces the
 * file through writeOwnerOnly; a read runs the same path backwards and gives none when any stage
 * yields nothing. The secret's name is authenticated along with its content, so encrypt and
 * decrypt must be given the same label. The object itself holds only two paths: the key is read
 * from disk again for each operation. The Task methods are thin wrappers over the blocking ones.
 */
#include "services/auth/encrypted_file_token_store.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include "exceptions/errors.h"
#include "persistence/atomic_file.h"
#include "utils/log_sink.h"

namespace morvalen {

namespace {

constexpr std::string_view kMagic = "MVTK1";
constexpr std::size_t kKeySize = 32;
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;
// Upper limit handed to readFileCapped for the key file and the secret files alike.
constexpr std::size_t kMaxFileSize = 64 * 1024;

struct CipherDeleter {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherDeleter>;

// A path without a slash belongs to the current directory; a file directly under the root gives an
// empty text, for which makeDirectories creates nothing.
std::string directoryOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// Every missing directory, owner-only.
void makeDirectories(const std::string& directory) {
    std::size_t position = 0;
    while (position != std::string::npos) {
        // Searching from position + 1 steps over a leading slash. For "/a/b" the passes create
        // "/a" and then "/a/b"; the last one has position at npos, which makes substr take the
        // whole text and ends the loop.
        position = directory.find('/', position + 1);
        const std::string partial = directory.substr(0, position);
        if (partial.empty()) {
            continue;
        }
        // A directory that already exists is left as it is, its permissions included.
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
            const int code = errno;
            throw OsFileError("Cannot create directory " + partial + ": " + std::strerror(code), code, partial);
        }
    }
}

// An atomic write keeps the bits of the file it replaces: make sure there is one, owner-only.
void writeOwnerOnly(const std::string& path, std::string_view bytes) {
    makeDirectories(directoryOf(path));
    // There is no O_TRUNC, so the old content stays until the atomic write replaces it. O_NOFOLLOW
    // makes the open fail when the last path component is a symbolic link.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        const int code = errno;
        throw OsFileError("Cannot write file " + path + ": " + std::strerror(code), code, path);
    }
    // The mode given to open counts only for a file it creates, so a file that was already there
    // with wider bits is narrowed here, before the new bytes are written.
    const int changed = ::fchmod(fd, 0600);
    // Saved before close, which may overwrite errno.
    const int code = errno;
    ::close(fd);
    if (changed != 0) {
        throw OsFileError("Cannot protect file " + path + ": " + std::strerror(code), code, path);
    }
    writeFileAtomically(path, bytes);
}

// The key, or the empty text when there is none of the right size.
std::string readKey(const std::string& keyFile) {
    if (!fileExists(keyFile)) {
        return {};
    }
    std::string key = readFileCapped(keyFile, kMaxFileSize);
    // A key of another length counts as absent, so writeNow will replace it; secrets sealed under
    // the earlier key then read as none.
    if (key.size() != kKeySize) {
        key.clear();
    }
    return key;
}

std::string createKey(const std::string& keyFile) {
    std::string key(kKeySize, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), static_cast<int>(key.size())) != 1) {
        throw StateError("No random bytes for the token key");
    }
    // The key is stored before it is returned. If this throws, nothing has been encrypted with a
    // key that would be lost.
    writeOwnerOnly(keyFile, key);
    return key;
}

std::string encrypt(const std::string& key, const std::string& label, const std::string& plain) {
    // A fresh nonce for every encryption: GCM loses its protection when a nonce is repeated under
    // the same key. It need not be secret and is stored in front of the cipher text.
    std::string nonce(kNonceSize, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(nonce.data()), static_cast<int>(nonce.size())) != 1) {
        throw StateError("No random bytes for the token nonce");
    }
    const CipherContext context(EVP_CIPHER_CTX_new());
    std::string cipher(plain.size(), '\0');
    std::string tag(kTagSize, '\0');
    int length = 0;
    int finalLength = 0;
    const auto* keyBytes = reinterpret_cast<const unsigned char*>(key.data());
    const auto* nonceBytes = reinterpret_cast<const unsigned char*>(nonce.data());
    // The order of the chain matters: choose the cipher, set the nonce length, and only then
    // supply key and nonce. The update with a null output feeds the label in as authenticated but
    // unencrypted data and must precede the text. The tag exists only after the final call.
    if (!context || EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceSize), nullptr) != 1 ||
        EVP_EncryptInit_ex(context.get(), nullptr, nullptr, keyBytes, nonceBytes) != 1 ||
        EVP_EncryptUpdate(context.get(), nullptr, &length, reinterpret_cast<const unsigned char*>(label.data()),
                          static_cast<int>(label.size())) != 1 ||
        EVP_EncryptUpdate(context.get(), reinterpret_cast<unsigned char*>(cipher.data()), &length,
                          reinterpret_cast<const unsigned char*>(plain.data()), static_cast<int>(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(context.get(), reinterpret_cast<unsigned char*>(cipher.data()) + length, &finalLength) !=
            1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagSize), tag.data()) != 1) {
        throw StateError("The token could not be encrypted");
    }
    // GCM does not pad, so the cipher text is as long as the plain text: a 10-byte secret gives 5
    // + 12 + 10 + 16 = 43 bytes. decrypt cuts the file by these same sizes.
    return std::string(kMagic) + nonce + cipher + tag;
}

std::optional<std::string> decrypt(const std::string& key, const std::string& label, const std::string& stored) {
    // The shortest valid file has 5 + 12 + 16 = 33 bytes and holds an empty secret. This check
    // also keeps the subtraction for cipherSize from wrapping below zero.
    if (stored.size() < kMagic.size() + kNonceSize + kTagSize || stored.compare(0, kMagic.size(), kMagic) != 0) {
        return std::nullopt;
    }
    const std::string nonce = stored.substr(kMagic.size(), kNonceSize);
    const std::size_t cipherSize = stored.size() - kMagic.size() - kNonceSize - kTagSize;
    const std::string cipher = stored.substr(kMagic.size() + kNonceSize, cipherSize);
    std::string tag = stored.substr(stored.size() - kTagSize);
    const CipherContext context(EVP_CIPHER_CTX_new());
    std::string plain(cipherSize, '\0');
    int length = 0;
    int finalLength = 0;
    const auto* keyBytes = reinterpret_cast<const unsigned char*>(key.data());
    const auto* nonceBytes = reinterpret_cast<const unsigned char*>(nonce.data());
    // Mirrors encrypt, except that the expected tag is set before the final call, which compares
    // it. Until that call succeeds the bytes in plain are unverified, so every failure returns
    // none instead of partial text. A different label fails here too, so a file renamed to another
    // secret's name does not decrypt.
    if (!context || EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceSize), nullptr) != 1 ||
        EVP_DecryptInit_ex(context.get(), nullptr, nullptr, keyBytes, nonceBytes) != 1 ||
        EVP_DecryptUpdate(context.get(), nullptr, &length, reinterpret_cast<const unsigned char*>(label.data()),
                          static_cast<int>(label.size())) != 1 ||
        EVP_DecryptUpdate(context.get(), reinterpret_cast<unsigned char*>(plain.data()), &length,
                          reinterpret_cast<const unsigned char*>(cipher.data()),
                          static_cast<int>(cipher.size())) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagSize), tag.data()) != 1 ||
        EVP_DecryptFinal_ex(context.get(), reinterpret_cast<unsigned char*>(plain.data()) + length, &finalLength) !=
            1) {
        return std::nullopt;
    }
    return plain;
}

std::optional<std::string> baseDirectory(const char* variable, const char* fallbackBelowHome) {
    std::string base;
    const char* value = std::getenv(variable);
    // Only an absolute value is taken; a relative one would make the location depend on the
    // working directory.
    if (value != nullptr && value[0] == '/') {
        base = value;
    } else {
        const char* home = std::getenv("HOME");
        if (home == nullptr || home[0] != '/') {
            return std::nullopt;
        }
        base = std::string(home) + fallbackBelowHome;
    }
    // Trailing slashes go, so "/srv/conf//" becomes "/srv/conf"; the size test keeps a lone "/"
    // from becoming empty.
    while (base.size() > 1 && base.back() == '/') {
        base.pop_back();
    }
    return base;
}

}  // namespace

EncryptedFileTokenStore::EncryptedFileTokenStore(std::string directory, std::string keyFile)
    : _directory(std::move(directory)), _keyFile(std::move(keyFile)) {}

std::optional<EncryptedFileTokenStore> EncryptedFileTokenStore::atDefaultLocation() {
    const auto config = baseDirectory("XDG_CONFIG_HOME", "/.config");
    const auto data = baseDirectory("XDG_DATA_HOME", "/.local/share");
    // Both directories are needed. HOME matters only for a variable that is unset or not absolute.
    if (!config || !data) {
        return std::nullopt;
    }
    return EncryptedFileTokenStore(*config + "/morvalen-timetable", *data + "/morvalen-timetable/token.key");
}

std::string EncryptedFileTokenStore::pathOf(const std::string& key) const {
    // Keys are our own constants; anything that could leave the directory is refused.
    if (key.empty() || key.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-") !=
                           std::string::npos) {
        throw ArgumentError("Invalid token key: " + key);
    }
    return _directory + "/" + key + ".secret";
}

std::optional<std::string> EncryptedFileTokenStore::readNow(const std::string& key) const {
    const std::string path = pathOf(key);
    if (!fileExists(path)) {
        return std::nullopt;
    }
    // Reading never creates a key: without a usable one, decryption is not attempted and the
    // secret counts as none.
    const std::string secret = readKey(_keyFile);
    const auto plain = secret.empty() ? std::nullopt : decrypt(secret, key, readFileCapped(path, kMaxFileSize));
    if (!plain) {
        LogSink::write("[TokenStore] The saved " + key + " cannot be decrypted; treated as none");
    }
    return plain;
}

void EncryptedFileTokenStore::writeNow(const std::string& key, const std::string& value) const {
    // Comes first so that a refused name throws before a key file is created.
    const std::string path = pathOf(key);
    std::string secret = readKey(_keyFile);
    if (secret.empty()) {
        secret = createKey(_keyFile);
    }
    writeOwnerOnly(path, encrypt(secret, key, value));
}

void EncryptedFileTokenStore::removeNow(const std::string& key) const {
    removeFileIfExists(pathOf(key));
}

// The arguments are taken by value so that the coroutine owns them, whatever the caller does with
// its own strings.
Task<std::optional<std::string>> EncryptedFileTokenStore::read(std::string key) {
    co_return readNow(key);
}

Task<void> EncryptedFileTokenStore::write(std::string key, std::string value) {
    writeNow(key, value);
    co_return;
}

Task<void> EncryptedFileTokenStore::remove(std::string key) {
    removeNow(key);
    co_return;
}

}  // namespace morvalen
