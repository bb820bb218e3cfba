#!/usr/bin/env python3
"""Generates the localized text tables (the accessor `S`) from assets/l10n/<code>.json.

Source format, one JSON object per language:
  "key": "text"                      a plain text
  "key": "Opened: {fileName}"        a text with arguments; in en.json only, followed by
  "@key": {"args": [{"name": "fileName", "kind": "text"}]}
                                     its declaration in parameter order; kinds: int, text, value.
                                     An argument that no language shows carries "unused": true.
  "{count, plural, zero{..} one{..} other{..}}"   a plural choice on an int argument
  "'{'" and "'}'" are literal braces; "''" is an apostrophe next to such an escape.

Every other language gives every one of English's keys (a missing key fails the build) and
uses exactly the arguments that English's text uses.

Writes into the output directory:
  s.h       the class S, one member function per key, and its eight language classes
  s.cpp     the member functions
  s_data.cpp the parsed templates of every language and the key catalogue

Exits with status 1 and one line per fault (file and key named) when a source is wrong.
Standard library only: this runs inside the build.
"""

import argparse
import json
import os
import re
import sys

LANGUAGES = ["ca", "de", "en", "es", "et", "fr", "it", "pt"]
CLASS_NAMES = {code: "S" + code[0].upper() + code[1:] for code in LANGUAGES}
KINDS = {"int": "integer", "text": "text", "value": "value"}
PLURAL_FORMS = ("zero", "one", "other")
IDENTIFIER = re.compile(r"[a-z][A-Za-z0-9]*\Z")

# Names that cannot be C++ identifiers as they stand (keywords, alternative tokens,
# contextual keywords of modules, macros of the C library); they get a trailing "_".
RESERVED = set("""
alignas alignof and and_eq asm auto bitand bitor bool break case catch char char8_t char16_t
char32_t class compl concept const consteval constexpr constinit const_cast continue co_await
co_return co_yield decltype default delete do double dynamic_cast else enum explicit export
extern false float for friend goto if inline int long mutable namespace new noexcept not not_eq
nullptr operator or or_eq private protected public register reinterpret_cast requires return
short signed sizeof static static_assert static_cast struct switch template this thread_local
throw true try typedef typeid typename union unsigned using virtual void volatile wchar_t while
xor xor_eq import module
assert errno major minor makedev stdin stdout stderr unix linux
""".split())
# Members of S itself, which no key may shadow.
MEMBER_NAMES = {"localeName", "of"}


class SourceError(Exception):
    pass


def cpp_name(name):
    return name + "_" if name in RESERVED else name


# ---------------------------------------------------------------------------
# Reading


def _reject_duplicates(pairs):
    seen = set()
    for key, _ in pairs:
        if key in seen:
            raise SourceError(f"duplicate key '{key}'")
        seen.add(key)
    return dict(pairs)  # dicts keep the file's order


def read_source(path):
    try:
        with open(path, encoding="utf-8") as f:
            text = f.read()
    except UnicodeDecodeError as e:
        raise SourceError(f"not valid UTF-8 ({e.reason} at byte {e.start})")
    try:
        pairs = json.loads(text, object_pairs_hook=_reject_duplicates)
    except json.JSONDecodeError as e:
        raise SourceError(f"malformed JSON at line {e.lineno}, column {e.colno}: {e.msg}")
    if not isinstance(pairs, dict):
        raise SourceError("the file must hold one JSON object")
    return list(pairs.items())


# ---------------------------------------------------------------------------
# Parsing a text into segments


class Literal:
    def __init__(self, text):
        self.text = text


class Placeholder:
    def __init__(self, name):
        self.name = name


class Plural:
    def __init__(self, name, forms):
        self.name = name
        self.forms = forms  # form name -> list of segments


class TextParser:
    def __init__(self, text):
        self.text = text
        self.pos = 0

    def fail(self, message):
        raise SourceError(f"{message} (at character {self.pos + 1} of {self.text!r})")

    def _brace_escape_at(self, i):
        return self.text[i:i + 3] in ("'{'", "'}'")

    def parse(self):
        segments = self._segments(top_level=True)
        if self.pos != len(self.text):
            self.fail("unexpected '}'")
        return segments

    def _segments(self, top_level):
        out = []
        buf = []
        after_escape = False
        t = self.text
        while self.pos < len(t):
            c = t[self.pos]
            if self._brace_escape_at(self.pos):
                buf.append(t[self.pos + 1])
                self.pos += 3
                after_escape = True
                continue
            if t.startswith("''", self.pos) and (after_escape or self._brace_escape_at(self.pos + 2)):
                buf.append("'")
                self.pos += 2
                after_escape = True
                continue
            after_escape = False
            if c == "{":
                if buf:
                    out.append(Literal("".join(buf)))
                    buf = []
                out.append(self._placeholder())
                continue
            if c == "}":
                if top_level:
                    self.fail("unexpected '}' (write a literal brace as '}')")
                break
            buf.append(c)
            self.pos += 1
        if buf:
            out.append(Literal("".join(buf)))
        return out

    def _skip_blanks(self):
        while self.pos < len(self.text) and self.text[self.pos] in " \t\n":
            self.pos += 1

    def _word(self):
        m = re.compile(r"[A-Za-z][A-Za-z0-9]*").match(self.text, self.pos)
        if not m:
            return None
        self.pos = m.end()
        return m.group(0)

    def _placeholder(self):
        self.pos += 1  # '{'
        self._skip_blanks()
        name = self._word()
        if name is None:
            self.fail("'{' must open an argument such as {count} (write a literal brace as '{')")
        if not IDENTIFIER.match(name):
            self.fail(f"argument name '{name}' is not lowerCamelCase")
        self._skip_blanks()
        if self.pos < len(self.text) and self.text[self.pos] == "}":
            self.pos += 1
            return Placeholder(name)
        if self.pos >= len(self.text) or self.text[self.pos] != ",":
            self.fail(f"argument {{{name}}} is not closed")
        self.pos += 1
        self._skip_blanks()
        kind = self._word()
        if kind != "plural":
            self.fail(f"argument {{{name}, ...}} has format '{kind}'; only 'plural' is known")
        self._skip_blanks()
        if self.pos >= len(self.text) or self.text[self.pos] != ",":
            self.fail(f"plural block of {name} needs ',' after 'plural'")
        self.pos += 1
        forms = {}
        while True:
            self._skip_blanks()
            if self.pos >= len(self.text):
                self.fail(f"plural block of {name} is not closed")
            if self.text[self.pos] == "}":
                self.pos += 1
                break
            form = self._word()
            if form not in PLURAL_FORMS:
                self.fail(f"plural block of {name} has unknown form '{form}' (forms: zero, one, other)")
            if form in forms:
                self.fail(f"plural block of {name} repeats the form '{form}'")
            self._skip_blanks()
            if self.pos >= len(self.text) or self.text[self.pos] != "{":
                self.fail(f"plural form '{form}' of {name} needs its text in braces")
            self.pos += 1
            forms[form] = self._segments(top_level=False)
            if self.pos >= len(self.text) or self.text[self.pos] != "}":
                self.fail(f"plural form '{form}' of {name} is not closed")
            self.pos += 1
        for needed in ("one", "other"):
            if needed not in forms:
                self.fail(f"plural block of {name} lacks the form '{needed}'")
        return Plural(name, forms)


def parse_text(text):
    return TextParser(text).parse()


def referenced(segments, plural_names=None, all_names=None):
    """Argument names a text uses, and those it uses as a plural count."""
    if plural_names is None:
        plural_names, all_names = set(), set()
    for s in segments:
        if isinstance(s, Placeholder):
            all_names.add(s.name)
        elif isinstance(s, Plural):
            all_names.add(s.name)
            plural_names.add(s.name)
            for form in s.forms.values():
                referenced(form, plural_names, all_names)
    return all_names, plural_names


# ---------------------------------------------------------------------------
# Checking


class Key:
    def __init__(self, name):
        self.name = name
        self.args = []  # list of (name, kind, unused)
        self.texts = {}  # language -> segments
        self.index = 0

    def arg_index(self, name):
        return [a[0] for a in self.args].index(name)

    def kind_of(self, name):
        return self.args[self.arg_index(name)][1]


def load(source_dir, errors):
    files = {}
    for entry in sorted(os.listdir(source_dir)):
        if entry.endswith(".json"):
            code = entry[:-5]
            if code not in LANGUAGES:
                errors.append(f"{entry}: not one of the languages {', '.join(LANGUAGES)}")
                continue
            files[code] = os.path.join(source_dir, entry)
    for code in LANGUAGES:
        if code not in files:
            errors.append(f"{code}.json: missing (every language needs a file, even an empty object)")
    sources = {}
    for code, path in files.items():
        try:
            sources[code] = read_source(path)
        except SourceError as e:
            errors.append(f"{code}.json: {e}")
    return sources


def _parse_declaration(key, value, errors):
    where = f"en.json: key '@{key}'"
    if not isinstance(value, dict) or set(value) - {"args"} or "args" not in value:
        errors.append(f'{where}: a declaration is {{"args": [{{"name": ..., "kind": ...}}]}}')
        return None
    args = value["args"]
    if not isinstance(args, list):
        errors.append(f"{where}: 'args' must be a list")
        return None
    out = []
    for a in args:
        if not isinstance(a, dict) or set(a) - {"name", "kind", "unused"} or "name" not in a or "kind" not in a:
            errors.append(f"{where}: each argument is {{\"name\": ..., \"kind\": ...}} (got {json.dumps(a)})")
            return None
        name, kind, unused = a["name"], a["kind"], a.get("unused", False)
        if not isinstance(name, str) or not IDENTIFIER.match(name):
            errors.append(f"{where}: argument name {json.dumps(name)} is not lowerCamelCase")
            return None
        if kind not in KINDS:
            errors.append(f"{where}: argument '{name}' has kind {json.dumps(kind)} (kinds: int, text, value)")
            return None
        if unused is not True and unused is not False:
            errors.append(f"{where}: 'unused' of argument '{name}' must be true or false")
            return None
        if name in [o[0] for o in out]:
            errors.append(f"{where}: argument '{name}' is declared twice")
            return None
        out.append((name, kind, unused))
    if len(out) > 32:
        errors.append(f"{where}: at most 32 arguments")
        return None
    return out


def check_english(pairs, errors):
    keys = []
    by_name = {}
    previous = None
    for name, value in pairs:
        if name.startswith("@"):
            target = name[1:]
            if previous is None or previous.name != target:
                errors.append(f"en.json: key '{name}': a declaration must follow its key '{target}'")
                continue
            decl = _parse_declaration(target, value, errors)
            if decl is not None:
                previous.args = decl
                previous.declared = True
            continue
        if not IDENTIFIER.match(name):
            errors.append(f"en.json: key '{name}': a key is a lowerCamelCase name")
            previous = None
            continue
        if name in MEMBER_NAMES:
            errors.append(f"en.json: key '{name}': the name is taken by a member of S")
            previous = None
            continue
        if not isinstance(value, str):
            errors.append(f"en.json: key '{name}': the text must be a string")
            previous = None
            continue
        key = Key(name)
        key.declared = False
        try:
            key.texts["en"] = parse_text(value)
        except SourceError as e:
            errors.append(f"en.json: key '{name}': {e}")
            previous = key  # its declaration still belongs to it
            continue
        keys.append(key)
        by_name[name] = key
        previous = key
    taken = {}
    for key in keys:
        used, plurals = referenced(key.texts["en"])
        declared = {a[0] for a in key.args}
        expected = {a[0] for a in key.args if not a[2]}
        where = f"en.json: key '{key.name}'"
        clash = cpp_name(key.name)
        if clash in taken:
            errors.append(f"{where}: its accessor name '{clash}' clashes with key '{taken[clash]}'")
        taken[clash] = key.name
        if used and not key.declared:
            errors.append(f"{where}: uses {_names(used)} but has no '@{key.name}' declaration")
            continue
        if used != expected:
            parts = []
            if used - declared:
                parts.append(f"uses undeclared {_names(used - declared)}")
            if (used & declared) - expected:
                parts.append(f"uses {_names((used & declared) - expected)} declared as unused")
            if expected - used:
                parts.append(f"never uses declared {_names(expected - used)}"
                             " (mark an argument no language shows with \"unused\": true)")
            errors.append(f"{where}: placeholders differ from the declaration: {'; '.join(parts)}")
        for p in sorted(plurals & declared):
            if key.kind_of(p) != "int":
                errors.append(f"{where}: plural argument '{p}' must be declared with kind int")
    return keys, by_name


def check_translation(code, pairs, by_name, errors):
    for name, value in pairs:
        where = f"{code}.json: key '{name}'"
        if name.startswith("@"):
            errors.append(f"{where}: declarations belong in en.json only")
            continue
        key = by_name.get(name)
        if key is None:
            errors.append(f"{where}: English has no such key")
            continue
        if not isinstance(value, str):
            errors.append(f"{where}: the text must be a string")
            continue
        try:
            segments = parse_text(value)
        except SourceError as e:
            errors.append(f"{where}: {e}")
            continue
        used, plurals = referenced(segments)
        en_used, _ = referenced(key.texts["en"])
        declared = {a[0] for a in key.args}
        if used - declared:
            errors.append(f"{where}: placeholder {_names(used - declared)} is not declared in English"
                          f" (arguments: {_names(declared) or 'none'})")
            continue
        if used != en_used:
            errors.append(f"{where}: uses {_names(used) or 'no argument'} where English uses"
                          f" {_names(en_used) or 'no argument'}")
            continue
        bad = sorted(p for p in plurals if key.kind_of(p) != "int")
        if bad:
            errors.append(f"{where}: plural argument '{bad[0]}' is not an int argument in English")
            continue
        key.texts[code] = segments


def _names(names):
    return ", ".join("{" + n + "}" for n in sorted(names))


# ---------------------------------------------------------------------------
# Writing


def c_string(text):
    out = []
    for byte in text.encode("utf-8"):
        ch = chr(byte)
        if ch == "\\":
            out.append("\\\\")
        elif ch == '"':
            out.append('\\"')
        elif ch == "\n":
            out.append("\\n")
        elif ch == "?":
            out.append("\\?")  # no trigraph or digraph surprises
        elif 32 <= byte < 127:
            out.append(ch)
        else:
            out.append(f"\\{byte:03o}")
    return '"' + "".join(out) + '"'


class DataWriter:
    def __init__(self):
        self.pool = []
        self.pool_size = 0
        self.pool_index = {}
        self.segments = []  # (kind, argument, offset, length)
        self.plurals = []
        self.messages = []  # (first, count)
        self.message_index = {}

    def literal(self, text):
        data = text.encode("utf-8")
        if text not in self.pool_index:
            self.pool_index[text] = self.pool_size
            self.pool.append(text)
            self.pool_size += len(data)
        return self.pool_index[text], len(data)

    def segment_range(self, key, segments):
        # Segments of one range are consecutive; nested plural forms are written after them.
        first = len(self.segments)
        self.segments.extend([None] * len(segments))
        for i, s in enumerate(segments):
            if isinstance(s, Literal):
                offset, length = self.literal(s.text)
                self.segments[first + i] = ("literal", 0, offset, length)
            elif isinstance(s, Placeholder):
                self.segments[first + i] = ("argument", key.arg_index(s.name), 0, 0)
            else:
                ranges = {}
                for form in PLURAL_FORMS:
                    if form in s.forms:
                        ranges[form] = self.segment_range(key, s.forms[form])
                block = len(self.plurals)
                self.plurals.append((key.arg_index(s.name), "zero" in ranges,
                                     ranges.get("zero", (0, 0)), ranges["one"], ranges["other"]))
                self.segments[first + i] = ("plural", key.arg_index(s.name), block, 0)
        return first, len(segments)

    def message(self, key, segments, signature):
        if signature not in self.message_index:
            self.message_index[signature] = len(self.messages)
            self.messages.append(self.segment_range(key, segments))
        return self.message_index[signature]


def signature_of(key, segments):
    def walk(segs):
        out = []
        for s in segs:
            if isinstance(s, Literal):
                out.append(("L", s.text))
            elif isinstance(s, Placeholder):
                out.append(("A", key.arg_index(s.name)))
            else:
                out.append(("P", key.arg_index(s.name),
                            tuple((f, walk(s.forms[f])) for f in PLURAL_FORMS if f in s.forms)))
        return tuple(out)
    return walk(segments)


def parameter_list(key):
    params = []
    for name, kind, unused in key.args:
        ctype = "long long" if kind == "int" else "std::string_view"
        params.append(f"{ctype} /*{name}*/" if unused else f"{ctype} {cpp_name(name)}")
    return ", ".join(params)


def declaration_list(key):
    return ", ".join(("long long " if kind == "int" else "std::string_view ") + cpp_name(name)
                     for name, kind, _ in key.args)


HEADER_NOTE = "// Generated by tools/generate_l10n.py from assets/l10n/*.json. Do not edit.\n"


def write_header(keys):
    lines = [HEADER_NOTE, "#pragma once\n\n#include <string>\n#include <string_view>\n\n",
             "namespace morvalen {\n\nnamespace l10n {\nstruct LanguageTable;\n}\n\n",
             "// The table of the program's texts in one language: one member per message key.\n",
             "// A table is a small immutable value; copies share the static text data.\n",
             "class S {\npublic:\n",
             "    // The table's language code: \"ca\", \"de\", \"en\", \"es\", \"et\", \"fr\", \"it\" or \"pt\".\n",
             "    std::string localeName() const;\n",
             "    // The table in force for the caller; without screens, the process-wide table.\n",
             "    static S of();\n\n"]
    for key in keys:
        lines.append(f"    std::string {cpp_name(key.name)}({declaration_list(key)}) const;\n")
    lines.append("\nprotected:\n    explicit S(const l10n::LanguageTable& table) : _table(&table) {}\n\n")
    lines.append("private:\n    const l10n::LanguageTable* _table;\n};\n\n")
    for code in LANGUAGES:
        cls = CLASS_NAMES[code]
        lines.append(f"class {cls} : public S {{\npublic:\n    {cls}();\n}};\n\n")
    lines.append("}  // namespace morvalen\n")
    return "".join(lines)


def write_accessors(keys):
    lines = [HEADER_NOTE, '#include "generated/s.h"\n\n#include "services/localization/message_template.h"\n\n',
             "namespace morvalen {\n\n",
             "std::string S::localeName() const { return _table->code; }\n\n"]
    for key in keys:
        name = cpp_name(key.name)
        if not key.args:
            lines.append(f"std::string S::{name}() const {{ return l10n::renderMessage(*_table, {key.index}, {{}}); }}\n")
            continue
        values = []
        for arg, kind, unused in key.args:
            if unused:
                values.append("l10n::Argument(0LL)" if kind == "int" else "l10n::Argument(std::string_view())")
            else:
                values.append(f"l10n::Argument({cpp_name(arg)})")
        lines.append(f"std::string S::{name}({parameter_list(key)}) const {{\n"
                     f"    const l10n::Argument args[] = {{{', '.join(values)}}};\n"
                     f"    return l10n::renderMessage(*_table, {key.index}, args);\n}}\n")
    lines.append("\n")
    for i, code in enumerate(LANGUAGES):
        lines.append(f"{CLASS_NAMES[code]}::{CLASS_NAMES[code]}() : S(l10n::languageTables()[{i}]) {{}}\n")
    lines.append("\n}  // namespace morvalen\n")
    return "".join(lines)


def write_data(keys):
    data = DataWriter()
    per_language = {}
    for code in LANGUAGES:
        indices, translated = [], []
        for key in keys:
            segments = key.texts.get(code, key.texts["en"])
            indices.append(data.message(key, segments, signature_of(key, segments)))
            translated.append(code == "en" or code in key.texts)
        per_language[code] = (indices, translated)

    out = [HEADER_NOTE, '#include "services/localization/message_template.h"\n\n',
           "namespace morvalen::l10n {\nnamespace {\n\n"]
    out.append("constexpr char kPool[] =\n")
    for text in data.pool:
        out.append(f"    {c_string(text)}\n")
    if not data.pool:
        out.append('    ""\n')
    out.append(";\n\n")
    kind_names = {"literal": "SegmentKind::literal", "argument": "SegmentKind::argument",
                  "plural": "SegmentKind::plural"}
    out.append("constexpr Segment kSegments[] = {\n")
    for kind, arg, offset, length in data.segments:
        out.append(f"    {{{kind_names[kind]}, {arg}, {offset}, {length}}},\n")
    if not data.segments:
        out.append("    {SegmentKind::literal, 0, 0, 0},\n")
    out.append("};\n\n")
    out.append("constexpr PluralBlock kPlurals[] = {\n")
    for arg, has_zero, zero, one, other in data.plurals:
        out.append(f"    {{{arg}, {'true' if has_zero else 'false'}, {{{zero[0]}, {zero[1]}}}, "
                   f"{{{one[0]}, {one[1]}}}, {{{other[0]}, {other[1]}}}}},\n")
    if not data.plurals:
        out.append("    {0, false, {0, 0}, {0, 0}, {0, 0}},\n")
    out.append("};\n\n")
    out.append("constexpr SegmentRange kMessages[] = {\n")
    for first, count in data.messages:
        out.append(f"    {{{first}, {count}}},\n")
    out.append("};\n\n")
    out.append("constexpr TextData kData{kPool, kSegments, kPlurals, kMessages};\n\n")
    for code in LANGUAGES:
        indices, translated = per_language[code]
        out.append(f"constexpr std::uint32_t kMessageOfKey_{code}[] = {{\n")
        for i in range(0, len(indices), 16):
            out.append("    " + ", ".join(str(v) for v in indices[i:i + 16]) + ",\n")
        if not indices:
            out.append("    0,\n")
        out.append("};\n")
        flags = "".join("1" if t else "0" for t in translated)
        out.append(f"constexpr char kTranslated_{code}[] =\n")
        for i in range(0, len(flags), 64):
            out.append(f'    "{flags[i:i + 64]}"\n')
        if not flags:
            out.append('    ""\n')
        out.append(";\n\n")

    out.append("constexpr ArgumentInfo kArguments[] = {\n")
    arg_first = []
    count = 0
    for key in keys:
        arg_first.append(count)
        for name, kind, unused in key.args:
            out.append(f'    {{"{name}", ArgumentKind::{KINDS[kind]}, {"true" if unused else "false"}}},\n')
            count += 1
    if count == 0:
        out.append('    {"", ArgumentKind::text, false},\n')
    out.append("};\n\n")
    out.append("constexpr KeyInfo kKeys[] = {\n")
    for key, first in zip(keys, arg_first):
        out.append(f'    {{"{key.name}", {first}, {len(key.args)}}},\n')
    if not keys:
        out.append('    {"", 0, 0},\n')
    out.append("};\n\n}  // namespace\n\n")
    out.append(f"constexpr std::size_t kKeyCount = {len(keys)};\n\n")
    out.append("constexpr LanguageTable kTables[] = {\n")
    for code in LANGUAGES:
        out.append(f'    {{"{code}", kMessageOfKey_{code}, kTranslated_{code}, &kData}},\n')
    out.append("};\n\n")
    out.append("std::span<const LanguageTable> languageTables() { return kTables; }\n\n")
    out.append("std::span<const KeyInfo> keyCatalog() { return {kKeys, kKeyCount}; }\n\n")
    out.append("std::span<const ArgumentInfo> argumentsOf(const KeyInfo& key) {\n"
               "    return {kArguments + key.firstArgument, key.argumentCount};\n}\n\n")
    out.append("}  // namespace morvalen::l10n\n")
    return "".join(out)


def write_if_changed(path, content):
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == content:
                return
    except FileNotFoundError:
        pass
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(content)
    os.replace(tmp, path)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--source", required=True, help="folder of the <code>.json sources")
    parser.add_argument("--output", help="folder that receives s.h, s.cpp and s_data.cpp")
    parser.add_argument("--check", action="store_true", help="check the sources only")
    options = parser.parse_args(argv)
    if not options.check and not options.output:
        parser.error("--output is required unless --check is given")

    errors = []
    sources = load(options.source, errors)
    keys, by_name = ([], {})
    if "en" in sources:
        keys, by_name = check_english(sources["en"], errors)
        for code in LANGUAGES:
            if code != "en" and code in sources:
                check_translation(code, sources[code], by_name, errors)
                given = {name for name, _ in sources[code]}
                for key in keys:
                    if key.name not in given:
                        errors.append(f"{code}.json: key '{key.name}' is missing (every language gives every key)")
    if errors:
        for e in errors:
            print(f"generate_l10n: error: {e}", file=sys.stderr)
        print(f"generate_l10n: {len(errors)} error(s) in {options.source}", file=sys.stderr)
        return 1
    for i, key in enumerate(keys):
        key.index = i

    print(f"generate_l10n: {len(keys)} keys in {len(LANGUAGES)} languages")
    if options.check:
        return 0

    os.makedirs(options.output, exist_ok=True)
    # The header changes only when a key or a declaration does, so edited texts
    # recompile the two data files and nothing else.
    write_if_changed(os.path.join(options.output, "s.h"), write_header(keys))
    write_if_changed(os.path.join(options.output, "s.cpp"), write_accessors(keys))
    write_if_changed(os.path.join(options.output, "s_data.cpp"), write_data(keys))
    return 0


if __name__ == "__main__":
    sys.exit(main())
