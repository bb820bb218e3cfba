/*
 * Parsing walks the text once, left to right, through a small cursor class, collecting date, time,
 * fraction and offset before any of them is converted. Only when the whole text is consumed and
 * the fields are in range are they turned into a time point, through timegm when a zone was given
 * and mktime when not. Every rejection ends in the same FormatError quoting the whole input.
 */
#include "utils/iso_time_parse.h"

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

#include "exceptions/errors.h"

namespace morvalen {

namespace {

// A cursor over text it does not own. A read that fails leaves the position where it was, which
// lets the parser try an optional part and go on from the same place when it is absent.
class Reader {
public:
    explicit Reader(std::string_view text) : _text(text) {}

    bool atEnd() const { return _pos == _text.size(); }
    char peek() const { return atEnd() ? '\0' : _text[_pos]; }
    bool accept(char c) {
        if (peek() != c) return false;
        ++_pos;
        return true;
    }
    // Exactly `count` digits.
    std::optional<int> digits(std::size_t count) {
        if (_text.size() - _pos < count) return std::nullopt;
        int value = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const char c = _text[_pos + i];
            // The position moves only after all digits are checked, so "3x" read as two digits
            // consumes nothing.
            if (c < '0' || c > '9') return std::nullopt;
            value = value * 10 + (c - '0');
        }
        _pos += count;
        return value;
    }
    // One or more digits as microseconds (digits beyond the sixth are dropped).
    std::optional<std::int64_t> fraction() {
        std::int64_t micros = 0;
        std::size_t count = 0;
        while (!atEnd() && peek() >= '0' && peek() <= '9') {
            if (count < 6) micros = micros * 10 + (peek() - '0');
            ++count;
            ++_pos;
        }
        if (count == 0) return std::nullopt;
        // Short fractions are scaled up to microseconds: ".12" reads as 12 and becomes 120000.
        for (std::size_t i = count; i < 6; ++i) micros *= 10;
        return micros;
    }

private:
    std::string_view _text;
    std::size_t _pos = 0;
};

[[noreturn]] void invalid(std::string_view text) {
    throw FormatError("Invalid date format: \"" + std::string(text) + "\"");
}

}  // namespace

std::chrono::system_clock::time_point parseIsoDateTime(std::string_view text) {
    Reader in(text);
    const auto year = in.digits(4);
    if (!year) invalid(text);
    // The first dash decides the form for the whole date. "2025-0106" fails for want of the second
    // dash, and "202501-06" fails because the day must then follow the month directly.
    const bool extended = in.accept('-');
    const auto month = in.digits(2);
    if (!month || (extended && !in.accept('-'))) invalid(text);
    const auto day = in.digits(2);
    if (!day) invalid(text);

    int hour = 0;
    int minute = 0;
    int second = 0;
    std::int64_t micros = 0;
    std::optional<int> offsetMinutes;
    if (in.accept('T') || in.accept('t') || in.accept(' ')) {
        const auto h = in.digits(2);
        if (!h) invalid(text);
        hour = *h;
        const bool colons = in.accept(':');
        if (const auto m = in.digits(2)) {
            minute = *m;
            // Without a colon after the hour, seconds may follow the minutes directly; if no
            // digits follow, as in "T0930", seconds stay 0. An hour alone, as in "T09", is
            // accepted too.
            if (!colons || in.accept(':')) {
                if (const auto s = in.digits(2)) {
                    second = *s;
                    if (in.accept('.') || in.accept(',')) {
                        const auto f = in.fraction();
                        if (!f) invalid(text);
                        micros = *f;
                    }
                } else if (colons) {
                    invalid(text);  // a colon with nothing after it
                }
            }
        } else if (colons) {
            invalid(text);
        }
        if (in.accept('Z') || in.accept('z')) {
            offsetMinutes = 0;
        } else if (in.peek() == '+' || in.peek() == '-') {
            const int sign = in.peek() == '-' ? -1 : 1;
            in.accept(in.peek());
            const auto oh = in.digits(2);
            if (!oh) invalid(text);
            in.accept(':');
            const int om = in.digits(2).value_or(0);
            // The sign covers hours and minutes together: "-0130" gives -(60 + 30) = -90. Minutes
            // may be left out, so "+02" gives 120.
            offsetMinutes = sign * (*oh * 60 + om);
        }
    }
    if (!in.atEnd()) invalid(text);
    // timegm and mktime carry an out-of-range field into the next one instead of failing; without
    // this test month 13 would read as January of the following year.
    if (*month < 1 || *month > 12 || *day < 1 || *day > 31 || hour > 24 || minute > 59 || second > 59) invalid(text);

    std::tm fields{};
    fields.tm_year = *year - 1900;
    fields.tm_mon = *month - 1;
    fields.tm_mday = *day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    std::time_t whole;
    if (offsetMinutes) {
        // timegm takes the fields as UTC, so the offset is subtracted to reach real UTC:
        // 09:30+02:00 is 07:30Z.
        whole = timegm(&fields) - static_cast<std::time_t>(*offsetMinutes) * 60;
    } else {
        // A negative value makes mktime work out itself whether daylight saving time applies; the
        // 0 left by initialisation would claim standard time.
        fields.tm_isdst = -1;
        whole = std::mktime(&fields);
    }
    // The clock counts nanoseconds in 64 bits (years 1677 to 2262): a time outside is not one the
    // program can hold, so it is refused like any other malformed time.
    using std::chrono::duration_cast;
    using std::chrono::seconds;
    // Stopping one second short of each end leaves room for the microseconds, less than a second,
    // added below without overflow.
    constexpr auto latest = duration_cast<seconds>(std::chrono::system_clock::duration::max()).count() - 1;
    constexpr auto earliest = duration_cast<seconds>(std::chrono::system_clock::duration::min()).count() + 1;
    if (whole > latest || whole < earliest) invalid(text);
    return std::chrono::system_clock::from_time_t(whole) + std::chrono::microseconds(micros);
}

}  // namespace morvalen
