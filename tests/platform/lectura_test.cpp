// Field entry, keyboard and headless front end: the behaviours that are
// easier to state in code than in a scenario file.
#include "platform/lectura.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/console.h"
#include "platform/cp850.h"
#include "platform/headless.h"
#include "support/scenario.h"

namespace {

using namespace qdx;

// A console over a headless front end fed with the given keys.
struct Bench {
    HeadlessFrontend fe;
    Console c;
    explicit Bench(std::vector<int> keys) : fe(std::move(keys)), c(fe) {}
};

std::vector<int> keys(std::string_view scenarioKeys) {
    return Scenario::parse("keys " + std::string(scenarioKeys)).keys;
}

TEST(Keyboard, QueueComesFirstAndTimedWaitsRunOut) {
    Bench b({'a', HeadlessFrontend::NoKey, 'b'});
    b.c.keyboard.push('q');
    EXPECT_EQ(b.c.keyboard.inkey(0), 'q');
    EXPECT_EQ(b.fe.presents(), 0u);  // a queued key needs no wait
    EXPECT_EQ(b.c.keyboard.inkey(100), 'a');
    EXPECT_EQ(b.fe.presents(), 1u);  // the screen is shown before waiting
    EXPECT_EQ(b.c.keyboard.inkey(100), 0);
    EXPECT_EQ(b.c.keyboard.lastKey(), 'a');  // a wait that ran out is no key
    EXPECT_EQ(b.c.keyboard.wait(), 'b');
}

TEST(Keyboard, WaitForEverPassesOverNoKey) {
    Bench b({HeadlessFrontend::NoKey, 'x'});
    EXPECT_EQ(b.c.keyboard.wait(), 'x');
}

TEST(Headless, ExhaustedScriptClosesAndThrows) {
    Bench b({'a'});
    b.fe.setIdleLimit(0);
    EXPECT_EQ(b.c.keyboard.wait(), 'a');
    EXPECT_FALSE(b.fe.closed());
    EXPECT_THROW(b.c.keyboard.inkey(50), ScriptEnded);
    EXPECT_TRUE(b.fe.closed());
}

// The end of the script unwinds through a reading, past the program's own
// catch of ordinary errors, and leaves no reading half open.
TEST(Lectura, ScriptEndedUnwindsTheReading) {
    Bench b(keys("ab"));
    std::string t(5, ' ');
    Num n = 0;
    b.c.screen.setCursorShape(3);
    bool swallowed = false;
    auto program = [&] {
        try {
            b.c.entry.get(1, 1, t);
            b.c.entry.get(2, 1, n, "999");
            b.c.entry.read();
        } catch (const std::exception&) {
            swallowed = true;
        }
    };
    EXPECT_THROW(program(), ScriptEnded);
    EXPECT_FALSE(swallowed);
    EXPECT_FALSE(b.c.entry.reading());
    EXPECT_EQ(b.c.entry.current(), nullptr);
    EXPECT_TRUE(b.c.entry.pending().empty());
    EXPECT_EQ(b.c.screen.cursorShape(), 3);
}

// The order in which pre-conditions (w) and validations (v) run.
TEST(Lectura, ConditionsRunInOrder) {
    struct Case {
        const char* keys;
        const char* log;
    } cases[] = {
        {"<Enter><Enter><Enter>", "wA vA wB vB wC vC"},
        {"<Down><Down><Down>", "wA vA wB vB wC vC"},
        {"<PgDn>", "wA vA"},
        {"<Enter><PgUp>", "wA vA wB vB"},
        {"<Enter><Ctrl+W>", "wA vA wB vB"},
        {"<Enter><Up><PgDn>", "wA vA wB vB wA vA"},
        {"<Up><PgDn>", "wA vA wA vA"},
        {"<Esc>", "wA"},  // the bound handler ends the reading
    };
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.keys);
        Bench b(keys(cs.keys));
        std::string log;
        std::string va = "a", vb = "b", vc = "c";
        auto add = [&](std::string_view s) {
            if (!log.empty()) log += ' ';
            log += s;
        };
        std::pair<const char*, std::string*> fields[] = {{"A", &va}, {"B", &vb}, {"C", &vc}};
        int row = 1;
        for (auto& [name, var] : fields) {
            std::string n = name;
            b.c.entry.get(row++, 1, *var)
                .when([&, n](Console&) { add("w" + n); return true; })
                .valid([&, n](Console&) { add("v" + n); return true; });
        }
        b.c.keyboard.setKey(key::Esc, [](Console& c) { c.entry.clearGets(); });
        b.c.entry.read();
        EXPECT_EQ(log, cs.log);
        EXPECT_EQ(b.fe.position(), b.fe.size());
    }
}

// What a number entry stores for the keys typed.
TEST(Lectura, NumberEntry) {
    struct Case {
        const char* mask;
        const char* start;
        const char* keys;
        const char* stored;
        const char* shown;
        unsigned bells = 0;
    } cases[] = {
        {"9,999.99", "1234.5", "12<Enter>", "12.00", "   12.00"},
        {"9,999.99", "1234.5", "1.5<Enter>", "1.50", "    1.50"},
        {"9,999.99", "1234.5", ".25<Enter>", "0.25", "    0.25"},
        {"9,999.99", "1234.5", "-7<Enter>", "-7.00", "   -7.00"},
        {"9,999.99", "1234.5", "<Enter>", "1234.50", "1,234.50"},
        {"9,999.99", "1234.5", "<End>9<Enter>", "9.00", "    9.00"},
        {"9,999.99", "1234.5", "<Right>.1<Enter>", "1234.10", "1,234.10"},
        {"9,999.99", "0", "1<Backspace><Enter>", "0.00", "    0.00"},
        {"9,999.99", "0", "1<Del><Enter>", "1.00", "    1.00"},
        {"9,999.99", "0", ".08<Enter>", "0.08", "    0.08"},
        {"999", "5", "<End><Backspace>7<Enter>", "7.00", "  7"},
        {"999", "5", "<Backspace>7<Enter>", "7.00", "  7"},  // Backspace first empties it
        {"99999999.99", "0", "12345678.9<Enter>", "12345678.90", "12345678.90"},
        // A digit past the width of the whole part is refused, never run on
        // into the decimals.
        {"9.99", "0", "123<Enter>", "1.00", "1.00", 2},
        {"9.99", "0", "1.23<Enter>", "1.23", "1.23"},
        {"999", "5", "abc<Enter>", "5.00", "  5", 3},
        // A key the entry refuses changes nothing: the next digit still
        // empties the amount.  The comma is the decimal point (the Spanish
        // keypad's key), refused with the point where there are no decimals.
        {"9,999,999.99", "0", "4500<Enter>", "4500.00", "    4,500.00"},
        {"9,999,999.99", "0", "x4500<Enter>", "4500.00", "    4,500.00", 1},
        {"9,999,999.99", "0", " 4500<Enter>", "4500.00", "    4,500.00", 1},
        {"9,999,999.99", "1234.5", "x4500<Enter>", "4500.00", "    4,500.00", 1},
        {"9,999,999.99", "0", "1905,50<Enter>", "1905.50", "    1,905.50"},
        {"9,999,999.99", "0", "1905.50<Enter>", "1905.50", "    1,905.50"},
        {"9,999,999.99", "0", "4,5<Enter>", "4.50", "        4.50"},
        {"9,999,999.99", "1234.5", ",25<Enter>", "0.25", "        0.25"},
        {"9,999,999.99", "1234.5", "<Right>,1<Enter>", "1234.10", "    1,234.10"},
        {"99999.99", "0", "4500<Enter>", "4500.00", " 4500.00"},
        {"99999.99", "0", "x4500<Enter>", "4500.00", " 4500.00", 1},
        {"99999.99", "0", " 4500<Enter>", "4500.00", " 4500.00", 1},
        {"99999.99", "0", "1905,50<Enter>", "1905.50", " 1905.50"},
        {"99999.99", "0", "1905.50<Enter>", "1905.50", " 1905.50"},
        {"99999.99", "0", "4,5<Enter>", "4.50", "    4.50"},
        // Without confirmation too, a third digit after a point shows it was
        // a thousands point: two decimals after a point wait for it.
        {"99999.99", "0", "4.500<Enter>", "4500.00", " 4500.00"},
        // A blank a '#' position takes is a first key like a digit.
        {"###,###.##", "0", " 4500<Enter>", "4500.00", "  4,500.00"},
        {"###,###.##", "0", "1905,5<Enter>", "1905.50", "  1,905.50"},
        // No decimals: the comma and the point are refused.
        {"9999999", "0", "4500<Enter>", "4500.00", "   4500"},
        {"9999999", "0", "x4500<Enter>", "4500.00", "   4500", 1},
        {"9999999", "0", " 4500<Enter>", "4500.00", "   4500", 1},
        {"9999999", "0", "1905,50<Enter>", "190550.00", " 190550", 1},
        {"9999999", "0", "4,5<Enter>", "45.00", "     45", 1},
        {"9999999", "7", ",<Enter>", "7.00", "      7", 1},
        {"9999999", "7", ".<Enter>", "7.00", "      7", 1},
        {"9999999", "7", ",3<Enter>", "3.00", "      3", 1},
        // A sign only stands in front of the digits, and closes up with
        // them over a separator.
        {"9,999.99", "0", "-750<Enter>", "-750.00", " -750.00"},
        {"9,999.99", "750", "<Home>-<Enter>", "-750.00", " -750.00"},
        {"9,999.99", "0", "7-<Enter>", "7.00", "    7.00", 1},
    };
    for (const auto& cs : cases) {
        SCOPED_TRACE(std::string(cs.mask) + " " + cs.keys);
        Bench b(keys(cs.keys));
        Num v = *Num::parse(cs.start);
        b.c.entry.get(3, 5, v, cs.mask);
        b.c.entry.read();
        EXPECT_EQ(v.toString(2), cs.stored);
        EXPECT_EQ(b.c.screen.line(3).substr(5, std::string(cs.mask).size()), cs.shown);
        EXPECT_EQ(b.c.screen.bells(), cs.bells);
    }
}

// An editing or moving key before the digits never multiplies or divides
// the amount: Backspace, Del and Ctrl+Y as the first key empty it as a
// digit does; after a moving key the digits typed into the whole part close
// up with the digits kept (a zero whole part gives way).  What the entry
// shows while it is typed is what it stores.
TEST(Lectura, EditingKeyBeforeTheDigits) {
    struct Case {
        const char* mask;
        const char* start;
        const char* keys;
        const char* stored;
        const char* typed;  // the entry as shown before the last key
    } cases[] = {
        {"9,999,999.99", "0", "<Backspace>4500<Enter>", "4500.00", "    4,500.  "},
        {"9,999,999.99", "0", "<Left>4500<Enter>", "4500.00", "    4,500.  "},
        {"9,999,999.99", "0", "<Home>4500<Enter>", "4500.00", "    4,500.  "},
        {"9,999,999.99", "0", "<Del>4500<Enter>", "4500.00", "    4,500.  "},
        {"9,999,999.99", "0", "<Right>4500<Enter>", "4500.00", "    4,500.  "},
        {"9,999,999.99", "0", "<Ctrl+Y>4500<Enter>", "4500.00", "    4,500.  "},
        {"9,999,999.99", "0", "<Right*3>4500<Enter>", "4500.00", "    4,500.  "},
        {"9,999,999.99", "0", "<End>4500<Enter>", "4500.00", "    4,500.  "},
        {"99,999,999.99", "0", "<Backspace>250000<Enter>", "250000.00", "   250,000.  "},
        {"999", "2", "<Backspace>1<Enter>", "1.00", "  1"},
        {"999", "2", "<Home>1<Enter>", "1.00", "  1"},
        // While the entry holds the value it was shown with, the first
        // digit starts the number wherever the moving keys left the cursor;
        // Backspace and Del edit the value kept, closing the gap.
        {"9,999,999.99", "1234.5", "<Home>9<Enter>", "9.00", "        9.  "},
        {"9,999,999.99", "1234.5", "<Right>9<Enter>", "9.00", "        9.  "},
        {"9,999,999.99", "1234.5", "<End><Left*3>9<Enter>", "9.00", "        9.  "},
        {"9,999,999.99", "1234.5", "<End><Left*3><Backspace><Enter>", "134.50", "      134.50"},
        {"9,999,999.99", "1234.5", "<End><Left*3><Del><Enter>", "124.50", "      124.50"},
        {"9,999,999.99", "1234.5", "<End><Backspace*3>5<Enter>", "1235.00", "    1,235.  "},
        {"9,999,999.99", "1234.5", "<End><Left*4><Ctrl+Y>7<Enter>", "7.00", "        7.  "},
        {"9,999,999.99", "1234.5", "<Home><Ins>9<Enter>", "9.00", "        9.  "},
        {"9,999,999.99", "1234.5", "<End><Left*3><Ins>9<Enter>", "9.00", "        9.  "},
        {"9,999,999.99", "1234.5", "<Right>0<Enter>", "0.00", "        0.  "},
        // Once something was typed, digits typed after a moving key close
        // up with the digits kept.
        {"9,999,999.99", "0", "12<Home>3<Enter>", "312.00", "      312.  "},
        {"9,999,999.99", "1234.5", "<End><Backspace><Home>9<Enter>", "91234.50", "   91,234.5 "},
        // A decimal typed after a blank one: the blank is a zero.
        {"9,999.99", "0", ".<Right>5<Enter>", "0.05", "     .05"},
    };
    for (const auto& cs : cases) {
        SCOPED_TRACE(std::string(cs.mask) + " [" + cs.start + "] " + cs.keys);
        std::vector<int> k = keys(cs.keys);
        Bench b(k);
        Num v = *Num::parse(cs.start);
        const size_t width = std::string(cs.mask).size();
        std::string typed;
        b.fe.onWait([&](HeadlessFrontend& f) {
            if (f.position() + 1 == k.size()) typed = f.line(3).substr(5, width);
        });
        b.c.entry.get(3, 5, v, cs.mask);
        b.c.entry.read();
        EXPECT_EQ(v.toString(2), cs.stored);
        EXPECT_EQ(typed, cs.typed);
        EXPECT_EQ(b.c.screen.bells(), 0u);
    }
}

// Amounts as a clerk types them into the work-income and wealth masks:
// Ctrl+Y empties the amount wherever the cursor stands; moving keys before
// the first digit do not keep the amount shown; a point followed by a third
// digit was a thousands point.  The entry shows, before the key that leaves
// it, the value it stores.
TEST(Lectura, AmountsAsAClerkTypesThem) {
    struct Case {
        const char* mask;
        const char* start;
        const char* keys;
        bool confirm;
        const char* stored;
        unsigned bells = 0;
    } cases[] = {
        // Ctrl+Y after digits empties the amount.
        {"9999,999.99", "0", "40.00<Ctrl+Y>40000<Enter>", true, "40000.00"},
        {"99,999,999.99", "1234.5", "<End><Left*3><Ctrl+Y>7<Enter>", true, "7.00"},
        {"99,999,999.99", "0", "12.34<Left><Ctrl+Y>5<Enter>", true, "5.00"},
        {"99,999,999.99", "0", "125<Home><Ctrl+Y>9<Enter>", true, "9.00"},
        // End, Right, Left or Home before the digits: the digits start the
        // whole part.
        {"99,999,999.99", "0", "<End>4500<Enter>", true, "4500.00"},
        {"99,999,999.99", "0", "<End>4500<Enter>", false, "4500.00"},
        {"99,999,999.99", "0", "<Right*2>4500<Enter>", true, "4500.00"},
        {"99,999,999.99", "0", "<End><Left>4500<Enter>", true, "4500.00"},
        {"99,999,999.99", "0", "<Home>4500<Enter>", true, "4500.00"},
        {"9999,999.99", "1234.5", "<End>40<Enter>", true, "40.00"},
        {"9999,999.99", "1234.5", "<End><Left*2>,5<Enter>", true, "1234.50"},
        // The Spanish thousands point.
        {"9999,999.99", "0", "1.500,50<Enter>", true, "1500.50"},
        {"99,999,999.99", "0", "12.345.678,90<Enter>", true, "12345678.90"},
        {"99,999,999.99", "0", "12.345.678.90<Enter>", true, "12345678.90"},
        {"9999,999.99", "0", "40.000,00<Enter>", true, "40000.00"},
        {"9999,999.99", "0", "1500.50<Enter>", true, "1500.50"},
        {"9999,999.99", "0", "1500,50<Enter>", true, "1500.50"},
        {"9999,999.99", "0", "1.5<Enter>", true, "1.50"},
        {"9999,999.99", "0", "1.50<Enter>", false, "1.50"},  // the point may still be a thousands point
        {"9999,999.99", "0", "1.500<Enter>", true, "1500.00"},
        {"9999,999.99", "0", "-1.500<Enter>", true, "-1500.00"},
        {"9999,999.99", "0", "0.125<Enter>", true, "0.12", 1},
        {"9999,999.99", "0", ".125<Enter>", true, "0.12", 1},
        {"9999,999.99", "0", "1,500<Enter>", true, "1.50", 1},  // the comma is always the decimal point
        {"9999,999.99", "0", "1,50", false, "1.50"},
        {"9999,999.99", "0", "99999.999<Enter>", true, "99999.99", 1},  // past the whole part's width
        {"9999,999.99", "0", "1.50<Backspace>00<Enter>", true, "1.50", 1},
    };
    for (const auto& cs : cases) {
        SCOPED_TRACE(std::string(cs.mask) + " [" + cs.start + "] " + cs.keys + (cs.confirm ? " confirm" : ""));
        std::vector<int> k = keys(cs.keys);
        Bench b(k);
        b.c.entry.confirm = cs.confirm;
        Num v = *Num::parse(cs.start);
        const size_t width = std::string(cs.mask).size();
        std::string last;  // the entry as shown before the last key
        b.fe.onWait([&](HeadlessFrontend& f) {
            if (f.position() + 1 == k.size()) last = f.line(3).substr(5, width);
        });
        b.c.entry.get(3, 5, v, cs.mask);
        b.c.entry.read();
        EXPECT_EQ(b.fe.position(), k.size()) << "the entry was left before the last key";
        EXPECT_EQ(v.toString(2), cs.stored);
        EXPECT_EQ(b.c.screen.bells(), cs.bells);
        if (k.back() == key::Enter) {
            std::string digits;
            for (char ch : last)
                if (ch != ' ' && ch != ',') digits += ch;
            if (!digits.empty() && digits.back() == '.') digits.pop_back();
            EXPECT_EQ(Num::parse(digits).value_or(Num(-999)).toString(2), cs.stored)
                << "shown before Enter: [" << last << "]";
        }
    }
}

// Spanish amounts typed with CONFIRMACION on and off into an amount
// followed by a text, as the work-income screen lays them: the amount
// stores what was typed and nothing runs on into the next field.  Without
// confirmation two decimals after a point do not leave the amount, whatever
// the whole part (Enter ends it, and so does a comma while the point may
// still be a thousands point); decimals after a comma leave it as soon as
// they are full.
TEST(Lectura, TypedAmountsWithAndWithoutConfirmation) {
    struct Case {
        const char* keys;
        bool confirm;
        const char* stored;
    } cases[] = {
        {"1.500,50<Enter>AB<Enter>", true, "1500.50"},
        {"1.500,50AB<Enter>", false, "1500.50"},
        {"12.345.678,90<Enter>AB<Enter>", true, "12345678.90"},
        {"12.345.678,90AB<Enter>", false, "12345678.90"},
        {"1500.50<Enter>AB<Enter>", true, "1500.50"},
        {"1500.50<Enter>AB<Enter>", false, "1500.50"},
        {"1500.50,AB<Enter>", false, "1500.50"},
        {"1.5<Enter>AB<Enter>", true, "1.50"},
        {"1.5<Enter>AB<Enter>", false, "1.50"},
        {"1.50<Enter>AB<Enter>", false, "1.50"},
        {"1.50,AB<Enter>", false, "1.50"},
        {"0.5<Enter>AB<Enter>", true, "0.50"},
        {"0.5<Enter>AB<Enter>", false, "0.50"},
        {"0.50<Enter>AB<Enter>", false, "0.50"},
        {"1,50AB<Enter>", false, "1.50"},
        {"1500,50AB<Enter>", false, "1500.50"},
        {"1234567.89<Enter>AB<Enter>", false, "1234567.89"},
        {"-1.500,50AB<Enter>", false, "-1500.50"},
    };
    for (const auto& cs : cases) {
        SCOPED_TRACE(std::string(cs.keys) + (cs.confirm ? " confirm" : ""));
        std::vector<int> k = keys(cs.keys);
        Bench b(k);
        b.c.entry.confirm = cs.confirm;
        Num importe = 0;
        std::string nota(4, ' ');
        b.c.entry.get(3, 5, importe, "99,999,999.99");
        b.c.entry.get(4, 5, nota, "XXXX");
        try {
            b.c.entry.read();
        } catch (const std::exception& e) {
            ADD_FAILURE() << "the keys ran out: " << e.what();
        }
        EXPECT_EQ(importe.toString(2), cs.stored);
        EXPECT_EQ(nota, "AB  ");
        EXPECT_EQ(b.fe.position(), k.size());
        EXPECT_EQ(b.c.screen.bells(), 0u);
    }
}

// An amount wider than its field, typed into the work-income mask with a
// second amount after it: every key the amount cannot place is refused with
// the bell and changes nothing, with confirmation on and off alike, and
// none runs on into the next field.  Without confirmation two decimals a
// point began wait for Enter whatever the whole part, so the third digit is
// refused there (past the whole part's width, or after a whole part of 0)
// or joins the whole part ("12.50" then "300" is one amount).
TEST(Lectura, AmountWiderThanItsFieldNeverRunsOn) {
    struct Case {
        const char* keys;
        const char* stored;
        unsigned bells;
    } cases[] = {
        {"99.999.999,99", "99999.99", 4},
        {"12.345.678", "12345.67", 1},
        {"0.125", "0.12", 1},
        {"1234567.891", "1234567.89", 1},
        {"99999999", "9999999.00", 1},
        {"-0.505", "-0.50", 1},
        {"12.50300", "1250300.00", 0},
    };
    for (const bool confirm : {true, false}) {
        for (const auto& cs : cases) {
            SCOPED_TRACE(std::string(cs.keys) + (confirm ? " confirm" : ""));
            std::vector<int> k = keys(std::string(cs.keys) + "<Enter>7<Enter>");
            Bench b(k);
            b.c.entry.confirm = confirm;
            Num retenciones = 0, siguiente = 0;
            b.c.entry.get(3, 5, retenciones, "9999,999.99");
            b.c.entry.get(4, 5, siguiente, "9999,999.99");
            try {
                b.c.entry.read();
            } catch (const std::exception& e) {
                ADD_FAILURE() << "the keys ran out: " << e.what();
            }
            EXPECT_EQ(retenciones.toString(2), cs.stored);
            EXPECT_EQ(siguiente.toString(2), "7.00");
            EXPECT_EQ(b.c.screen.bells(), cs.bells);
            EXPECT_EQ(b.fe.position(), k.size());
        }
    }
}

// After a moving key on an amount already typed the digits are inserted at
// the cursor, however many follow (never the first inserted and the next
// written over); the decimals keep their places and are written over.
TEST(Lectura, DigitsAfterAMovingKeyAreInserted) {
    struct Case {
        const char* keys;
        const char* stored;
        const char* shown;  // before the Enter
    } cases[] = {
        {"123<Home>78<Enter>", "78123.00", "     78,123.  "},
        {"123<Home>789<Enter>", "789123.00", "    789,123.  "},
        {"123<Left>45<Enter>", "12453.00", "     12,453.  "},
        {"123<Left*2>9<Enter>", "1923.00", "      1,923.  "},
        {"123<Left*3>45<Enter>", "45123.00", "     45,123.  "},
        {"123<End><Left*2>45<Enter>", "12453.00", "     12,453.  "},
        {"12,34<Home>9<Enter>", "912.34", "        912.34"},
        {"12,34<Left>9<Enter>", "12.94", "         12.94"},
        {"123<Home>7<Backspace>8<Enter>", "8123.00", "      8,123.  "},
    };
    for (const bool confirm : {true, false}) {
        for (const auto& cs : cases) {
            // Without confirmation full decimals after a comma leave.
            if (!confirm && std::string_view(cs.keys).find(',') != std::string_view::npos) continue;
            SCOPED_TRACE(std::string(cs.keys) + (confirm ? " confirm" : ""));
            std::vector<int> k = keys(cs.keys);
            Bench b(k);
            b.c.entry.confirm = confirm;
            Num v = 0;
            std::string shown;
            b.fe.onWait([&](HeadlessFrontend& f) {
                if (f.position() + 1 == k.size()) shown = f.line(3).substr(5, 14);
            });
            b.c.entry.get(3, 5, v, "999,999,999.99");
            b.c.entry.read();
            EXPECT_EQ(v.toString(2), cs.stored);
            EXPECT_EQ(shown, cs.shown);
            EXPECT_EQ(b.c.screen.bells(), 0u);
        }
    }
}

// A value refused as its entry is left is told to whoever runs the
// screens (the toolkit writes why on the message row); without anyone to
// tell, the bell rings.  The cursor stays in the entry either way.
TEST(Lectura, RefusedValueSaysWhy) {
    std::vector<int> k = keys("290225<Enter>010325<Enter>");
    Bench b(k);
    b.c.entry.confirm = true;
    std::vector<Lectura::Refusal> dichos;
    b.c.entry.explainRefusal = [&](Lectura::Refusal why) { dichos.push_back(why); };
    Date fecha;
    b.c.entry.get(3, 5, fecha);
    b.c.entry.read();
    ASSERT_EQ(dichos.size(), 1u);
    EXPECT_EQ(dichos[0], Lectura::Refusal::NotADate);
    EXPECT_EQ(fecha, Date::fromYmd(2025, 3, 1));
    EXPECT_EQ(b.c.screen.bells(), 0u);

    Bench sinNadie(keys("290225<Enter>010325<Enter>"));
    sinNadie.c.entry.confirm = true;
    Date otra;
    sinNadie.c.entry.get(3, 5, otra);
    sinNadie.c.entry.read();
    EXPECT_EQ(otra, Date::fromYmd(2025, 3, 1));
    EXPECT_EQ(sinNadie.c.screen.bells(), 1u);
}

// A limit on what the variable can hold refuses the key that would pass
// it, with the bell, and leaving with a value past it.
TEST(Lectura, LimitRefusesTheKeyThatPassesIt) {
    auto enteros = [](const Num& v) { return roundTo(v, 0) <= Num(99999999); };
    struct Case {
        const char* keys;
        const char* stored;
        unsigned bells;
    } cases[] = {
        {"99999999.99<Enter>", "99999999.00", 2},
        {"99999999.49<Enter>", "99999999.49", 0},
        {"1234.56<Enter>", "1234.56", 0},
    };
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.keys);
        Bench b(keys(cs.keys));
        b.c.entry.confirm = true;
        Num v = 0;
        b.c.entry.get(3, 5, v, "99,999,999.99").limit(enteros);
        b.c.entry.read();
        EXPECT_EQ(v.toString(2), cs.stored);
        EXPECT_EQ(b.c.screen.bells(), cs.bells);
    }
    // A handler that puts a value past the limit: the entry is not left.
    Bench b(keys("+<Enter>7<Enter>"));
    Num v = 0;
    b.c.keyboard.setKey('+', [&](Console&) { v = *Num::parse("99999999.5"); });
    b.c.entry.get(3, 5, v, "99,999,999.99").limit(enteros);
    b.c.entry.read();
    EXPECT_EQ(v.toString(2), "7.00");
    EXPECT_EQ(b.c.screen.bells(), 1u);
}

// The bell setting: a refused key rings only when the bell is on.
TEST(Lectura, RefusedKeyRingsOnlyWithTheBellOn) {
    for (bool on : {true, false}) {
        Bench b(keys("x12..5<Enter>"));
        b.c.entry.ringOnRefusal = on;
        Num v = 0;
        b.c.entry.get(3, 5, v, "9,999.99");
        b.c.entry.read();
        EXPECT_EQ(v.toString(2), "12.50");
        EXPECT_EQ(b.c.screen.bells(), on ? 2u : 0u);
    }
}

// A key bound to end an editing acts only as the first key of the entry;
// later it is typed as text.
TEST(Lectura, KeyBoundOnlyAsFirstKey) {
    struct Case {
        const char* start;
        const char* keys;
        const char* stored;
        bool ended;  // by the handler
    } cases[] = {
        {"          ", "-", "          ", true},
        {"          ", "AB - C<Enter>", "AB - C    ", false},
        {"          ", "<Right>-<Enter>", " -        ", false},
        {"MAPFRE    ", "-", "MAPFRE    ", true},
        {"MAPFRE    ", "<End> - V<Enter>", "MAPFRE - V", false},
    };
    for (const auto& cs : cases) {
        SCOPED_TRACE(std::string("[") + cs.start + "] " + cs.keys);
        Bench b(keys(cs.keys));
        std::string t = cs.start;
        bool ended = false;
        b.c.keyboard.setKey('-', [&](Console& c) {
            ended = true;
            c.entry.clearGets();
        });
        b.c.entry.get(3, 5, t).onlyAsFirstKey({'-'});
        b.c.entry.read();
        EXPECT_EQ(t, cs.stored);
        EXPECT_EQ(ended, cs.ended);
    }
}

// The entry's onEdit runs when a key changes what it shows, before a full
// entry is left (its validation sees it done), and never for a key that
// only moves, leaves, or is refused.
TEST(Lectura, EditedWhenAKeyChangesTheText) {
    struct Case {
        const char* keys;
        int veces;
    } cases[] = {
        {"<Enter>", 0},           {"<Left><Right><Enter>", 0}, {"5<Enter>", 1},
        {"12<Enter>", 2},         {"<Backspace><Enter>", 1},   {"<Ctrl+Y><Enter>", 1},
        {"a<Enter>", 0},          {"123", 3},
    };
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.keys);
        Bench b(keys(cs.keys));
        b.c.entry.ringOnRefusal = false;
        Num n = 7;
        int veces = 0, antesDeValidar = -1;
        b.c.entry.get(3, 5, n, "999")
            .valid([&](Console&) {
                antesDeValidar = veces;
                return true;
            })
            .onEdit([&](Console&) { ++veces; });
        b.c.entry.read();
        EXPECT_EQ(veces, cs.veces);
        EXPECT_EQ(antesDeValidar, cs.veces);
    }
}

// A key the number cannot place is refused with the bell and changes
// nothing: a second point or comma, a digit past the decimals, a digit past
// the width of the whole part.
TEST(Lectura, KeyTheNumberCannotPlaceIsRefused) {
    struct Case {
        const char* mask;
        const char* keys;
        const char* stored;
        unsigned bells;
    } cases[] = {
        {"9,999,999.99", "1.500,50<Enter>", "1500.50", 0},
        {"9,999,999.99", "99999999<Enter>", "9999999.00", 1},
        {"9,999,999.99", "9999999.5<Enter>", "9999999.50", 0},
        {"9,999,999.99", "1..5<Enter>", "1.50", 1},
        {"9,999,999.99", "1.5,<Enter>", "1.50", 1},
        {"999", "1234<Enter>", "123.00", 1},
        {"9,999.99", "<End>12<Enter>", "12.00", 0},
        {"9,999.99", "1.5<Ins>7<Enter>", "1.57", 0},
        {"9,999.99", "1.57<Left><Ins>3<Enter>", "1.57", 1},
        {"9,999.99", "1234<Home><Ins>5<Enter>", "1234.00", 1},
    };
    for (const auto& cs : cases) {
        SCOPED_TRACE(std::string(cs.mask) + " " + cs.keys);
        Bench b(keys(cs.keys));
        b.c.entry.confirm = true;
        Num v = 0;
        b.c.entry.get(3, 5, v, cs.mask);
        b.c.entry.read();
        EXPECT_EQ(v.toString(2), cs.stored);
        EXPECT_EQ(b.c.screen.bells(), cs.bells);
        EXPECT_EQ(b.c.screen.line(3).substr(5, std::string(cs.mask).size()),
                  formatMask(v, cs.mask)) << "what the entry shows is what it stores";
    }
}

// Ctrl+Y empties any entry from the cursor; Backspace takes the character
// to the left of the cursor (the last one after End), passing over the
// mask's fixed characters.  An emptied date is the empty date.
TEST(Lectura, CtrlYAndBackspaceInEveryEntry) {
    struct Case {
        FieldType type;
        const char* mask;
        const char* start;
        const char* keys;
        const char* stored;
    } cases[] = {
        {FieldType::Text, "", "ABCDEF  ", "<Ctrl+Y><Enter>", "        "},
        {FieldType::Text, "", "ABCDEF  ", "<Right*2><Ctrl+Y><Enter>", "AB      "},
        {FieldType::Text, "", "ABCDEF  ", "<End><Backspace><Enter>", "ABCDE   "},
        {FieldType::Text, "", "ABCDEFGH", "<End><Backspace*2><Enter>", "ABCDEF  "},
        {FieldType::Text, "", "ABCDEFGH", "<End><Backspace*8><Enter>", "        "},
        {FieldType::Text, "", "ABCDEFGH", "<End>Z<Enter>", "ABCDEFGZ"},
        {FieldType::Text, "99-99", "12-34", "<End><Backspace*3><Enter>", "1 -  "},
        {FieldType::Text, "XXXXXXXX", "        ", "a,b<Enter>", "a,b     "},
        {FieldType::Number, "9,999.99", "1234.56", "<Ctrl+Y><Enter>", "0.00"},
        {FieldType::Number, "9,999.99", "1234.56", "<Right><Ctrl+Y><Enter>", "0.00"},
        {FieldType::Number, "9,999.99", "1234.56", "<End><Backspace><Enter>", "1234.50"},
        {FieldType::Number, "9,999.99", "1234.56", "<End><Backspace*6><Enter>", "0.00"},
        {FieldType::Number, "999", "5", "<End><Backspace><Enter>", "0.00"},
        {FieldType::Number, "999", "5", "<Ctrl+Y>7<Enter>", "7.00"},
        {FieldType::Number, "999", "5", "<End>x<Backspace><Enter>", "0.00"},
        {FieldType::Date, "", "31-12-14", "<Ctrl+Y><Enter>", "  -  -  "},
        {FieldType::Date, "", "31-12-14", "<End><Backspace*6><Enter>", "  -  -  "},
        {FieldType::Date, "", "31-12-14", "<End><Backspace*2>15", "31-12-15"},
        {FieldType::Date, "", "31-12-14", "<Right*2><Ctrl+Y>0115", "31-01-15"},
        {FieldType::Logical, "", "S", "<Ctrl+Y><Enter>", "N"},
    };
    for (const auto& cs : cases) {
        SCOPED_TRACE(std::string(cs.mask) + " [" + cs.start + "] " + cs.keys);
        Bench b(keys(cs.keys));
        std::string t;
        Num n;
        Date d;
        bool l = false;
        auto var = [&]() -> Binding {
            switch (cs.type) {
                case FieldType::Number: return n = *Num::parse(cs.start);
                case FieldType::Date: return d = *Date::parse(cs.start);
                case FieldType::Logical: return l = std::string_view(cs.start) == "S";
                case FieldType::Text: break;
            }
            return t = cs.start;
        }();
        b.c.entry.get(3, 5, var, cs.mask);
        EXPECT_NO_THROW(b.c.entry.read()) << "the reading did not end";
        std::string stored = cs.type == FieldType::Number ? n.toString(2)
                             : cs.type == FieldType::Date ? d.text()
                             : cs.type == FieldType::Logical ? std::string(l ? "S" : "N")
                                                             : t;
        EXPECT_EQ(stored, cs.stored);
        if (cs.type == FieldType::Date) {
            EXPECT_EQ(d.isEmpty(), stored == "  -  -  ");
        }
    }
}

// A one-character question with confirmation off: an answer that the
// validation refuses stays in the entry and the next key replaces it.
TEST(Lectura, RefusedAnswerIsReplacedByTheNext) {
    Bench b(keys("73-"));
    std::string opcion = " ";
    int checks = 0;
    b.c.entry.get(23, 19, opcion, "#").valid([&](Console& c) {
        ++checks;
        bool ok = std::string_view("12-").find(opcion[0]) != std::string_view::npos;
        if (!ok) c.screen.bell();
        return ok;
    });
    b.c.entry.read();
    EXPECT_EQ(opcion, "-");
    EXPECT_EQ(checks, 3);
    EXPECT_EQ(b.c.screen.bells(), 2u);  // only the validation's own bells
    EXPECT_EQ(b.c.entry.exitKey(), '-');
}

TEST(Lectura, TextLongerThanItsMaskKeepsTheRest) {
    Bench b(keys("z<Enter>"));
    std::string v = "abcdefgh";
    b.c.entry.get(1, 1, v, "!XX");
    EXPECT_EQ(b.c.screen.line(1).substr(1, 4), "Abc ");
    b.c.entry.read();
    EXPECT_EQ(v, "Zbcdefgh");
}

TEST(Lectura, CenturyDates) {
    Bench b(keys("29022016"));
    Date d;
    b.c.entry.centuryDates = true;
    b.c.entry.get(1, 1, d);
    EXPECT_EQ(b.c.screen.line(1).substr(1, 10), "  -  -    ");
    b.c.entry.read();
    EXPECT_EQ(d, Date::fromYmd(2016, 2, 29));
}

TEST(Lectura, LogicalEntry) {
    Bench b(keys("xn"));
    bool v = true;
    b.c.entry.get(1, 1, v);
    EXPECT_EQ(b.c.screen.line(1)[1], 'S');
    b.c.entry.read();
    EXPECT_FALSE(v);
}

TEST(Lectura, DisplayOnlyShowsWithoutReading) {
    Bench b({});
    std::string t = "hola";
    Num n = *Num::parse("3.5");
    b.c.entry.get(4, 2, t, "@!");
    b.c.entry.get(5, 2, n, "99.99");
    b.c.entry.show();
    EXPECT_TRUE(b.c.entry.pending().empty());
    EXPECT_EQ(b.c.screen.line(4).substr(2, 4), "HOLA");
    EXPECT_EQ(b.c.screen.line(5).substr(2, 5), " 3.50");
    EXPECT_EQ(b.c.screen.at(5, 2).attr, b.c.screen.colours.unselected);
    EXPECT_EQ(b.fe.position(), 0u);
}

// A handler sees what was typed, may rewrite the entry (shown before the
// next key), may queue a key, and finds the entry being read by name.
TEST(Lectura, HandlerSeesAndRewritesTheEntry) {
    Bench b(keys("ab?cd<PgDn>"));
    std::string t(6, ' '), other(3, ' ');
    std::string seen, name;
    b.c.keyboard.setKey('?', [&](Console& c) {
        Entrada* e = c.entry.current();
        seen = *e->var.text();
        name = e->name;
        *e->var.text() = "XYZ   ";
    });
    std::string shownAfter;
    b.fe.onWait([&](HeadlessFrontend& f) {
        if (f.position() == 3) shownAfter = f.line(1).substr(1, 6);
    });
    b.c.entry.get(1, 1, t).named("NOMBRE");
    b.c.entry.get(2, 1, other);
    b.c.entry.read();
    EXPECT_EQ(seen, "ab    ");
    EXPECT_EQ(name, "NOMBRE");
    EXPECT_EQ(shownAfter, "XYZ   ");
    // After the rewrite the entry starts again from its first position.
    EXPECT_EQ(t, "cdZ   ");
}

// A handler that puts Enter in the queue makes the entry end through its
// validation; unbinding its own key while it runs is safe.
TEST(Lectura, HandlerQueuesAKey) {
    Bench b(keys("12-"));
    Num n = 0;
    int last = 0;
    bool validated = false;
    b.c.keyboard.setKey('-', [&](Console& c) {
        last = c.keyboard.lastKey();
        c.keyboard.setKey('-', {});
        c.keyboard.push(key::Enter);
    });
    b.c.entry.get(1, 1, n, "999").valid([&](Console&) { return validated = true; });
    b.c.entry.read();
    EXPECT_EQ(last, '-');
    EXPECT_TRUE(validated);
    EXPECT_EQ(n, Num(12));
    EXPECT_EQ(b.c.keyboard.handler('-'), nullptr);
}

// A nested reading inside a handler: the outer entry keeps its text and
// cursor, and the outer reading goes on.
TEST(Lectura, NestedReadingLeavesTheOuterIntact) {
    Bench b(keys("ab+9c<Enter>"));
    std::string outer(5, ' ');
    Num inner = 0;
    int depthInside = 0;
    std::string innerName;
    b.c.keyboard.setKey('+', [&](Console& c) {
        c.entry.get(10, 1, inner, "9").named("OPERANDO");
        c.keyboard.setKey('+', {});
        c.entry.get(11, 1, inner, "9").when([&](Console& k) {
            depthInside = k.entry.depth();
            innerName = k.entry.current()->name;
            return false;
        });
        c.entry.read();
    });
    b.c.entry.get(1, 1, outer);
    b.c.entry.read();
    EXPECT_EQ(inner, Num(9));
    EXPECT_EQ(outer, "abc  ");
    EXPECT_EQ(depthInside, 2);
    EXPECT_EQ(innerName, "");
    EXPECT_EQ(b.c.entry.depth(), 0);
}

// A validation that ends the reading (as when a blank first entry deletes
// an element) stops it at once; the screen it drew stays.
TEST(Lectura, ValidationMayEndTheReading) {
    Bench b(keys("<Enter>"));
    std::string first(4, ' '), second = "keep";
    b.c.entry.get(1, 1, first).valid([](Console& c) {
        c.screen.clear(1, 0, 2, 79);
        c.entry.clearGets();
        return true;
    });
    b.c.entry.get(2, 1, second);
    b.c.entry.read();
    EXPECT_EQ(b.c.screen.line(1).find_first_not_of(' '), std::string::npos);
    EXPECT_EQ(b.fe.position(), 1u);
}

TEST(Scenario, ParsesKeysAndRejectsBadLines) {
    Scenario sc = Scenario::parse("form x\nkeys a<Right*3><Ctrl+W><#200>ñ<Lt>\nexpect 2 \"año\"\n");
    EXPECT_EQ(sc.form, "x");
    std::vector<int> want = {'a', key::Right, key::Right, key::Right, key::CtrlW, 200, 0xA4, '<'};
    EXPECT_EQ(sc.keys, want);
    ASSERT_EQ(sc.expects.size(), 1u);
    EXPECT_EQ(sc.expects[0].at, want.size());
    EXPECT_EQ(sc.expects[0].text, cp("año"));
    for (const char* bad : {"keys <Nada>", "expect 25 \"x\"", "expect 1 \"x", "frobnicate", "keys <Enter"}) {
        SCOPED_TRACE(bad);
        try {
            Scenario::parse(std::string("# c\n") + bad, "f.scn");
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("f.scn:2:"), std::string::npos) << e.what();
        }
    }
}

// The runner reports an expectation that is not met, with the screen.
TEST(Scenario, ReportsMismatches) {
    Scenario sc = Scenario::parse("keys ab\nexpect 1 \"zz\"\nexpect-end\n", "t.scn");
    ScenarioResult r = runScenario(sc, [](Console& c) {
        std::string t(2, ' ');
        c.entry.get(1, 0, t);
        c.entry.read();
        c.keyboard.wait();
    });
    ASSERT_EQ(r.failures.size(), 2u) << r.report();
    EXPECT_NE(r.failures[0].find("t.scn:2: row 1 is \"ab\", expected \"zz\""), std::string::npos) << r.failures[0];
    EXPECT_NE(r.failures[0].find(" 1|ab"), std::string::npos);
    EXPECT_NE(r.failures[1].find("still waiting"), std::string::npos);
}

}  // namespace
