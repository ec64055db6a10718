// Dates as whole day numbers (the Julian day number), and the empty date
// as a value of its own.  Text forms: "dd-mm-yy" (two-digit years read in
// a window of a hundred years, below), "dd-mm-yyyy", and "YYYYMMDD" in .DBF
// date fields.
#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace qdx {

class Date {
public:
    // Two-digit years yy mean the year of a window of a hundred years that
    // ends in yy.  The window ends one year after the later of 2018 and the
    // current year: 1920 to 2019 while the clock is in the program's own
    // years (20..99 → 1920..1999, 00..19 → 2000..2019), and later the
    // window moves with the clock, so that today's date, which the program
    // proposes, can always be typed back, and so can next year's (January's
    // invoices prepared in December: "31-12-27" on 31-12-2026 is 2027).
    static constexpr int kEpoch = 1920;
    // First year of the window when the clock is in `currentYear`.
    static constexpr int epochFor(int currentYear) { return (currentYear > 2018 ? currentYear : 2018) + 1 - 99; }
    // First year of the window now.
    static int currentEpoch();

    // The empty date.
    Date() = default;

    // The day y-m-d of the Gregorian calendar (years 1 to 9999); any
    // other combination gives the empty date.
    static Date fromYmd(int y, int m, int d);

    // "dd-mm-yy" or "dd-mm-yyyy" ('/' and '.' also separate; one-digit day
    // and month are taken; blanks around the numbers are ignored).  A text
    // of blanks and separators only, such as "  -  -  ", is the empty date.
    // An impossible date (31-02-14) or other text gives nullopt.  Two-digit
    // years fall in the window that starts in `epoch`.
    static std::optional<Date> parse(std::string_view text, int epoch = currentEpoch());

    // The Julian day number (01-01-2000 is 2451545); 0 is the empty date,
    // and so is any number outside years 1 to 9999.
    static Date fromJulian(long jdn);
    long julian() const { return jdn_; }

    // "YYYYMMDD" as stored in .DBF date fields; 8 blanks for the empty date.
    // Blanks, zeros or a value that is no date read as the empty date.
    std::string dtos() const;
    static Date fromDtos(std::string_view text);

    static Date today();

    bool isEmpty() const { return jdn_ == 0; }

    // The parts of the date; all 0 for the empty date, whose year is no
    // year: callers test isEmpty() before using them.
    int year() const;
    int month() const;
    int day() const;
    // Day of the week, 1 Sunday .. 7 Saturday; 0 for the empty date.
    int dow() const { return jdn_ == 0 ? 0 : static_cast<int>((jdn_ + 1) % 7) + 1; }
    // Spanish name of the day of the week in CP850 ("Lunes", "Miércoles"
    // ...); "" for the empty date.
    std::string dayName() const;
    // Spanish name of the month in capitals ("ENERO" ... "DICIEMBRE"), as
    // the signature date of the tax agency's forms writes it; "" for the
    // empty date.
    std::string monthName() const;

    // "dd-mm-yy"; "  -  -  " for the empty date.
    std::string text() const;
    // "dd-mm-yyyy"; "  -  -    " for the empty date.
    std::string text4() const;

    // Days added or taken away.  The empty date stays empty; a result
    // outside years 1 to 9999 is empty too.
    Date& operator+=(long days);
    Date& operator-=(long days) { return *this += -days; }
    friend Date operator+(Date d, long days) { return d += days; }
    friend Date operator-(Date d, long days) { return d -= days; }
    // Days from b to a; 0 when either is empty.
    friend long operator-(const Date& a, const Date& b) {
        return a.isEmpty() || b.isEmpty() ? 0 : a.jdn_ - b.jdn_;
    }

    // Chronological order; the empty date sorts before every other date.
    friend bool operator==(const Date&, const Date&) = default;
    friend std::strong_ordering operator<=>(const Date&, const Date&) = default;

private:
    explicit Date(long jdn) : jdn_(jdn) {}
    struct Ymd { int y, m, d; };
    Ymd ymd() const;

    long jdn_ = 0;
};

}  // namespace qdx
