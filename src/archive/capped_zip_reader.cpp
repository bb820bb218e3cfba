/*
 * Unpacks entries of an in-memory ZIP through libzip and stops as soon as a cap is passed. Opening
 * checks in stages: the entry count is read from the raw bytes, then libzip opens them, then its
 * own count and the declared sizes are checked while the names are collected. Reading trusts none
 * of those sizes and counts the bytes that really come out. The running total lives in the reader
 * and spans all read() calls, so the order and number of reads decide when the whole-archive cap
 * is reached.
 */
#include "archive/capped_zip_reader.h"

#include <zip.h>

namespace morvalen {

struct CappedZipReader::Archive {
    // Discarded, not closed, because nothing is ever written back; libzip releases the source
    // together with the archive.
    zip_t* zip = nullptr;
    ~Archive() {
        if (zip) zip_discard(zip);
    }
};

namespace {

// Reads an unsigned little-endian number: the bytes 10 27 (hex) give 0x2710, which is 10000. The
// cast to unsigned char keeps bytes above 0x7F from being sign-extended. The caller must make sure
// that at + width stays inside the bytes.
std::uint64_t little(std::string_view bytes, std::size_t at, std::size_t width) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) {
        value |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    }
    return value;
}

// The entry count that the end-of-central-directory record declares (its ZIP64 form when the
// plain one is saturated), so an oversized directory is refused before libzip allocates for it.
std::optional<std::uint64_t> declaredEntryCount(std::string_view bytes) {
    constexpr std::size_t recordSize = 22;
    if (bytes.size() < recordSize) return std::nullopt;
    // A trailing comment of up to 65535 bytes may follow the 22-byte record, so the search goes
    // back that far: for 100000 bytes the lowest start is 34443.
    const std::size_t lowest = bytes.size() > recordSize + 65535 ? bytes.size() - recordSize - 65535 : 0;
    // Backwards, so the record nearest the end wins. The start is one too high because the
    // condition decrements before the body runs, which also lets position 0 be tested without the
    // unsigned index wrapping.
    for (std::size_t at = bytes.size() - recordSize + 1; at-- > lowest;) {
        if (bytes.compare(at, 4, "PK\x05\x06") != 0) continue;
        const std::uint64_t count = little(bytes, at + 10, 2);
        // 0xFFFF is a real count unless the 20-byte ZIP64 locator stands directly before the
        // record.
        if (count != 0xFFFF || at < 20 || bytes.compare(at - 20, 4, "PK\x06\x07") != 0) return count;
        const std::uint64_t zip64At = little(bytes, at - 20 + 8, 8);
        // The order matters: the subtraction would wrap if the offset were not first known to lie
        // within the bytes.
        if (zip64At > bytes.size() || bytes.size() - zip64At < 56 || bytes.compare(zip64At, 4, "PK\x06\x06") != 0) {
            return count;
        }
        return little(bytes, static_cast<std::size_t>(zip64At) + 32, 8);
    }
    return std::nullopt;
}

std::string tooMany(std::uint64_t count, std::size_t cap) {
    return "The archive holds " + std::to_string(count) + " entries; at most " + std::to_string(cap) + " are read.";
}

std::string tooLarge(const std::string& what, std::uint64_t cap) {
    return "The archive is refused: " + what + " unpacks to more than " + std::to_string(cap) + " bytes.";
}

}  // namespace

CappedZipReader::CappedZipReader(std::unique_ptr<Archive> archive, ZipCaps caps, std::vector<std::string> names)
    : _archive(std::move(archive)), _caps(caps), _names(std::move(names)) {}
// The moves and the destructor are defaulted here because Archive is an incomplete type in the
// header and unique_ptr needs its full definition to delete it.
CappedZipReader::CappedZipReader(CappedZipReader&&) noexcept = default;
CappedZipReader& CappedZipReader::operator=(CappedZipReader&&) noexcept = default;
CappedZipReader::~CappedZipReader() = default;

std::optional<CappedZipReader> CappedZipReader::open(std::string_view bytes, ZipCaps caps) {
    // Without an end-of-central-directory record the bytes are no archive (libzip would take an
    // empty buffer for an empty one).
    const auto declared = declaredEntryCount(bytes);
    if (!declared) return std::nullopt;
    if (*declared > caps.maxEntries) throw ZipCapError(tooMany(*declared, caps.maxEntries));
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the buffer; it only borrows the caller's bytes.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (!source) {
        zip_error_fini(&error);
        return std::nullopt;
    }
    auto archive = std::make_unique<Archive>();
    archive->zip = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    zip_error_fini(&error);
    if (!archive->zip) {
        // libzip takes over the source only when opening succeeds, so after a failure it has to be
        // freed here.
        zip_source_free(source);
        return std::nullopt;
    }
    const zip_int64_t count = zip_get_num_entries(archive->zip, 0);
    if (count < 0) return std::nullopt;
    // Checked again on the directory libzip really parsed, since the earlier number was only the
    // record's claim.
    if (static_cast<std::uint64_t>(count) > caps.maxEntries) {
        throw ZipCapError(tooMany(static_cast<std::uint64_t>(count), caps.maxEntries));
    }
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(count));
    std::uint64_t declaredTotal = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive->zip, static_cast<zip_uint64_t>(i), 0, &stat) != 0) return std::nullopt;
        std::string name = (stat.valid & ZIP_STAT_NAME) && stat.name ? stat.name : "";
        // An entry without a known size passes here and is held to the caps in read().
        if (stat.valid & ZIP_STAT_SIZE) {
            if (stat.size > caps.maxEntryBytes)
                throw ZipCapError(tooLarge("the entry \"" + name + "\"", caps.maxEntryBytes));
            declaredTotal += stat.size;
            if (declaredTotal > caps.maxTotalBytes) throw ZipCapError(tooLarge("the whole", caps.maxTotalBytes));
        }
        names.push_back(std::move(name));
    }
    return CappedZipReader(std::move(archive), caps, std::move(names));
}

std::string CappedZipReader::read(std::size_t index) {
    // Indexes follow names(), which has one element per directory entry, nameless ones included.
    if (index >= _names.size()) throw ZipReadError("The archive has no entry " + std::to_string(index) + ".");
    zip_file_t* file = zip_fopen_index(_archive->zip, index, 0);
    if (!file) throw ZipReadError("The archive's entry \"" + _names[index] + "\" cannot be unpacked.");
    std::string out;
    char buffer[64 * 1024];
    for (;;) {
        const zip_int64_t got = zip_fread(file, buffer, sizeof buffer);
        if (got < 0) {
            zip_fclose(file);
            throw ZipReadError("The archive's entry \"" + _names[index] + "\" is damaged.");
        }
        if (got == 0) break;
        const auto size = static_cast<std::uint64_t>(got);
        // Tested before the chunk is appended, so the result never grows past the cap; exactly
        // maxEntryBytes is still accepted.
        if (out.size() + size > _caps.maxEntryBytes) {
            zip_fclose(file);
            throw ZipCapError(tooLarge("the entry \"" + _names[index] + "\"", _caps.maxEntryBytes));
        }
        if (_unpacked + size > _caps.maxTotalBytes) {
            zip_fclose(file);
            throw ZipCapError(tooLarge("the whole", _caps.maxTotalBytes));
        }
        // Counts over the reader's whole life: reading one entry twice counts it twice, and the
        // bytes of a read that fails later stay counted.
        _unpacked += size;
        out.append(buffer, static_cast<std::size_t>(got));
    }
    zip_fclose(file);
    return out;
}

}  // namespace morvalen
