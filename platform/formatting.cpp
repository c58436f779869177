/*
 * Turns numbers and dates into text, and text back into numbers. A number picture is filled in two
 * stages: FixedDigits rounds the value to a plain digit string, then FormatFloat lays those digits
 * into the picture. Date texts are built from the parts DecodeDateTime gives, with a pattern read
 * one run of equal letters at a time. The two readers take a text only when the number reaches to
 * its end, and report failure by returning false.
 */
#include "formatting.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "errors.h"

namespace qv {

EConvertError InvalidInteger(const std::string& text) {
    return EConvertError("'" + text + "' is not a valid integer value");
}

namespace {

bool IsPlaceholder(char c) { return c == '0' || c == '#'; }

// Fixed-point digits of |value| rounded to the given decimals, half away from zero
// on the shortest decimal text of the value (the way the runtime rounds pictures).
std::string FixedDigits(long double value, int decimals) {
    char buf[256];
    // Without a precision, to_chars gives the shortest decimal text that reads back as the same
    // value; the rounding below works on that text and not on the binary value.
    auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::fixed);
    if (res.ec != std::errc()) return "0";
    std::string s(buf, res.ptr);
    auto dot = s.find('.');
    if (dot == std::string::npos) {
        dot = s.size();
        s += '.';
    }
    // One zero more than the wanted decimals guarantees that the digit deciding the rounding
    // exists, however short the text is.
    s.append(static_cast<std::size_t>(decimals) + 1, '0');
    // For 0.125 and two decimals this looks at the 5, so "0.12" is then raised to "0.13".
    const bool roundUp = s[dot + 1 + static_cast<std::size_t>(decimals)] >= '5';
    s.erase(dot + 1 + static_cast<std::size_t>(decimals));
    if (decimals == 0) s.erase(dot);
    if (roundUp) {
        // Adds one to the last digit and carries leftwards past the point: 9.96 with one decimal
        // is cut to "9.9", both nines turn to 0, and i runs below zero, so a 1 goes in front and
        // gives "10.0".
        int i = static_cast<int>(s.size()) - 1;
        for (; i >= 0; --i) {
            if (s[static_cast<std::size_t>(i)] == '.') continue;
            if (s[static_cast<std::size_t>(i)] == '9') {
                s[static_cast<std::size_t>(i)] = '0';
            } else {
                ++s[static_cast<std::size_t>(i)];
                break;
            }
        }
        if (i < 0) s.insert(s.begin(), '1');
    }
    return s;
}

}  // namespace

std::string FormatFloat(const std::string& picture, long double value, const Locale& locale) {
    const auto point = picture.find('.');
    const std::string intPic = picture.substr(0, point);
    const std::string fracPic = point == std::string::npos ? std::string() : picture.substr(point + 1);

    // The first "0" makes every integer place after it compulsory as well: "#00" has three places
    // and at least two digits.
    int intPlaces = 0, minIntDigits = 0;
    bool zeroSeen = false;
    for (char c : intPic) {
        if (!IsPlaceholder(c)) continue;
        ++intPlaces;
        if (c == '0') zeroSeen = true;
        if (zeroSeen) ++minIntDigits;
    }
    // minDecimals is the position of the last "0", so "0.0##" writes at least one decimal and at
    // most three.
    int decimals = 0, minDecimals = 0;
    for (char c : fracPic) {
        if (!IsPlaceholder(c)) continue;
        ++decimals;
        if (c == '0') minDecimals = decimals;
    }

    const std::string fixed = FixedDigits(value, decimals);
    const auto dot = fixed.find('.');
    std::string intDigits = fixed.substr(0, dot);
    std::string fracDigits = dot == std::string::npos ? std::string() : fixed.substr(dot + 1);
    // Judged after rounding, so that -0.04 in the picture "0.0" comes out as "0.0" without a minus
    // sign.
    const bool allZero = fixed.find_first_of("123456789") == std::string::npos;

    // A lone zero is dropped first and put back only if the picture demands a digit: 0.5 gives
    // ".50" with "#.00" but "0.50" with "0.00".
    if (intDigits == "0") intDigits.clear();
    while (static_cast<int>(intDigits.size()) < minIntDigits) intDigits.insert(intDigits.begin(), '0');
    while (static_cast<int>(fracDigits.size()) > minDecimals && fracDigits.back() == '0') fracDigits.pop_back();

    std::string out;
    if (value < 0 && !allZero) out += '-';

    const int len = static_cast<int>(intDigits.size());
    int place = 0;
    for (char c : intPic) {
        if (!IsPlaceholder(c)) {
            out += c;
            continue;
        }
        // Aligns the digits to the right end of the places; a negative index means this place has
        // no digit and writes nothing. For 12.5 in "0.0##" there are two digits and one place, so
        // the index is 1: the first place writes the surplus "1" and then its own "2".
        const int digitIndex = len - intPlaces + place;
        if (place == 0 && digitIndex > 0) out += intDigits.substr(0, static_cast<std::size_t>(digitIndex));
        if (digitIndex >= 0) out += intDigits[static_cast<std::size_t>(digitIndex)];
        ++place;
    }
    if (intPlaces == 0) out += intDigits;  // a picture without integer places still shows them

    if (point != std::string::npos) {
        // The separator goes when no decimals are left, so 3 in the picture "0.#" is "3".
        if (!fracDigits.empty()) out += locale.decimalSeparator;
        int fplace = 0;
        for (char c : fracPic) {
            if (!IsPlaceholder(c)) {
                out += c;
                continue;
            }
            if (fplace < static_cast<int>(fracDigits.size())) out += fracDigits[static_cast<std::size_t>(fplace)];
            ++fplace;
        }
    }
    return out;
}

std::string FormatFixed1(double value, const Locale& locale) {
    char buf[128];
    // With a precision given, to_chars rounds the exact binary value as printf does, unlike
    // FormatFloat: 0.25 gives "0.2" here but "0.3" through the picture "0.0".
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 1);
    std::string s = res.ec == std::errc() ? std::string(buf, res.ptr) : std::string("0.0");
    for (char& c : s)
        if (c == '.') c = locale.decimalSeparator;
    return s;
}

std::string FormatInt(long long value) { return std::to_string(value); }

namespace {

std::string Pad(int v, int width) {
    std::string s = std::to_string(v);
    while (static_cast<int>(s.size()) < width) s.insert(s.begin(), '0');
    return s;
}

// Length of the run of character c starting at i.
std::size_t RunLength(const std::string& p, std::size_t i) {
    std::size_t n = 1;
    while (i + n < p.size() && p[i + n] == p[i]) ++n;
    return n;
}

}  // namespace

std::string FormatIsoDateTime(TDateTime local, int utcOffsetMinutes, bool withMilliseconds) {
    const DateTimeParts p = DecodeDateTime(local);
    // The sign is written separately because the division would lose it for offsets under an hour:
    // -30 becomes "-00:30". The local time is printed as given; the offset is only appended.
    const int offset = std::abs(utcOffsetMinutes);
    char date[64], millis[16] = "", zone[32];
    std::snprintf(date, sizeof date, "%04d-%02d-%02dT%02d:%02d:%02d", p.year, p.month, p.day, p.hour, p.minute,
                  p.second);
    if (withMilliseconds) std::snprintf(millis, sizeof millis, ".%03d", p.millisecond);
    std::snprintf(zone, sizeof zone, "%c%02d:%02d", utcOffsetMinutes < 0 ? '-' : '+', offset / 60, offset % 60);
    return std::string(date) + millis + zone;
}

std::string FormatDateTimePattern(const std::string& pattern, TDateTime t) {
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kLongDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    static const char* const kLongMonths[] = {"January", "February", "March", "April", "May", "June",
                                              "July", "August", "September", "October", "November", "December"};
    const DateTimeParts d = DecodeDateTime(t);
    // Looked up before the loop because the AM/PM marker usually stands after the hour that it
    // changes.
    const bool twelveHour = pattern.find_first_of("Aa") != std::string::npos;
    std::string out;
    // The loop header does not advance i: each branch either moves it past what it consumed and
    // continues, or leaves that to the step at the end.
    for (std::size_t i = 0; i < pattern.size();) {
        const char c = pattern[i];
        if (c == '\'') {
            const auto end = pattern.find('\'', i + 1);
            // Two quotes in a row with nothing between them stand for one quote character.
            if (end == i + 1) {
                out += '\'';
                i += 2;
                continue;
            }
            // A quote that is never closed copies the rest of the pattern.
            out += pattern.substr(i + 1, (end == std::string::npos ? pattern.size() : end) - i - 1);
            i = end == std::string::npos ? pattern.size() : end + 1;
            continue;
        }
        const std::size_t n = RunLength(pattern, i);
        // Hour 0 shows as 12 and hour 13 as 1; the marker tells them apart.
        int hour12 = d.hour % 12 == 0 ? 12 : d.hour % 12;
        switch (c) {
        case 'd':
            // The name tables are indexed directly, so dayOfWeek has to run from 0 for Sunday to
            // 6, and month from 1 to 12.
            if (n >= 4) out += kLongDays[d.dayOfWeek];
            else if (n == 3) out += kDays[d.dayOfWeek];
            else out += Pad(d.day, static_cast<int>(n));
            break;
        case 'M':
            if (n >= 4) out += kLongMonths[d.month - 1];
            else if (n == 3) out += kMonths[d.month - 1];
            else out += Pad(d.month, static_cast<int>(n));
            break;
        case 'y':
            // Fewer than four letters give the last two digits: 2026 is "26".
            out += n >= 4 ? Pad(d.year, 4) : Pad(d.year % 100, 2);
            break;
        case 'h':
            out += Pad(twelveHour ? hour12 : d.hour, n >= 2 ? 2 : 1);
            break;
        case 'H':
            out += Pad(d.hour, n >= 2 ? 2 : 1);
            break;
        case 'm':
            out += Pad(d.minute, n >= 2 ? 2 : 1);
            break;
        case 's':
            out += Pad(d.second, n >= 2 ? 2 : 1);
            break;
        case 'z':
            out += n >= 3 ? Pad(d.millisecond, 3) : std::to_string(d.millisecond);
            break;
        case 'A':
        case 'a': {
            const bool pm = d.hour >= 12;
            std::string s = pm ? "PM" : "AM";
            if (c == 'a') s = pm ? "pm" : "am";
            out += s;
            // "AP" and "ap" are one token
            std::size_t used = n;
            if (i + used < pattern.size() && (pattern[i + used] == 'P' || pattern[i + used] == 'p')) ++used;
            // Leaves the switch by continue because the token may be one longer than the run; the
            // common step of n would print the P as text.
            i += used;
            continue;
        }
        default:
            // Separators such as ":" or "." and unknown letters are copied, the whole run at once.
            out.append(n, c);
        }
        i += n;
    }
    return out;
}

std::string DateTimeToStr(TDateTime t, const Locale& locale) {
    const DateTimeParts d = DecodeDateTime(t);
    std::string s = FormatDateTimePattern(locale.shortDateFormat, t);
    // Milliseconds count too, so half a second past midnight still shows a time.
    if (d.hour != 0 || d.minute != 0 || d.second != 0 || d.millisecond != 0)
        s += " " + FormatDateTimePattern(locale.longTimeFormat, t);
    return s;
}

bool TryStrToInt(const std::string& text, long long& out) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    // The sign stands ahead of the base prefix: "-$1F" is -31 and "-0x10" is -16.
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    int base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // A sign or prefix with no digits after it, such as "$", is no number.
    if (i >= text.size()) return false;
    unsigned long long v = 0;
    auto res = std::from_chars(text.data() + i, text.data() + text.size(), v, base);
    if (res.ec != std::errc() || res.ptr != text.data() + text.size()) return false;
    // The digits are read unsigned, so the limit is tested before the sign is applied; this also
    // keeps the negation from overflowing. out is written only on success.
    if (v > static_cast<unsigned long long>(INT64_MAX)) return false;
    out = negative ? -static_cast<long long>(v) : static_cast<long long>(v);
    return true;
}

bool TryStrToFloat(const std::string& text, const Locale& locale, long double& out) {
    std::size_t b = 0, e = text.size();
    while (b < e && text[b] == ' ') ++b;
    while (e > b && text[e - 1] == ' ') --e;
    std::string s = text.substr(b, e - b);
    if (s.empty()) return false;
    for (char& c : s) {
        // The separator is tested before the full stop, so a locale that uses "." itself passes.
        // With a comma locale "1,5" reads as 1.5 and "1.5" is refused.
        if (c == locale.decimalSeparator) c = '.';
        else if (c == '.') return false;  // a full stop is no separator in this locale
    }
    // from_chars does not take a leading plus sign, so it is stepped over.
    std::size_t start = s[0] == '+' ? 1 : 0;
    if (start == s.size()) return false;
    // out may already be set when trailing characters make the result false, as in "1.5x"; use it
    // only after true.
    auto res = std::from_chars(s.data() + start, s.data() + s.size(), out);
    return res.ec == std::errc() && res.ptr == s.data() + s.size();
}

}  // namespace qv
