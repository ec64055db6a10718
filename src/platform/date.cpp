/*
 * Converts between Gregorian calendar dates and Julian day numbers, and reads and writes the text
 * forms of a Date. fromYmd and fromJulian check the range and give the empty date (day number 0)
 * for anything outside years 1 to 9999, so every other method finds jdn_ either 0 or a valid day.
 * parse and fromDtos split text into numbers and pass them to fromYmd. ymd() undoes toJulian for
 * the formatters and the day and month names.
 */
#include "platform/date.h"

#include <ctime>

#include <fmt/format.h>

#include "platform/cp850.h"
#include "platform/text.h"

namespace qdx {

namespace {

// Julian day numbers of 01-01-0001 and 31-12-9999.
constexpr long kFirstDay = 1721426;
constexpr long kLastDay = 5373484;

bool isLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int y, int m) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // m must already be 1..12, which fromYmd checks first; 2024 gives 29 days for February, 1900
    // gives 28.
    return m == 2 && isLeap(y) ? 29 : kDays[m - 1];
}

// Gregorian calendar date to Julian day number (integer arithmetic, valid
// for every year from 1 on).
long toJulian(int y, int m, int d) {
    // Counts months from March so that February's leap day falls at the end of the year; for
    // 01-01-2000, a=1, yy=6799 and mm=10, which gives 2451545.
    long a = (14 - m) / 12;
    long yy = y + 4800 - a;
    long mm = m + 12 * a - 3;
    return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
}

// Reads a part of a date text: optional blanks around 1..maxDigits digits.
// Returns the number of digits read (0 when the part is no number).
int readPart(std::string_view part, int maxDigits, int& value) {
    std::string t = trim(part);
    if (t.empty() || t.size() > static_cast<size_t>(maxDigits)) return 0;
    value = 0;
    for (char c : t) {
        if (c < '0' || c > '9') return 0;
        value = value * 10 + (c - '0');
    }
    return static_cast<int>(t.size());
}

bool isSeparator(char c) { return c == '-' || c == '/' || c == '.'; }

}  // namespace

Date Date::fromYmd(int y, int m, int d) {
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > daysInMonth(y, m)) return Date();
    return Date(toJulian(y, m, d));
}

Date Date::fromJulian(long jdn) {
    return jdn < kFirstDay || jdn > kLastDay ? Date() : Date(jdn);
}

std::optional<Date> Date::parse(std::string_view text, int epoch) {
    bool onlyBlanks = true;
    for (char c : text)
        if (c != ' ' && !isSeparator(c)) onlyBlanks = false;
    // An empty text also passes this test and reads as the empty date.
    if (onlyBlanks) return Date();

    std::string_view parts[3];
    size_t start = 0;
    for (int i = 0; i < 3; ++i) {
        size_t end = start;
        while (end < text.size() && !isSeparator(text[end])) ++end;
        // A text with only one separator, such as "12-05", has too few parts and fails here.
        if (i < 2 && end == text.size()) return std::nullopt;  // too few parts
        parts[i] = text.substr(start, end - start);
        start = end + 1;
    }
    // The third part ends either at the end of the text, leaving start at size()+1, or at another
    // separator.
    if (start <= text.size()) return std::nullopt;  // a fourth part

    int d = 0, m = 0, y = 0;
    if (readPart(parts[0], 2, d) == 0 || readPart(parts[1], 2, m) == 0) return std::nullopt;
    int yearDigits = readPart(parts[2], 4, y);
    // With epoch 1920, "05" becomes 1905, which is below the epoch, so 2005; "45" stays 1945. With
    // epoch 1928, "27" becomes 2027.
    if (yearDigits == 2) {
        int century = epoch / 100 * 100;
        y += century;
        if (y < epoch) y += 100;
    } else if (yearDigits != 4) {
        return std::nullopt;
    }
    Date date = fromYmd(y, m, d);
    if (date.isEmpty()) return std::nullopt;
    return date;
}

std::string Date::dtos() const {
    // fromDtos reads these blanks back as the empty date, because a blank is no digit.
    if (isEmpty()) return std::string(8, ' ');
    auto [y, m, d] = ymd();
    return fmt::format("{:04}{:02}{:02}", y, m, d);
}

Date Date::fromDtos(std::string_view text) {
    if (text.size() != 8) return Date();
    int parts[3] = {0, 0, 0};
    const int widths[3] = {4, 2, 2};
    size_t pos = 0;
    for (int i = 0; i < 3; ++i) {
        for (int k = 0; k < widths[i]; ++k, ++pos) {
            char c = text[pos];
            if (c < '0' || c > '9') return Date();
            parts[i] = parts[i] * 10 + (c - '0');
        }
    }
    // "00000000" gives month 0, which fromYmd turns into the empty date.
    return fromYmd(parts[0], parts[1], parts[2]);
}

Date Date::today() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return fromYmd(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

int Date::currentEpoch() { return epochFor(today().year()); }

Date::Ymd Date::ymd() const {
    if (isEmpty()) return {0, 0, 0};
    // This reverses toJulian by counting 400-year (146097 days), 4-year (1461 days) and 5-month
    // (153 days) cycles of a year that starts in March. m/10 is 1 only for January and February,
    // which belong to the next calendar year.
    long a = jdn_ + 32044;
    long b = (4 * a + 3) / 146097;
    long c = a - 146097 * b / 4;
    long d = (4 * c + 3) / 1461;
    long e = c - 1461 * d / 4;
    long m = (5 * e + 2) / 153;
    int day = static_cast<int>(e - (153 * m + 2) / 5 + 1);
    int month = static_cast<int>(m + 3 - 12 * (m / 10));
    int year = static_cast<int>(100 * b + d - 4800 + m / 10);
    return {year, month, day};
}

int Date::year() const { return ymd().y; }
int Date::month() const { return ymd().m; }
int Date::day() const { return ymd().d; }

std::string Date::dayName() const {
    static const std::string kNames[] = {cp("Domingo"), cp("Lunes"),   cp("Martes"), cp("Miércoles"),
                                         cp("Jueves"),  cp("Viernes"), cp("Sábado")};
    // dow() is 1..7 for any date that is not empty, so it indexes the names from 0.
    return isEmpty() ? std::string() : kNames[dow() - 1];
}

std::string Date::monthName() const {
    static constexpr const char* kNames[] = {"ENERO",  "FEBRERO", "MARZO",      "ABRIL",   "MAYO",      "JUNIO",
                                             "JULIO",  "AGOSTO",  "SEPTIEMBRE", "OCTUBRE", "NOVIEMBRE", "DICIEMBRE"};
    return isEmpty() ? std::string() : kNames[month() - 1];
}

std::string Date::text() const {
    if (isEmpty()) return "  -  -  ";
    auto [y, m, d] = ymd();
    // Only the last two digits of the year are written; parse puts them back in a year through the
    // epoch window.
    return fmt::format("{:02}-{:02}-{:02}", d, m, y % 100);
}

std::string Date::text4() const {
    if (isEmpty()) return "  -  -    ";
    auto [y, m, d] = ymd();
    return fmt::format("{:02}-{:02}-{:04}", d, m, y);
}

Date& Date::operator+=(long days) {
    if (isEmpty()) return *this;
    // Compared before adding so that no sum can overflow.
    if (days > kLastDay - jdn_ || days < kFirstDay - jdn_) *this = Date();
    else jdn_ += days;
    return *this;
}

}  // namespace qdx
