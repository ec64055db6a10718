#include "platform/keyexpr.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace qdx {
namespace {

// A record laid out like the family items table: deletion mark, then
// RENTANUM N3, DECLANUM N1, APARTADO C2, CLAVE C2, DECLANOM C10, IMPORTE
// N8.2, FECHA D8.
const std::vector<FieldDesc> kFields = {
    {"RENTANUM", 'N', 1, 3, 0},  {"DECLANUM", 'N', 4, 1, 0},  {"APARTADO", 'C', 5, 2, 0},
    {"CLAVE", 'C', 7, 2, 0},     {"DECLANOM", 'C', 9, 10, 0}, {"IMPORTE", 'N', 19, 8, 2},
    {"FECHA", 'D', 27, 8, 0},
};

std::string record(std::string_view rentanum, std::string_view declanum, std::string_view apartado,
                   std::string_view clave, std::string_view declanom, std::string_view importe,
                   std::string_view fecha) {
    auto pad = [](std::string_view s, std::size_t n, bool right) {
        std::string p(n - s.size(), ' ');
        return right ? p + std::string(s) : std::string(s) + p;
    };
    return " " + pad(rentanum, 3, true) + pad(declanum, 1, true) + pad(apartado, 2, false) +
           pad(clave, 2, false) + pad(declanom, 10, false) + pad(importe, 8, true) + pad(fecha, 8, false);
}

struct EvalCase {
    const char* expr;
    std::string key;
};

TEST(KeyExpr, EvaluatesTheKeyFormsOfTheSystem) {
    std::string rec = record("7", "1", "C1", "BA", "Pe\xA4" "a", "-1234.5", "20140531");
    const EvalCase cases[] = {
        {"CLAVE", "BA"},
        {"str(RENTANUM,3)+str(DECLANUM,1)+APARTADO", "  71C1"},
        {"str(RENTANUM,3)+APARTADO+str(DECLANUM,1)", "  7C11"},
        {"str(RENTANUM,3)+str(DECLANUM,1)+CLAVE", "  71BA"},
        {"DECLANOM+str(DECLANUM,1)", "Pe\xA4" "a      1"},
        {"  Str( rentanum , 5 ) + clave", "    7BA"},
        {"str(IMPORTE,10,2)", "  -1234.50"},
        {"str(IMPORTE,9,1)", "  -1234.5"},
        {"str(IMPORTE,6)", " -1235"},       // rounded half away from zero
        {"str(IMPORTE,4)", "****"},         // does not fit
        {"str(IMPORTE)", "     -1235"},     // default width 10
        {"dtos(FECHA)", "20140531"},
        {"upper(DECLANOM)", "PE\xA5" "A      "},  // n with tilde upper-cased
        {"substr(DECLANOM,2,3)", "e\xA4" "a"},
        {"substr(CLAVE,2)", "A"},
        {"upper(substr(DECLANOM,1,2)+'x')", "PEX"},
        {"\"F\"+CLAVE+[-]", "FBA-"},
    };
    for (const auto& c : cases) {
        KeyExpr e = KeyExpr::compile(c.expr, kFields);
        EXPECT_EQ(e.eval(rec), c.key) << c.expr;
        EXPECT_EQ(e.width(), c.key.size()) << c.expr;
        EXPECT_EQ(e.type(), KeyType::Character) << c.expr;
        // A prefix of the key, at least as long as asked (or the whole key),
        // in a buffer that held another key before.
        std::string p = "sobrante";
        for (std::size_t n = 0; n <= c.key.size() + 1; ++n) {
            e.evalPrefix(rec, n, p);
            EXPECT_GE(p.size(), std::min(n, c.key.size())) << c.expr << " n=" << n;
            EXPECT_TRUE(c.key.starts_with(p)) << c.expr << " n=" << n << " \"" << p << "\"";
        }
    }
}

TEST(KeyExpr, BadExpressionsGiveAClearError) {
    const char* bad[] = {
        "NOEXISTE",              // unknown field
        "str(RENTANUM,3)+NADA",  // unknown field in a concatenation
        "ltrim(CLAVE)",          // unknown function
        "str(CLAVE,3)",          // str of a character field
        "dtos(CLAVE)",           // dtos of a character field
        "str(RENTANUM,3",        // missing bracket
        "CLAVE+",                // dangling +
        "CLAVE DECLANOM",        // two terms without +
        "'abc",                  // open literal
        "RENTANUM+CLAVE",        // a number inside a concatenation
        "substr(CLAVE,3,1)",     // starts past the end
        "str(RENTANUM,0)",
        "",
    };
    for (const char* b : bad) {
        EXPECT_THROW(KeyExpr::compile(b, kFields), KeyExprError) << b;
    }
    try {
        KeyExpr::compile("str(RENTANUM,3)+NADA", kFields);
    } catch (const KeyExprError& e) {
        EXPECT_NE(std::string(e.what()).find("NADA"), std::string::npos) << e.what();
    }
}

TEST(KeyExpr, TooWideAKeyIsRefused) {
    std::vector<FieldDesc> f = {{"LARGO", 'C', 1, 200, 0}};
    EXPECT_NO_THROW(KeyExpr::compile("LARGO", f));
    EXPECT_THROW(KeyExpr::compile("LARGO+LARGO", f), KeyExprError);
}

// How far into a record an expression reads: a record cut there keeps its
// key, so an index build may read no further.
TEST(KeyExpr, RecordBytesCoverEveryFieldRead) {
    std::string rec = record("7", "1", "C1", "BA", "Pe\xA4" "a", "-1234.5", "20140531");
    const std::pair<const char*, std::size_t> cases[] = {
        {"CLAVE", 9},
        {"str(RENTANUM,3)+str(DECLANUM,1)+APARTADO", 7},
        {"str(RENTANUM,3)+APARTADO+str(DECLANUM,1)", 7},
        {"upper(substr(DECLANOM,1,2)+'x')", 19},
        {"dtos(FECHA)+CLAVE", 35},
        {"\"F\"+CLAVE+[-]", 9},
        {"IMPORTE", 27},
    };
    for (const auto& [text, bytes] : cases) {
        KeyExpr e = KeyExpr::compile(text, kFields);
        EXPECT_EQ(e.recordBytes(), bytes) << text;
        EXPECT_EQ(e.eval(rec.substr(0, bytes)), e.eval(rec)) << text;
    }
}

TEST(KeyExpr, ShortRecordReadsAsBlanks) {
    KeyExpr e = KeyExpr::compile("str(RENTANUM,3)+CLAVE", kFields);
    EXPECT_EQ(e.eval(" 12"), " 12  ");
}

// A numeric field alone gives a numeric index whose byte order is the
// order of the values, negatives and decimals included.
TEST(KeyExpr, NumericKeysSortByValue) {
    KeyExpr e = KeyExpr::compile("importe", kFields);
    ASSERT_EQ(e.type(), KeyType::Numeric);
    const char* texts[] = {"-9999.99", "-1234.50", "-12.5", "-0.01", "", "0", "0.01",
                           "7", "7.00", "12.49", "99", "100", "99999.99"};
    std::vector<std::pair<Num, std::string>> keyed;
    for (const char* t : texts) {
        std::string rec = record("1", "0", "", "", "", t, "");
        std::string key = e.eval(rec);
        EXPECT_EQ(key.size(), e.width());
        Num v = Num::val(t);
        EXPECT_EQ(e.numericValue(key), v) << t;
        EXPECT_EQ(e.numericKey(v), key) << t;
        keyed.emplace_back(v, key);
    }
    for (std::size_t i = 1; i < keyed.size(); ++i) {
        EXPECT_EQ(keyed[i - 1].first <=> keyed[i].first, keyed[i - 1].second <=> keyed[i].second)
            << texts[i - 1] << " vs " << texts[i];
    }
    EXPECT_THROW(KeyExpr::compile("CLAVE", kFields).numericKey(Num(1)), KeyExprError);
}

// str() must write exactly what Num::str writes, which is the program's one
// way of putting a number in a width.
TEST(KeyExpr, StrAgreesWithNumStr) {
    std::vector<FieldDesc> f = {{"V", 'N', 1, 14, 4}};
    std::mt19937 rng(12345);
    std::uniform_int_distribution<long long> mant(-99999999, 99999999);
    std::uniform_int_distribution<int> scale(0, 4), width(1, 12), dec(0, 5);
    for (int i = 0; i < 3000; ++i) {
        Num v = Num::ratio(mant(rng), std::vector<long long>{1, 10, 100, 1000, 10000}[scale(rng)]);
        std::string text = v.str(14, 4);
        int w = width(rng), d = dec(rng);
        KeyExpr e = KeyExpr::compile("str(V," + std::to_string(w) + "," + std::to_string(d) + ")", f);
        ASSERT_EQ(e.eval(" " + text), v.str(w, d)) << text << " w=" << w << " d=" << d;
    }
}

// str() of texts at the edges of the reading: rounding that carries, a
// negative that rounds to zero, no digit before the point, a text cut by an
// odd byte, and texts of more digits than a machine word holds.
TEST(KeyExpr, StrOfUnusualFieldTexts) {
    const std::vector<FieldDesc> f = {{"V", 'N', 1, 24, 0}};
    const struct {
        const char* text;
        const char* expr;
        const char* key;
    } cases[] = {
        {"9.995", "str(V,6,2)", " 10.00"},
        {"-0.004", "str(V,5,2)", " 0.00"},
        {"-.5", "str(V,3)", " -1"},
        {"  +7.25", "str(V,5,1)", "  7.3"},
        {"12ab", "str(V,4)", "  12"},
        {"", "str(V,4,1)", " 0.0"},
        {"999999999999999999", "str(V,20)", "  999999999999999999"},
        {"12345678901234567890", "str(V,22)", "  12345678901234567890"},
        {"-1234567890123456789.5", "str(V,22)", "  -1234567890123456790"},
        {"0.0000000000000000000051", "str(V,5,2)", " 0.00"},
        {"123456789012345678", "str(V,24,3)", "  123456789012345678.000"},
    };
    for (const auto& c : cases) {
        KeyExpr e = KeyExpr::compile(c.expr, f);
        std::string rec = " " + std::string(c.text);
        rec.resize(25, ' ');
        EXPECT_EQ(e.eval(rec), c.key) << c.text << " " << c.expr;
    }
}

}  // namespace
}  // namespace qdx
