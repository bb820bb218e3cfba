#pragma once

#include <optional>
#include <string>

#include "interfaces/token_store.h"

namespace morvalen {

// Secrets encrypted with AES-256-GCM, one owner-only file per key in the configuration
// directory. The random key lives elsewhere (owner-only, under the data directory), so a copy of
// the settings carries no usable token. A file that cannot be decrypted (another key, damage)
// reads as none.
class EncryptedFileTokenStore : public TokenStore {
public:
    EncryptedFileTokenStore(std::string directory, std::string keyFile);

    // $XDG_CONFIG_HOME/morvalen-timetable and $XDG_DATA_HOME/morvalen-timetable/token.key
    // (~/.config and ~/.local/share when unset or relative); none without a usable HOME.
    static std::optional<EncryptedFileTokenStore> atDefaultLocation();

    Task<std::optional<std::string>> read(std::string key) override;
    Task<void> write(std::string key, std::string value) override;
    Task<void> remove(std::string key) override;

    // The blocking operations behind the tasks (small files: they run inline).
    std::optional<std::string> readNow(const std::string& key) const;
    void writeNow(const std::string& key, const std::string& value) const;
    void removeNow(const std::string& key) const;

    // Where the secret of key is stored.
    std::string pathOf(const std::string& key) const;
    const std::string& keyFile() const noexcept { return _keyFile; }

private:
    std::string _directory;
    std::string _keyFile;
};

}  // namespace morvalen
