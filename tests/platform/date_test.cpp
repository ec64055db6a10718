/*
 * Tests for qdx::Date, a calendar date with an empty state. They cover reading day-month-year
 * text, where a two-digit year falls in a hundred-year window, and writing it back with two or
 * four year digits. They also cover the Julian day numbers that order dates and that adding or
 * subtracting days works through, the eight-digit text used by DBF tables, and Spanish day and
 * month names.
 */
#include "platform/date.h"

#include <gtest/gtest.h>

#include <climits>

#include "platform/cp850.h"

using qdx::Date;

namespace {

TEST(Date, ParseAndFormat) {
    // text2 is what text() gives back and text4 what text4() gives back; a four-digit year outside
    // the window still prints as two digits, so 1900 shows as "00".
    struct Case { const char* text; int y, m, d; const char* text2; const char* text4; };
    const Case cases[] = {
        {"01-01-20", 1920, 1, 1, "01-01-20", "01-01-1920"},     // first year of the epoch
        {"31-12-19", 2019, 12, 31, "31-12-19", "31-12-2019"},   // last year of the epoch
        {"15-06-99", 1999, 6, 15, "15-06-99", "15-06-1999"},
        {"29-02-00", 2000, 2, 29, "29-02-00", "29-02-2000"},
        {"31-12-14", 2014, 12, 31, "31-12-14", "31-12-2014"},
        {"05-03-2025", 2025, 3, 5, "05-03-25", "05-03-2025"},   // four digits leave the epoch
        {"01-01-1900", 1900, 1, 1, "01-01-00", "01-01-1900"},
        {"5/3/14", 2014, 3, 5, "05-03-14", "05-03-2014"},
        {" 5- 3-14", 2014, 3, 5, "05-03-14", "05-03-2014"},
    };
    for (const auto& c : cases) {
        // kEpoch fixes the window at 1920 to 2019, so "20" reads as 1920 and "19" as 2019,
        // whatever the clock says.
        auto d = Date::parse(c.text, Date::kEpoch);
        ASSERT_TRUE(d.has_value()) << c.text;
        ASSERT_FALSE(d->isEmpty()) << c.text;
        EXPECT_EQ(d->year(), c.y) << c.text;
        EXPECT_EQ(d->month(), c.m) << c.text;
        EXPECT_EQ(d->day(), c.d) << c.text;
        EXPECT_EQ(d->text(), c.text2) << c.text;
        EXPECT_EQ(d->text4(), c.text4) << c.text;
        // A parsed date must equal the one built from its fields, so parsing and fromYmd produce
        // the same value.
        EXPECT_EQ(*d, Date::fromYmd(c.y, c.m, c.d)) << c.text;
    }
}

// Two-digit years: 1920 to 2019 while the clock is in the program's own
// years; later the window of a hundred years ends one year after the
// current year, so that today's date is read back as today and next year's
// (January's invoices typed in December) as next year's.
TEST(Date, TwoDigitYearsEndOneYearAfterTheCurrentYear) {
    // Up to 2018 the window 1920-2019 already reaches the next year; from 2019 it slides, e.g.
    // 2026 gives 1928 to 2027.
    EXPECT_EQ(Date::epochFor(2014), 1920);
    EXPECT_EQ(Date::epochFor(2018), 1920);
    EXPECT_EQ(Date::epochFor(2019), 1921);
    EXPECT_EQ(Date::epochFor(2026), 1928);
    struct Case {
        int currentYear;
        const char* text;
        int y;
    } cases[] = {
        {2015, "15-12-26", 1926}, {2015, "01-01-20", 1920}, {2015, "31-12-19", 2019},
        {2018, "31-12-19", 2019}, {2018, "01-01-20", 1920}, {2019, "01-01-20", 2020},
        {2019, "01-01-21", 1921}, {2026, "15-12-26", 2026}, {2026, "31-12-27", 2027},
        {2026, "01-01-28", 1928}, {2026, "01-01-20", 2020}, {2026, "31-12-99", 1999},
        {2099, "01-01-99", 2099}, {2099, "01-01-00", 2100}, {2099, "01-01-01", 2001},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.currentYear) + " " + c.text);
        // With epochFor(2019) = 1921, "01-01-20" lands on 2020 and "01-01-21" on 1921, the
        // window's first year.
        auto d = Date::parse(c.text, Date::epochFor(c.currentYear));
        ASSERT_TRUE(d.has_value());
        EXPECT_EQ(d->year(), c.y);
    }
    const Date hoy = Date::today();
    // The one-argument parse must pick the window from the current year for today's and next
    // year's dates to come back unchanged.
    EXPECT_EQ(Date::parse(hoy.text()), hoy) << "today's date typed back";
    const Date enUnAno = Date::fromYmd(hoy.year() + 1, 12, 31);
    EXPECT_EQ(Date::parse(enUnAno.text()), enUnAno) << "the last day of next year typed";
}

TEST(Date, RefusesWhatIsNoDate) {
    // The refusals include days a month lacks, 29-02-1900 (1900 is no leap year), years of one,
    // three or five digits, fields only partly blank and the year 0000.
    for (const char* text : {"31-02-14", "29-02-19", "29-02-1900", "00-01-14", "01-13-14", "32-01-14",
                             "01-00-14", "1-1-1", "01-01-201", "01-01-20145", "ab-cd-ef", "01-01",
                             "01-01-14-1", "0101-14", "  -01-14", "01-01-  ", "01-01-2x",
                             "-1-01-14", "01-01-0000"})
        EXPECT_FALSE(Date::parse(text).has_value()) << text;
}

TEST(Date, EmptyDate) {
    // Text that is all blanks or only the separators reads as an empty date, not as a refusal.
    for (const char* text : {"", "        ", "  -  -  ", "  -  -    ", "  /  /  "}) {
        auto d = Date::parse(text);
        ASSERT_TRUE(d.has_value()) << '"' << text << '"';
        EXPECT_TRUE(d->isEmpty()) << text;
    }
    const Date e;
    EXPECT_TRUE(e.isEmpty());
    EXPECT_EQ(e.year(), 0);
    EXPECT_EQ(e.month(), 0);
    EXPECT_EQ(e.day(), 0);
    EXPECT_EQ(e.dow(), 0);
    EXPECT_EQ(e.julian(), 0);
    EXPECT_EQ(e.text(), "  -  -  ");
    EXPECT_EQ(e.text4(), "  -  -    ");
    EXPECT_EQ(e.dtos(), "        ");
    EXPECT_EQ(e.dayName(), "");
    EXPECT_EQ(e.monthName(), "");
    // Arithmetic on the empty date leaves it empty instead of making a real day.
    EXPECT_TRUE((e + 30).isEmpty());
    EXPECT_TRUE((e - 30).isEmpty());
    const Date d = Date::fromYmd(2014, 1, 1);
    // A difference involving the empty date is 0 either way round.
    EXPECT_EQ(d - e, 0);
    EXPECT_EQ(e - d, 0);
    EXPECT_LT(e, d);  // the empty date sorts first
    EXPECT_LT(e, Date::fromYmd(1, 1, 1));
    EXPECT_EQ(e, Date::fromJulian(0));
    // fromYmd with a day the month lacks gives the empty date instead of rolling into March.
    EXPECT_EQ(e, Date::fromYmd(2014, 2, 31));
}

TEST(Date, JulianDayNumbers) {
    struct Case { int y, m, d; long jdn; int dow; };
    const Case cases[] = {
        {2000, 1, 1, 2451545, 7},   // Saturday
        {2014, 1, 1, 2456659, 4},   // Wednesday
        {1920, 1, 1, 2422325, 5},   // Thursday
        {1858, 11, 17, 2400001, 4}, // modified Julian day 0
        {1582, 10, 15, 2299161, 6}, // first day of the Gregorian calendar
        {1, 1, 1, 1721426, 2},
        {9999, 12, 31, 5373484, 6},
    };
    for (const auto& c : cases) {
        Date d = Date::fromYmd(c.y, c.m, c.d);
        EXPECT_EQ(d.julian(), c.jdn) << c.y << "-" << c.m << "-" << c.d;
        EXPECT_EQ(d.dow(), c.dow) << c.y << "-" << c.m << "-" << c.d;
        EXPECT_EQ(Date::fromJulian(c.jdn), d);
    }
    // Day numbers outside 1721426 (01-01-0001) to 5373484 (31-12-9999), and negative ones, give
    // the empty date.
    EXPECT_TRUE(Date::fromJulian(1721425).isEmpty());
    EXPECT_TRUE(Date::fromJulian(5373485).isEmpty());
    EXPECT_TRUE(Date::fromJulian(-5).isEmpty());
}

// Walking day by day over two centuries: every day number maps to a
// calendar day that maps back, and consecutive numbers are consecutive days.
TEST(Date, CalendarIsContinuous) {
    Date d = Date::fromYmd(1899, 12, 31);
    // The walk runs from 1900-01-01 to 2100-12-31, so it crosses the non-leap years 1900 and 2100
    // and the leap year 2000.
    for (long jdn = d.julian() + 1; jdn <= Date::fromYmd(2100, 12, 31).julian(); ++jdn) {
        Date next = Date::fromJulian(jdn);
        ASSERT_EQ(Date::fromYmd(next.year(), next.month(), next.day()), next) << jdn;
        bool sameMonth = next.year() == d.year() && next.month() == d.month() && next.day() == d.day() + 1;
        bool newMonth = next.day() == 1 &&
                        ((next.year() == d.year() && next.month() == d.month() + 1) ||
                         (next.year() == d.year() + 1 && next.month() == 1 && d.month() == 12));
        ASSERT_TRUE(sameMonth || newMonth) << d.text4() << " then " << next.text4();
        // The modulo wraps Saturday 7 to Sunday 1.
        ASSERT_EQ(next.dow(), d.dow() % 7 + 1) << next.text4();
        d = next;
    }
}

TEST(Date, Arithmetic) {
    Date d = Date::fromYmd(2014, 12, 31);
    EXPECT_EQ((d + 1).text4(), "01-01-2015");
    EXPECT_EQ((d - 365).text4(), "31-12-2013");
    EXPECT_EQ((Date::fromYmd(2012, 2, 28) + 1).text4(), "29-02-2012");
    EXPECT_EQ(Date::fromYmd(2014, 3, 1) - Date::fromYmd(2014, 2, 1), 28);
    EXPECT_EQ(Date::fromYmd(2014, 1, 1) - Date::fromYmd(2015, 1, 1), -365);
    // Stepping past either end of the supported range gives the empty date.
    EXPECT_TRUE((Date::fromYmd(9999, 12, 31) + 1).isEmpty());
    EXPECT_TRUE((Date::fromYmd(1, 1, 1) - 1).isEmpty());
    // Even an offset as large as a long can hold must give the empty date, not wrap round to some
    // valid day.
    EXPECT_TRUE((d + LONG_MAX).isEmpty());
    EXPECT_TRUE((d + LONG_MIN).isEmpty());
    Date e = d;
    e += 10;
    e -= 3;
    EXPECT_EQ(e - d, 7);
    EXPECT_LT(d, e);
}

TEST(Date, DbfText) {
    EXPECT_EQ(Date::fromYmd(2014, 3, 5).dtos(), "20140305");
    EXPECT_EQ(Date::fromDtos("20140305"), Date::fromYmd(2014, 3, 5));
    // The year is padded to four digits, so year 7 writes as "0007".
    EXPECT_EQ(Date::fromYmd(7, 1, 2).dtos(), "00070102");
    // fromDtos takes only eight digits forming a real date; anything else, blanks included, gives
    // the empty date and not an error.
    for (const char* text : {"        ", "", "00000000", "20140230", "2014030", "2014-3-5", "201403051"})
        EXPECT_TRUE(Date::fromDtos(text).isEmpty()) << text;
}

TEST(Date, DayNames) {
    // The expected names with accents go through qdx::cp, so they compare in the CP850 bytes that
    // dayName returns; "Domingo" needs no conversion.
    EXPECT_EQ(Date::fromYmd(2014, 1, 1).dayName(), qdx::cp("Miércoles"));
    EXPECT_EQ(Date::fromYmd(2000, 1, 1).dayName(), qdx::cp("Sábado"));
    EXPECT_EQ(Date::fromYmd(2000, 1, 2).dayName(), "Domingo");
}

TEST(Date, MonthNamesInCapitals) {
    const char* const nombres[] = {"ENERO", "FEBRERO", "MARZO",      "ABRIL",   "MAYO",      "JUNIO",
                                   "JULIO", "AGOSTO",  "SEPTIEMBRE", "OCTUBRE", "NOVIEMBRE", "DICIEMBRE"};
    // Day 28 exists in every month, so only the month changes.
    for (int m = 1; m <= 12; ++m) EXPECT_EQ(Date::fromYmd(2015, m, 28).monthName(), nombres[m - 1]) << m;
    // The longest fits the signature field of 10 characters.
    EXPECT_EQ(Date::fromYmd(2015, 9, 1).monthName().size(), 10u);
}

TEST(Date, TodayIsADate) {
    Date t = Date::today();
    EXPECT_FALSE(t.isEmpty());
    // A lower bound on the year shows that the clock's date was actually read.
    EXPECT_GE(t.year(), 2020);
}

}  // namespace
