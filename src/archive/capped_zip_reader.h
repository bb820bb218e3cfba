#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "exceptions/errors.h"

namespace morvalen {

// An archive asks for more than we unpack: too many entries, or an entry or the whole beyond the
// unpacked-size caps (declared, or found while inflating). Such an archive is refused outright.
class ZipCapError : public FormatError {
public:
    using FormatError::FormatError;
};

// An entry could not be unpacked (damaged data, unsupported method).
class ZipReadError : public FormatError {
public:
    using FormatError::FormatError;
};

struct ZipCaps {
    std::size_t maxEntries = 10000;
    std::uint64_t maxEntryBytes = 0;
    // Over every entry the reader unpacks (and over all declared sizes).
    std::uint64_t maxTotalBytes = 0;
};

// Reads a ZIP archive held in memory, within caps: the entry count and the declared sizes are
// checked when the archive is opened, and the unpacked bytes again while inflating, so an archive
// that lies about its sizes is stopped at the cap too.
class CappedZipReader {
public:
    // None when the bytes are not a readable ZIP archive; ZipCapError when it is one beyond the
    // caps. The bytes must outlive the reader.
    static std::optional<CappedZipReader> open(std::string_view bytes, ZipCaps caps);

    CappedZipReader(CappedZipReader&&) noexcept;
    CappedZipReader& operator=(CappedZipReader&&) noexcept;
    ~CappedZipReader();

    // Entry names in the archive's directory order.
    const std::vector<std::string>& names() const noexcept { return _names; }
    // The unpacked bytes of entry `index`; ZipCapError beyond a cap, ZipReadError when damaged.
    std::string read(std::size_t index);

private:
    struct Archive;
    CappedZipReader(std::unique_ptr<Archive> archive, ZipCaps caps, std::vector<std::string> names);

    std::unique_ptr<Archive> _archive;
    ZipCaps _caps;
    std::vector<std::string> _names;
    std::uint64_t _unpacked = 0;
};

}  // namespace morvalen
