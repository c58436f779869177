/*
 * Reads a date and time by walking a format pattern and the text side by side. ReadToken takes one
 * token of the pattern and has the Reader consume the matching text into Fields; only when both
 * are used up are the fields checked together and encoded. ParseRecordTime tries one format after
 * another and the first that fits wins, so the order of the formats decides how an ambiguous date
 * is read.
 */
#include "record_time.h"

#include <array>
#include <cctype>
#include <cstring>

namespace qv {

namespace {

// Lower case, because Reader::Letters lowers the word it is compared with.
constexpr std::array<const char*, 12> kMonths{"jan", "feb", "mar", "apr", "may", "jun",
                                              "jul", "aug", "sep", "oct", "nov", "dec"};

// Formats of other machines' record files, tried after the locale's own.
constexpr std::array<const char*, 5> kCommonDateFormats{"dd.MM.yyyy", "dd/MM/yyyy", "M/d/yyyy", "yyyy-MM-dd",
                                                        "dd-MM-yyyy"};
constexpr std::array<const char*, 2> kCommonTimeFormats{"HH:mm:ss", "h:mm:ss AP"};

// The defaults stand for whatever the pattern leaves out: a date alone means midnight, while a
// pattern without a year leaves 0 and is refused by the final check.
struct Fields {
    int year = 0, month = 1, day = 1, hour = 0, minute = 0, second = 0, ms = 0;
    bool pm = false, twelveHour = false;
};

// Keeps a reference, so the text must outlive the reader. A failed read may already have moved the
// position; there is no way back, and each attempt at a format starts with a new Reader.
class Reader {
public:
    explicit Reader(const std::string& text) : text_(text) {}

    // Takes digits greedily up to maxDigits: with limits 1 and 2, "123" gives 12 and leaves the
    // "3" for the next token. Blanks and signs are not skipped.
    bool Number(int minDigits, int maxDigits, int& out) {
        int digits = 0;
        out = 0;
        while (digits < maxDigits && pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) {
            out = out * 10 + (text_[pos_++] - '0');
            ++digits;
        }
        return digits >= minDigits;
    }
    bool Letters(std::string& out) {
        out.clear();
        while (pos_ < text_.size() && std::isalpha(static_cast<unsigned char>(text_[pos_])))
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(text_[pos_++])));
        return !out.empty();
    }
    bool Literal(const std::string& s) {
        if (text_.compare(pos_, s.size(), s) != 0) return false;
        pos_ += s.size();
        return true;
    }
    bool AtEnd() const { return pos_ == text_.size(); }

private:
    const std::string& text_;
    std::size_t pos_ = 0;
};

std::size_t RunLength(const std::string& p, std::size_t i) {
    std::size_t n = 1;
    while (i + n < p.size() && p[i + n] == p[i]) ++n;
    return n;
}

// Only the first three letters count, so "Sep" and "September" both give 9.
bool MonthName(Reader& r, int& month) {
    std::string word;
    if (!r.Letters(word) || word.size() < 3) return false;
    for (std::size_t i = 0; i < kMonths.size(); ++i) {
        if (word.compare(0, 3, kMonths[i]) == 0) {
            month = static_cast<int>(i) + 1;
            return true;
        }
    }
    return false;
}

// One token of the pattern at i, read into f; advances i past it.
bool ReadToken(const std::string& pattern, std::size_t& i, Reader& r, Fields& f) {
    const char c = pattern[i];
    if (c == '\'') {
        const auto end = pattern.find('\'', i + 1);
        // Two quotes in a row stand for one quote character in the text.
        if (end == i + 1) {
            i += 2;
            return r.Literal("'");
        }
        const std::size_t stop = end == std::string::npos ? pattern.size() : end;
        const std::string literal = pattern.substr(i + 1, stop - i - 1);
        i = end == std::string::npos ? pattern.size() : end + 1;
        return r.Literal(literal);
    }
    const std::size_t n = RunLength(pattern, i);
    i += n;
    std::string word;
    switch (c) {
    // A weekday name is read past but not compared with the date.
    case 'd': return n >= 3 ? r.Letters(word) : r.Number(1, 2, f.day);
    case 'M': return n >= 3 ? MonthName(r, f.month) : r.Number(1, 2, f.month);
    case 'y':
        if (n >= 4) return r.Number(4, 4, f.year);
        if (!r.Number(2, 2, f.year)) return false;
        // Two digits mean this century: "26" gives 2026.
        f.year += 2000;
        return true;
    case 'h':
    case 'H': return r.Number(1, 2, f.hour);
    case 'm': return r.Number(1, 2, f.minute);
    case 's': return r.Number(1, 2, f.second);
    case 'z': return r.Number(n >= 3 ? 3 : 1, 3, f.ms);
    case 'A':
    case 'a':
        // The run counted above covers only the "A", so the "P" of "AP" is stepped over here.
        if (i < pattern.size() && (pattern[i] == 'P' || pattern[i] == 'p')) ++i;
        f.twelveHour = true;
        if (!r.Letters(word) || (word != "am" && word != "pm")) return false;
        f.pm = word == "pm";
        return true;
    // Separators must appear in the text exactly as in the pattern, blanks included.
    default: return r.Literal(std::string(n, c));
    }
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month indexes the table, so it must already be known to be 1 to 12.
    return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

}  // namespace

std::optional<TDateTime> ParseDateTimePattern(const std::string& pattern, const std::string& text) {
    Reader r(text);
    Fields f;
    for (std::size_t i = 0; i < pattern.size();)
        if (!ReadToken(pattern, i, r, f)) return std::nullopt;
    // Text left over refuses the format, so a pattern with a date alone does not accept a text
    // that also has a time.
    if (!r.AtEnd()) return std::nullopt;
    if (f.twelveHour) {
        if (f.hour < 1 || f.hour > 12) return std::nullopt;
        // 12 AM becomes 0, 12 PM stays 12 and 3 PM becomes 15.
        f.hour = f.hour % 12 + (f.pm ? 12 : 0);
    }
    // The month's range is tested before DaysInMonth is called, which depends on it.
    if (f.year < 1 || f.month < 1 || f.month > 12 || f.day < 1 || f.day > DaysInMonth(f.year, f.month) ||
        f.hour > 23 || f.minute > 59 || f.second > 59)
        return std::nullopt;
    return EncodeDateTime(f.year, f.month, f.day, f.hour, f.minute, f.second, f.ms);
}

std::optional<TDateTime> ParseRecordTime(const std::string& text, const Locale& locale) {
    auto parse = [&](const std::string& date, const std::string& time) -> std::optional<TDateTime> {
        if (auto t = ParseDateTimePattern(date + " " + time, text)) return t;
        return ParseDateTimePattern(date, text);  // a record written at midnight
    };
    if (auto t = parse(locale.shortDateFormat, locale.longTimeFormat)) return t;
    // Day-first is tried before month-first: "03/04/2026 10:00:00" is read here as 3 April, while
    // "03/25/2026 10:00:00" fails as month 25 and then fits "M/d/yyyy".
    for (const char* date : kCommonDateFormats)
        for (const char* time : kCommonTimeFormats)
            if (auto t = parse(date, time)) return t;
    return std::nullopt;
}

}  // namespace qv
