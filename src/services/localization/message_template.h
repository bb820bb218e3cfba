#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The parsed form of the localized texts, as the text generator writes it, and the
// joining of a text with its arguments. Every language shares one pool of literal pieces
// and one list of parsed templates; a language table maps each key to its template.
namespace morvalen::l10n {

enum class ArgumentKind : std::uint8_t { integer, text, value };

enum class SegmentKind : std::uint8_t { literal, argument, plural };

// literal: `offset`/`length` in the pool; argument: `argument` is the parameter index;
// plural: `argument` is the count's parameter index and `offset` the plural block.
struct Segment {
    SegmentKind kind;
    std::uint8_t argument;
    std::uint32_t offset;
    std::uint32_t length;
};

struct SegmentRange {
    std::uint32_t first;
    std::uint32_t count;
};

struct PluralBlock {
    std::uint8_t argument;
    bool hasZero;
    SegmentRange zero;
    SegmentRange one;
    SegmentRange other;
};

struct TextData {
    const char* pool;
    const Segment* segments;
    const PluralBlock* plurals;
    const SegmentRange* messages;
};

struct LanguageTable {
    const char* code;
    const std::uint32_t* messageOfKey;
    // '1' where the language has its own text, '0' where it falls back to English.
    const char* translated;
    const TextData* data;

    bool isTranslated(std::size_t key) const { return translated[key] == '1'; }
    SegmentRange message(std::size_t key) const { return data->messages[messageOfKey[key]]; }
};

struct ArgumentInfo {
    const char* name;
    ArgumentKind kind;
    // Declared but shown by no language (the caller passes it all the same).
    bool unused;
};

struct KeyInfo {
    const char* name;
    std::uint32_t firstArgument;
    std::uint32_t argumentCount;
};

// One argument of a call: an integer, or a text inserted unchanged.
class Argument {
public:
    explicit Argument(long long integer) : _integer(integer), _isInteger(true) {}
    explicit Argument(std::string_view text) : _text(text) {}

    bool isInteger() const noexcept { return _isInteger; }
    long long integer() const noexcept { return _integer; }
    std::string_view text() const { return _text; }

private:
    long long _integer = 0;
    std::string_view _text;
    bool _isInteger = false;
};

// Generated: the eight language tables in the order ca, de, en, es, et, fr, it, pt,
// and the keys in declaration order with their declared arguments.
std::span<const LanguageTable> languageTables();
std::span<const KeyInfo> keyCatalog();
std::span<const ArgumentInfo> argumentsOf(const KeyInfo& key);

// Joins the template of `key` in `table` with `args` (parameter order): integers in plain
// decimal, texts unchanged, each plural block by the plural rules of the table's language.
std::string renderMessage(const LanguageTable& table, std::size_t key, std::span<const Argument> args);

}  // namespace morvalen::l10n
