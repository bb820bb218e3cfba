#include "persistence/document_file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "exceptions/errors.h"
#include "persistence/atomic_file.h"
#include "utils/json_structure.h"
#include "utils/utf8_sequence.h"

namespace morvalen {

using Json = nlohmann::ordered_json;

namespace {

// The path's components with "." and empty ones dropped and ".." taken back lexically.
std::vector<std::string> componentsOf(std::string_view path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        const auto end = path.find('/', start);
        const auto part = path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (part == "..") {
            if (!parts.empty()) {
                parts.pop_back();
            }
        } else if (!part.empty() && part != ".") {
            parts.emplace_back(part);
        }
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    return parts;
}

// Builds the same tree as Json::parse from the parser's events, but makes each list and object
// once at its full size when it closes: the plain parser grows them member by member, and every
// growth of an object copies all its keys. Duplicate keys keep the first key's place and the last
// value, as the plain parser does.
class TreeBuilder {
public:
    Json take() { return std::move(_root); }
    TreeExtent extent() const { return {_deepest, _longestText}; }

    bool null() { return _value(nullptr); }
    bool boolean(bool value) { return _value(value); }
    bool number_integer(Json::number_integer_t value) { return _value(value); }
    bool number_unsigned(Json::number_unsigned_t value) { return _value(value); }
    bool number_float(Json::number_float_t value, const Json::string_t& /*text*/) { return _value(value); }
    bool string(Json::string_t& value) {
        _longestText = std::max(_longestText, value.size());
        return _value(value);
    }
    bool binary(Json::binary_t& value) { return _value(Json::binary(std::move(value))); }

    bool start_object(std::size_t /*size*/) {
        _frames.push_back({_values.size(), _keys.size()});
        return true;
    }
    bool key(Json::string_t& value) {
        _hashes.push_back(std::hash<std::string_view>{}(value));
        _keys.push_back(value);
        return true;
    }
    bool end_object() {
        const Frame frame = _frames.back();
        _frames.pop_back();
        Json object(Json::value_t::object);
        auto& members = object.get_ref<Json::object_t&>();
        auto& storage = static_cast<Json::object_t::Container&>(members);
        const std::size_t count = _keys.size() - frame.firstKey;
        storage.reserve(count);
        // Small objects look for a repeated key among the hashes before; large ones keep an index
        // of the keys placed, so a document of one huge object costs no more than its size.
        const bool large = count > 32;
        std::unordered_map<std::string_view, std::size_t> placed;
        if (large) placed.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t at = frame.firstKey + i;
            Json& value = _values[frame.firstValue + i];
            std::optional<std::size_t> repeated;
            if (large) {
                if (const auto found = placed.find(_keys[at]); found != placed.end()) repeated = found->second;
            } else if (_hashRepeats(frame.firstKey, at)) {
                // Earlier keys have moved into the object already: compare with those.
                for (std::size_t j = 0; j < storage.size() && !repeated; ++j) {
                    if (storage[j].first == _keys[at]) repeated = j;
                }
            }
            if (repeated) {
                storage[*repeated].second = std::move(value);
                continue;
            }
            storage.emplace_back(std::move(_keys[at]), std::move(value));
            // The object's storage never grows past its reserve, so the key's text stays put.
            if (large) placed.emplace(storage.back().first, storage.size() - 1);
        }
        _keys.resize(frame.firstKey);
        _hashes.resize(frame.firstKey);
        _values.resize(frame.firstValue);
        return _value(std::move(object));
    }

    bool start_array(std::size_t /*size*/) {
        _frames.push_back({_values.size(), _keys.size()});
        return true;
    }
    bool end_array() {
        const Frame frame = _frames.back();
        _frames.pop_back();
        Json list(Json::value_t::array);
        auto& items = list.get_ref<Json::array_t&>();
        items.reserve(_values.size() - frame.firstValue);
        std::move(_values.begin() + static_cast<std::ptrdiff_t>(frame.firstValue), _values.end(),
                  std::back_inserter(items));
        _values.resize(frame.firstValue);
        return _value(std::move(list));
    }

    template <class Exception>
    bool parse_error(std::size_t /*position*/, const std::string& /*token*/, const Exception& error) {
        throw error;
    }

private:
    struct Frame {
        std::size_t firstValue;
        std::size_t firstKey;
    };

    template <class Value>
    bool _value(Value&& value) {
        // A value's level is the number of containers open around it.
        _deepest = std::max(_deepest, static_cast<int>(_frames.size()));
        if (_frames.empty()) {
            _root = Json(std::forward<Value>(value));
        } else {
            _values.emplace_back(std::forward<Value>(value));
        }
        return true;
    }

    // Whether a member of the open object before the one at `at` may have the same key: the
    // hashes spare comparing texts for all other keys.
    bool _hashRepeats(std::size_t first, std::size_t at) const {
        for (std::size_t i = first; i < at; ++i) {
            if (_hashes[i] == _hashes[at]) return true;
        }
        return false;
    }

    Json _root;
    int _deepest = 0;
    std::size_t _longestText = 0;
    std::vector<Frame> _frames;
    std::vector<Json> _values;
    std::vector<std::string> _keys;
    std::vector<std::size_t> _hashes;
};

// A reader of plain well-formed documents that feeds the tree builder without the general
// parser's per-character token buffer. It accepts only what the general parser accepts and gives
// the same values; on anything else (a syntax error, a byte-order mark, a number out of range, an
// unpaired surrogate) it gives up, and the general parser reads the text again and reports.
class PlainDocumentReader {
public:
    PlainDocumentReader(std::string_view text, TreeBuilder& builder)
        : _p(text.data()), _end(text.data() + text.size()), _builder(builder) {}

    bool read() {
        if (_p != _end && static_cast<unsigned char>(*_p) == 0xEF) return false;  // a byte-order mark
        std::vector<char> open;                                                   // '{' or '[' per open container
        for (;;) {
            _skipSpace();
            if (_p == _end) return false;
            // A value.
            const char c = *_p;
            if (c == '{') {
                ++_p;
                _builder.start_object(0);
                _skipSpace();
                if (_p != _end && *_p == '}') {
                    ++_p;
                    _builder.end_object();
                } else {
                    open.push_back('{');
                    if (!_key()) return false;
                    continue;
                }
            } else if (c == '[') {
                ++_p;
                _builder.start_array(0);
                _skipSpace();
                if (_p != _end && *_p == ']') {
                    ++_p;
                    _builder.end_array();
                } else {
                    open.push_back('[');
                    continue;
                }
            } else if (c == '"') {
                ++_p;
                if (!_text()) return false;
                _builder.string(_buffer);
            } else if (c == 't') {
                if (!_literal("true")) return false;
                _builder.boolean(true);
            } else if (c == 'f') {
                if (!_literal("false")) return false;
                _builder.boolean(false);
            } else if (c == 'n') {
                if (!_literal("null")) return false;
                _builder.null();
            } else if (!_number()) {
                return false;
            }
            // After a value: the next member or item, or the end of one or more containers.
            for (;;) {
                _skipSpace();
                if (open.empty()) return _p == _end;
                if (_p == _end) return false;
                const char next = *_p++;
                if (next == ',') {
                    if (open.back() == '{' && !_key()) return false;
                    break;
                }
                if (next != (open.back() == '{' ? '}' : ']')) return false;
                if (open.back() == '{') {
                    _builder.end_object();
                } else {
                    _builder.end_array();
                }
                open.pop_back();
            }
        }
    }

private:
    void _skipSpace() {
        while (_p != _end && (*_p == ' ' || *_p == '\n' || *_p == '\r' || *_p == '\t')) ++_p;
    }

    bool _literal(std::string_view word) {
        if (static_cast<std::size_t>(_end - _p) < word.size() || std::string_view(_p, word.size()) != word) {
            return false;
        }
        _p += word.size();
        return true;
    }

    // A member's key and its colon.
    bool _key() {
        _skipSpace();
        if (_p == _end || *_p != '"') return false;
        ++_p;
        if (!_text()) return false;
        _builder.key(_buffer);
        _skipSpace();
        if (_p == _end || *_p != ':') return false;
        ++_p;
        return true;
    }

    static int _hexDigit(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    // Four hex digits after "\u".
    bool _codeUnit(unsigned& unit) {
        if (_end - _p < 4) return false;
        unit = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = _hexDigit(*_p++);
            if (digit < 0) return false;
            unit = unit * 16 + static_cast<unsigned>(digit);
        }
        return true;
    }

    void _appendCodePoint(unsigned point) {
        if (point < 0x80) {
            _buffer += static_cast<char>(point);
        } else if (point < 0x800) {
            _buffer += static_cast<char>(0xC0 | (point >> 6));
            _buffer += static_cast<char>(0x80 | (point & 0x3F));
        } else if (point < 0x10000) {
            _buffer += static_cast<char>(0xE0 | (point >> 12));
            _buffer += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
            _buffer += static_cast<char>(0x80 | (point & 0x3F));
        } else {
            _buffer += static_cast<char>(0xF0 | (point >> 18));
            _buffer += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
            _buffer += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
            _buffer += static_cast<char>(0x80 | (point & 0x3F));
        }
    }

    bool _escape() {
        if (_p == _end) return false;
        switch (*_p++) {
            case '"':
                _buffer += '"';
                return true;
            case '\\':
                _buffer += '\\';
                return true;
            case '/':
                _buffer += '/';
                return true;
            case 'b':
                _buffer += '\b';
                return true;
            case 'f':
                _buffer += '\f';
                return true;
            case 'n':
                _buffer += '\n';
                return true;
            case 'r':
                _buffer += '\r';
                return true;
            case 't':
                _buffer += '\t';
                return true;
            case 'u': {
                unsigned unit = 0;
                if (!_codeUnit(unit)) return false;
                if (unit >= 0xDC00 && unit <= 0xDFFF) return false;
                if (unit >= 0xD800 && unit <= 0xDBFF) {
                    unsigned low = 0;
                    if (_end - _p < 2 || _p[0] != '\\' || _p[1] != 'u') return false;
                    _p += 2;
                    if (!_codeUnit(low) || low < 0xDC00 || low > 0xDFFF) return false;
                    unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                }
                _appendCodePoint(unit);
                return true;
            }
            default:
                return false;
        }
    }

    // One well-formed UTF-8 sequence of two to four bytes, copied as it is.
    bool _multiByte() {
        const std::size_t length =
            text::utf8SequenceLength(std::string_view(_p, static_cast<std::size_t>(_end - _p)), 0);
        if (length < 2) return false;
        _buffer.append(_p, length);
        _p += static_cast<std::ptrdiff_t>(length);
        return true;
    }

    // The rest of a text after its opening quote, into _buffer.
    bool _text() {
        _buffer.clear();
        for (;;) {
            const char* run = _p;
            while (_p != _end) {
                const auto c = static_cast<unsigned char>(*_p);
                if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
                ++_p;
            }
            _buffer.append(run, static_cast<std::size_t>(_p - run));
            if (_p == _end) return false;
            const auto c = static_cast<unsigned char>(*_p);
            if (c == '"') {
                ++_p;
                return true;
            }
            if (c == '\\') {
                ++_p;
                if (!_escape()) return false;
            } else if (c < 0x20 || !_multiByte()) {
                return false;
            }
        }
    }

    static bool _isDigit(char c) { return c >= '0' && c <= '9'; }

    // A number as the general parser types it: a whole number is unsigned when it is not
    // negative, signed when it is, and a real when it has a fraction or exponent or does not fit.
    bool _number() {
        const char* start = _p;
        const bool negative = *_p == '-';
        if (negative) ++_p;
        if (_p == _end || !_isDigit(*_p)) return false;
        if (*_p == '0') {
            ++_p;
        } else {
            while (_p != _end && _isDigit(*_p)) ++_p;
        }
        bool whole = true;
        if (_p != _end && *_p == '.') {
            whole = false;
            ++_p;
            if (_p == _end || !_isDigit(*_p)) return false;
            while (_p != _end && _isDigit(*_p)) ++_p;
        }
        if (_p != _end && (*_p == 'e' || *_p == 'E')) {
            whole = false;
            ++_p;
            if (_p != _end && (*_p == '+' || *_p == '-')) ++_p;
            if (_p == _end || !_isDigit(*_p)) return false;
            while (_p != _end && _isDigit(*_p)) ++_p;
        }
        if (whole) {
            if (negative) {
                std::int64_t value = 0;
                const auto [at, error] = std::from_chars(start, _p, value);
                if (error == std::errc() && at == _p) return _builder.number_integer(value);
            } else {
                std::uint64_t value = 0;
                const auto [at, error] = std::from_chars(start, _p, value);
                if (error == std::errc() && at == _p) return _builder.number_unsigned(value);
            }
        }
        double value = 0;
        const auto [at, error] = std::from_chars(start, _p, value);
        if (error != std::errc() || at != _p || !std::isfinite(value)) return false;
        static const Json::string_t none;
        return _builder.number_float(value, none);
    }

    const char* _p;
    const char* const _end;
    TreeBuilder& _builder;
    std::string _buffer;
};

}  // namespace

namespace {

// Atomics: the caps are read on the workers that load and write documents.
std::atomic<std::size_t> limitFileBytes{maxDocumentFileBytes};
std::atomic<int> limitNesting{maxDocumentNesting};
std::atomic<std::size_t> limitElements{maxDocumentElements};

void setDocumentLimits(const DocumentLimits& limits) {
    limitFileBytes = limits.fileBytes;
    limitNesting = limits.nesting;
    limitElements = limits.elements;
}

}  // namespace

DocumentLimits documentLimits() {
    return {limitFileBytes.load(), limitNesting.load(), limitElements.load()};
}

ScopedDocumentLimits::ScopedDocumentLimits(DocumentLimits lowered) : _previous(documentLimits()) {
    setDocumentLimits(lowered);
}

ScopedDocumentLimits::~ScopedDocumentLimits() {
    setDocumentLimits(_previous);
}

std::optional<std::string> documentTextProblem(std::string_view text) {
    const DocumentLimits limits = documentLimits();
    if (text.size() > limits.fileBytes) {
        return std::to_string(text.size()) + " bytes (max " + std::to_string(limits.fileBytes) + ")";
    }
    return jsonStructureProblem(text, limits.nesting, limits.elements);
}

std::string unsavableDocumentMessage(const std::string& reason) {
    return "The document cannot be saved because it could not be opened again (" + reason +
           "). The file on disk was not changed.";
}

void refuseUnreadableDocumentText(std::string_view text) {
    if (const auto problem = documentTextProblem(text)) throw FormatError(unsavableDocumentMessage(*problem));
}

void writeDocumentText(const std::string& path, std::string_view text, const JsonStructure& structure) {
    const DocumentLimits limits = documentLimits();
    if (text.size() > limits.fileBytes || structure.deepestLevel > limits.nesting ||
        structure.elements > limits.elements) {
        // The reason is the one the readers would give, in their words.
        refuseUnreadableDocumentText(text);
    }
    writeFileAtomically(path, text);
}

Json parseDocumentText(std::string_view text) {
    TreeExtent extent;
    return parseDocumentText(text, extent);
}

Json parseDocumentText(std::string_view text, TreeExtent& extent) {
    // The tree is built without recursion; the limits keep every later walk of the tree (the size
    // guard, the readers) within a safe depth and the tree within a sane size.
    const DocumentLimits limits = documentLimits();
    if (const auto problem = jsonStructureProblem(text, limits.nesting, limits.elements)) {
        throw FormatError("Invalid JSON format: " + *problem);
    }
    {
        TreeBuilder builder;
        if (PlainDocumentReader(text, builder).read()) {
            extent = builder.extent();
            return builder.take();
        }
    }
    try {
        TreeBuilder builder;
        Json::sax_parse(text.begin(), text.end(), &builder);
        extent = builder.extent();
        return builder.take();
    } catch (const Json::exception& error) {
        throw FormatError(std::string("Invalid JSON format: ") + error.what());
    }
}

void writeAutolocatedAsFree(Json& body) {
    // An explicit stack: bodies may be deep, and the walk must not depend on the call stack.
    std::vector<Json*> pending{&body};
    while (!pending.empty()) {
        Json* value = pending.back();
        pending.pop_back();
        if (value->is_object()) {
            if (value->contains("status") && value->contains("day") && value->contains("hour")) {
                Json& status = (*value)["status"];
                if (status.is_number() && status == 2) {
                    status = 4;
                }
            }
        }
        // Iterating an object or a list visits its values.
        for (auto& child : *value) {
            if (child.is_structured()) {
                pending.push_back(&child);
            }
        }
    }
}

std::string systemTemporaryDirectory() {
    const char* tmp = std::getenv("TMPDIR");
    std::string directory = (tmp != nullptr && tmp[0] == '/') ? std::string(tmp) : std::string("/tmp");
    while (directory.size() > 1 && directory.back() == '/') {
        directory.pop_back();
    }
    return directory;
}

std::string temporaryDocumentsDirectory() {
    const std::string directory =
        systemTemporaryDirectory() + "/morvalen-timetable-" + std::to_string(static_cast<long>(::getuid()));
    if (::mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST) {
        throwOsFileError("Cannot create directory", directory, errno);
    }
    // Someone else may have made the name first in a shared folder: use it only when it is a real
    // directory of ours that nobody else can enter.
    struct stat info {};
    if (::lstat(directory.c_str(), &info) != 0) {
        throwOsFileError("Cannot use directory", directory, errno);
    }
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid() || (info.st_mode & 077) != 0) {
        throw OsFileError("Temporary documents directory is not private to this user: " + directory, EPERM, directory);
    }
    return directory;
}

std::string createTemporaryDocumentPath(const Clock& clock) {
    const std::string directory = temporaryDocumentsDirectory();
    auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(clock.wallNow().time_since_epoch()).count();
    for (int attempt = 0; attempt < 1000; ++attempt, ++millis) {
        const std::string path = directory + "/untitled_" + std::to_string(millis) + ".mvx";
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        if (errno != EEXIST) {
            throwOsFileError("Cannot create file", path, errno);
        }
    }
    throw FileSystemError("Cannot create a temporary document in " + directory);
}

bool pathIsInside(std::string_view path, std::string_view directory) {
    if (path.empty() || directory.empty()) {
        return false;
    }
    const auto inner = componentsOf(path);
    const auto outer = componentsOf(directory);
    if (inner.size() <= outer.size()) {
        return false;
    }
    for (std::size_t i = 0; i < outer.size(); ++i) {
        if (inner[i] != outer[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace morvalen
