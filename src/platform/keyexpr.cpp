/*
 * Compiles an index key expression against a record's field layout and builds keys from raw record
 * bytes. The expression is made of fields, quoted text, str(), dtos(), upper() and substr() joined
 * by '+'. tokenize() feeds Parser, whose recursive descent yields a list of Nodes, each with a
 * byte width fixed at compile time. compile() then picks the key type: a single numeric field gets
 * an order-preserving sign-and-digits encoding, and anything else gets the concatenated bytes.
 * eval() and evalPrefix() produce keys from records, while numericKey() and numericValue() convert
 * numbers to and from the numeric encoding.
 */
#include "platform/keyexpr.h"

#include "platform/cp850.h"
#include "platform/text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>

namespace qdx {

// The compiled expression is a list of parts whose bytes are concatenated.
// upper() and substr() hold their argument as a list of parts of their own.
struct KeyExpr::Node {
    enum class Kind { Field, Literal, Str, Dtos, Upper, Substr };
    Kind kind = Kind::Literal;
    std::size_t offset = 0;   // Field, Str, Dtos: where the field lies
    std::size_t length = 0;   //   and how long it is
    std::string literal;      // Literal
    int strWidth = 0;         // Str
    int strDecimals = 0;
    std::size_t start = 0;    // Substr: first byte kept (0-based)
    std::vector<Node> kids;   // Upper, Substr: the argument
    // The width is known without a record, so compile() can size the key and check it against
    // kMaxWidth before any evaluation.
    std::size_t width = 0;    // bytes this part adds to the key
};

namespace {

using Node = KeyExpr::Node;

// A decimal read from a numeric field's text the way the old system reads
// numbers: leading blanks, an optional sign, digits with at most one point;
// reading stops at the first other byte, and a text with no digits is 0.
struct Decimal {
    bool neg = false;
    std::string digits;  // without leading zeros; empty for zero
    int scale = 0;       // value = digits / 10^scale
};

// Example: " -012.50x" skips the blank, sets neg, drops the leading '0', then gathers "1250" with
// scale 2 (12.50) and stops at 'x'.
Decimal readDecimal(std::string_view t) {
    Decimal d;
    std::size_t i = 0;
    while (i < t.size() && t[i] == ' ') ++i;
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) d.neg = t[i++] == '-';
    bool point = false;
    for (; i < t.size(); ++i) {
        char c = t[i];
        if (c >= '0' && c <= '9') {
            // Zeros are stored only once a nonzero digit has been seen, which keeps digits free of
            // leading zeros.
            if (!(d.digits.empty() && c == '0')) d.digits.push_back(c);
            if (point) {
                ++d.scale;
                // A zero after the point that was skipped as "leading" still
                // counts in the scale: 0.05 is digits "5", scale 2.
            }
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    // A text such as "-" or "-0" reads as zero, and zero is never negative.
    if (d.digits.empty()) d.neg = false;
    return d;
}

// The digits of the value times 10^dec, rounded half away from zero, without
// leading zeros ("" for zero).
std::string scaledDigits(const Decimal& v, int dec) {
    // Example: digits "1250", scale 2. With dec 1, one digit is dropped; it is '0', so the result
    // is "125" (12.5). With dec 0, two are dropped; the first dropped digit is '5', so "12" rounds
    // to "13".
    std::string s = v.digits;
    if (v.scale <= dec) {
        // When no precision is lost, zeros are appended to reach dec decimals; zero stays "".
        if (!s.empty()) s.append(static_cast<std::size_t>(dec - v.scale), '0');
        return s;
    }
    std::size_t drop = static_cast<std::size_t>(v.scale - dec);
    bool up = false;
    // If more digits are dropped than exist, the first dropped position is an implied leading
    // zero, so the value rounds to zero without carrying up.
    if (drop <= s.size()) {
        up = s[s.size() - drop] >= '5';
        s.resize(s.size() - drop);
    } else {
        s.clear();
    }
    if (up) {
        std::size_t i = s.size();
        while (i > 0 && s[i - 1] == '9') s[--i] = '0';
        if (i == 0) s.insert(s.begin(), '1');
        else ++s[i - 1];
    }
    // An all-zero or empty result comes back as "", the form that stands for zero.
    std::size_t nz = s.find_first_not_of('0');
    return nz == std::string::npos ? std::string() : s.substr(nz);
}

// The usual str() of a field whose text holds at most 18 digits, worked in
// a machine integer with the same reading, rounding and layout as below:
// false, with nothing appended, when the text or the result falls outside.
bool appendStrCorto(std::string& out, std::string_view t, int width, int dec) {
    // This is the fast path for appendStr(). Decimals outside 0..18 are left to the string-based
    // path.
    if (dec < 0 || dec > 18 || width < 0) return false;
    std::size_t i = 0;
    while (i < t.size() && t[i] == ' ') ++i;
    bool neg = false;
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) neg = t[i++] == '-';
    std::uint64_t u = 0;
    int digits = 0, scale = 0;
    bool point = false;
    for (; i < t.size(); ++i) {
        const char c = t[i];
        if (c >= '0' && c <= '9') {
            // With at most 18 digits, u stays below 10^18, well inside 64 bits.
            if (++digits > 18) return false;
            u = u * 10 + static_cast<unsigned>(c - '0');
            if (point) ++scale;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    static constexpr std::uint64_t kPot[19] = {1ULL, 10ULL, 100ULL, 1000ULL, 10000ULL, 100000ULL, 1000000ULL,
                                               10000000ULL, 100000000ULL, 1000000000ULL, 10000000000ULL,
                                               100000000000ULL, 1000000000000ULL, 10000000000000ULL,
                                               100000000000000ULL, 1000000000000000ULL,
                                               10000000000000000ULL, 100000000000000000ULL,
                                               1000000000000000000ULL};
    std::uint64_t m;
    if (scale <= dec) {
        // The scaled value must also fit in 18 digits so that the multiplication cannot overflow.
        if (digits + (dec - scale) > 18) return false;
        m = u * kPot[dec - scale];
    } else {
        const int drop = scale - dec;  // 1..18: scale counts digits read
        m = u / kPot[drop];
        // The rounding digit is the last one dropped. Example: "12.56" with dec 1 gives u 1256, m
        // 125, and the digit 6 rounds m to 126, printed as "12.6".
        if (u / kPot[drop - 1] % 10 >= 5) ++m;
    }
    // A value that rounds to zero prints without a minus sign.
    const bool negativo = neg && m != 0;
    // The digits, at least dec + 1 of them, the point before the last dec.
    char buf[48];
    char* e = buf + sizeof buf;
    char* p = e;
    int n = 0;
    // Digits are written right to left until the value is used up and at least dec+1 digits exist.
    // Example: m 50 with dec 2 prints "0.50".
    do {
        if (dec > 0 && n == dec) *--p = '.';
        *--p = static_cast<char>('0' + m % 10);
        m /= 10;
        ++n;
    } while (m != 0 || n <= dec);
    if (negativo) *--p = '-';
    const std::size_t len = static_cast<std::size_t>(e - p), w = static_cast<std::size_t>(width);
    // A result longer than width fills the whole width with '*'. Example: 1234.5 with width 5 and
    // dec 1 is six bytes, so it prints as "*****".
    if (len > w) out.append(w, '*');
    else out.append(w - len, ' ').append(p, len);
    return true;
}

// str(value, width, decimals): right-aligned, rounded half away from zero,
// asterisks when it does not fit.
void appendStr(std::string& out, std::string_view fieldText, int width, int dec) {
    // Texts with more than 18 digits, or decimals out of range, fall through to the
    // arbitrary-length path, which has the same output layout.
    if (appendStrCorto(out, fieldText, width, dec)) return;
    Decimal v = readDecimal(fieldText);
    std::string m = scaledDigits(v, dec);
    bool neg = v.neg && !m.empty();
    // Zeros are padded in front so that at least one digit stands before the point: 5 with dec 2
    // becomes "005", then "0.05".
    if (m.size() < static_cast<std::size_t>(dec) + 1) m.insert(0, static_cast<std::size_t>(dec) + 1 - m.size(), '0');
    if (dec > 0) m.insert(m.size() - static_cast<std::size_t>(dec), 1, '.');
    if (neg) m.insert(m.begin(), '-');
    std::size_t w = static_cast<std::size_t>(width);
    if (m.size() > w) out.append(w, '*');
    else out.append(w - m.size(), ' ').append(m);
}

// The field's bytes in the record; missing bytes of a short record read as
// blanks.
void appendField(std::string& out, std::string_view record, std::size_t off, std::size_t len) {
    // Example: for a 10-byte record, off 8 and len 4 copy two bytes and then add two blanks, so
    // the part always has len bytes.
    std::size_t have = off < record.size() ? std::min(len, record.size() - off) : 0;
    if (have) out.append(record.substr(off, have));
    out.append(len - have, ' ');
}

// Unlike appendField(), nothing is padded; readDecimal() simply stops at the end of the view.
std::string_view fieldView(std::string_view record, std::size_t off, std::size_t len) {
    if (off >= record.size()) return {};
    return record.substr(off, std::min(len, record.size() - off));
}

// Appends each part's bytes to out in order, recursing for upper() and substr().
void evalParts(std::span<const Node> parts, std::string_view record, std::string& out) {
    for (const Node& n : parts) {
        switch (n.kind) {
        case Node::Kind::Field:
        // A date is copied as its 8 stored bytes, unchanged; compile set length to 8.
        case Node::Kind::Dtos:
            appendField(out, record, n.offset, n.length);
            break;
        case Node::Kind::Literal:
            out.append(n.literal);
            break;
        case Node::Kind::Str:
            appendStr(out, fieldView(record, n.offset, n.length), n.strWidth, n.strDecimals);
            break;
        case Node::Kind::Upper: {
            // Only the bytes appended by upper()'s own argument are converted, from `from` onward,
            // so earlier parts of the key keep their case.
            std::size_t from = out.size();
            evalParts(n.kids, record, out);
            for (std::size_t i = from; i < out.size(); ++i)
                out[i] = static_cast<char>(cp850Upper(static_cast<std::uint8_t>(out[i])));
            break;
        }
        case Node::Kind::Substr: {
            // The argument is built apart and then sliced. The parser checked that start lies
            // within the argument's compile-time width.
            std::string arg;
            evalParts(n.kids, record, arg);
            out.append(arg, n.start, n.width);
            break;
        }
        }
    }
}

// ---- Parsing ---------------------------------------------------------------

struct Token {
    // pos is the token's byte offset in the expression.
    enum class Kind { Ident, Number, String, LParen, RParen, Comma, Plus, End } kind;
    std::string text;
    std::size_t pos = 0;
};

// Every compile error quotes the whole expression text.
[[noreturn]] void fail(std::string_view expr, const std::string& what) {
    throw KeyExprError("Expresion de indice \"" + std::string(expr) + "\": " + what);
}

// Identifiers are upper-cased, so field and function names match regardless of case. Text is
// delimited by "", '' or [] and has no escapes. An End token at position s.size() always closes
// the list, so peek() never runs past it.
std::vector<Token> tokenize(std::string_view s) {
    std::vector<Token> out;
    std::size_t i = 0;
    while (true) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        if (i == s.size()) break;
        char c = s[i];
        std::size_t at = i;
        auto isIdent = [](char ch) {
            return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_';
        };
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            while (i < s.size() && isIdent(s[i])) ++i;
            out.push_back({Token::Kind::Ident, asciiUpper(s.substr(at, i - at)), at});
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
            out.push_back({Token::Kind::Number, std::string(s.substr(at, i - at)), at});
        } else if (c == '"' || c == '\'' || c == '[') {
            char close = c == '[' ? ']' : c;
            std::size_t end = s.find(close, i + 1);
            if (end == std::string_view::npos) fail(s, "falta el cierre de un texto");
            out.push_back({Token::Kind::String, std::string(s.substr(i + 1, end - i - 1)), at});
            i = end + 1;
        } else {
            Token::Kind k;
            switch (c) {
            case '(': k = Token::Kind::LParen; break;
            case ')': k = Token::Kind::RParen; break;
            case ',': k = Token::Kind::Comma; break;
            case '+': k = Token::Kind::Plus; break;
            default: fail(s, std::string("caracter no valido '") + c + "'");
            }
            out.push_back({k, std::string(1, c), at});
            ++i;
        }
    }
    out.push_back({Token::Kind::End, "", s.size()});
    return out;
}

class Parser {
public:
    // The tokens are built up front; pos_ indexes the next unread one.
    Parser(std::string_view text, std::span<const FieldDesc> fields)
        : text_(text), fields_(fields), toks_(tokenize(text)) {}

    // expr := term ('+' term)*
    std::vector<Node> parseConcat() {
        std::vector<Node> parts;
        parts.push_back(parseTerm());
        while (peek().kind == Token::Kind::Plus) {
            ++pos_;
            parts.push_back(parseTerm());
        }
        return parts;
    }

    void expectEnd() {
        if (peek().kind != Token::Kind::End) fail(text_, "sobra \"" + peek().text + "\"");
    }

    // The field a lone name stands for, when the whole expression is one.
    const FieldDesc* loneField() const { return lone_; }

private:
    const Token& peek() const { return toks_[pos_]; }
    const Token& take() { return toks_[pos_++]; }

    void expect(Token::Kind k, const char* what) {
        if (peek().kind != k) fail(text_, std::string("se esperaba ") + what);
        ++pos_;
    }

    // Names are compared upper-cased on both sides, and the first field that matches wins.
    const FieldDesc& field(const std::string& name) {
        for (const FieldDesc& f : fields_)
            if (asciiUpper(f.name) == name) return f;
        fail(text_, "campo desconocido " + name);
    }

    // A value too large for int fails from_chars and is reported as a missing number.
    int number(const char* what) {
        const Token& t = take();
        int v = 0;
        if (t.kind != Token::Kind::Number ||
            std::from_chars(t.text.data(), t.text.data() + t.text.size(), v).ec != std::errc())
            fail(text_, std::string("se esperaba un numero en ") + what);
        return v;
    }

    static std::size_t widthOf(const std::vector<Node>& parts) {
        std::size_t w = 0;
        for (const Node& n : parts) w += n.width;
        return w;
    }

    Node parseTerm() {
        const Token& t = take();
        if (t.kind == Token::Kind::String) {
            Node n;
            n.kind = Node::Kind::Literal;
            n.literal = t.text;
            n.width = t.text.size();
            return n;
        }
        if (t.kind != Token::Kind::Ident) fail(text_, "se esperaba un campo, una funcion o un texto");
        // A name not followed by '(' is a field. The list holding exactly that name plus End marks
        // an expression made of one field alone.
        if (peek().kind != Token::Kind::LParen) {
            const FieldDesc& f = field(t.text);
            // A lone field of any type may form the key; inside a
            // concatenation only character fields may (numbers go through
            // str(), dates through dtos()).
            if (toks_.size() == 2) lone_ = &f;
            else if (f.type != 'C')
                fail(text_, "el campo " + t.text + " no es de caracteres; use str() o dtos()");
            Node n;
            n.kind = Node::Kind::Field;
            n.offset = f.offset;
            n.length = f.length;
            n.width = f.length;
            return n;
        }
        ++pos_;  // '('
        Node n;
        // The form is str(field[, width[, decimals]]); width defaults to 10 and decimals to 0.
        if (t.text == "STR") {
            const Token& a = take();
            if (a.kind != Token::Kind::Ident) fail(text_, "str() necesita un campo numerico");
            const FieldDesc& f = field(a.text);
            if (f.type != 'N') fail(text_, "str() necesita un campo numerico: " + a.text);
            n.kind = Node::Kind::Str;
            n.offset = f.offset;
            n.length = f.length;
            n.strWidth = 10;
            if (peek().kind == Token::Kind::Comma) {
                ++pos_;
                n.strWidth = number("str()");
                if (peek().kind == Token::Kind::Comma) {
                    ++pos_;
                    n.strDecimals = number("str()");
                }
            }
            // The width is bounded by kMaxWidth, so a single str() can never exceed the key limit
            // on its own.
            if (n.strWidth < 1 || n.strWidth > static_cast<int>(KeyExpr::kMaxWidth))
                fail(text_, "ancho de str() fuera de rango");
            if (n.strDecimals < 0 || n.strDecimals > 15)
                fail(text_, "decimales de str() fuera de rango");
            n.width = static_cast<std::size_t>(n.strWidth);
        } else if (t.text == "DTOS") {
            const Token& a = take();
            if (a.kind != Token::Kind::Ident) fail(text_, "dtos() necesita un campo de fecha");
            const FieldDesc& f = field(a.text);
            if (f.type != 'D') fail(text_, "dtos() necesita un campo de fecha: " + a.text);
            n.kind = Node::Kind::Dtos;
            n.offset = f.offset;
            // The key takes 8 bytes of the date however long the field is declared.
            n.length = 8;
            n.width = 8;
        } else if (t.text == "UPPER") {
            n.kind = Node::Kind::Upper;
            // The argument is a full concatenation, and its width is the sum of its parts.
            n.kids = parseConcat();
            n.width = widthOf(n.kids);
        } else if (t.text == "SUBSTR") {
            n.kind = Node::Kind::Substr;
            // Example: with an argument width of 10, start 3 and length 20, the slice begins at
            // index 2 and keeps min(8, 20) = 8 bytes.
            n.kids = parseConcat();
            std::size_t argWidth = widthOf(n.kids);
            expect(Token::Kind::Comma, "',' en substr()");
            int start = number("substr()");
            if (start < 1 || static_cast<std::size_t>(start) > argWidth)
                fail(text_, "inicio de substr() fuera del texto");
            n.start = static_cast<std::size_t>(start - 1);
            std::size_t avail = argWidth - n.start;
            n.width = avail;
            if (peek().kind == Token::Kind::Comma) {
                ++pos_;
                int len = number("substr()");
                if (len < 1) fail(text_, "longitud de substr() fuera de rango");
                n.width = std::min(avail, static_cast<std::size_t>(len));
            }
        } else {
            fail(text_, "funcion desconocida " + t.text + "()");
        }
        // Every function call must be closed by ')'.
        expect(Token::Kind::RParen, "')'");
        return n;
    }

    std::string_view text_;
    std::span<const FieldDesc> fields_;
    std::vector<Token> toks_;
    std::size_t pos_ = 0;
    const FieldDesc* lone_ = nullptr;
};

}  // namespace

KeyExpr::KeyExpr() = default;
KeyExpr::KeyExpr(const KeyExpr&) = default;
KeyExpr::KeyExpr(KeyExpr&&) noexcept = default;
KeyExpr& KeyExpr::operator=(const KeyExpr&) = default;
KeyExpr& KeyExpr::operator=(KeyExpr&&) noexcept = default;
KeyExpr::~KeyExpr() = default;

// The whole text must parse with nothing left over before the type and width are settled.
KeyExpr KeyExpr::compile(std::string_view text, std::span<const FieldDesc> fields) {
    KeyExpr e;
    e.text_ = std::string(text);
    Parser p(text, fields);
    e.nodes_ = p.parseConcat();
    p.expectEnd();
    const FieldDesc* lone = p.loneField();
    // Example: a lone numeric field of length 8 with 2 decimals gives 8 digits plus a sign byte, a
    // width of 9.
    if (lone && lone->type == 'N') {
        // A numeric index: one byte for the sign, then every digit the
        // field can hold, scaled by its decimals.
        e.type_ = KeyType::Numeric;
        // Negative decimals count as 0, and a zero-length field still gets one digit.
        e.numDecimals_ = std::max(0, lone->decimals);
        e.numDigits_ = std::max<std::size_t>(1, lone->length);
        e.width_ = 1 + e.numDigits_;
    } else {
        e.type_ = KeyType::Character;
        // Any other key, including a lone character or date field, is the sum of its parts'
        // widths.
        for (const Node& n : e.nodes_) e.width_ += n.width;
    }
    // A key can come out empty, for example from the lone literal ''.
    if (e.width_ == 0) fail(text, "la clave queda vacia");
    if (e.width_ > kMaxWidth)
        fail(text, "la clave ocupa " + std::to_string(e.width_) + " caracteres; el maximo es " +
                       std::to_string(kMaxWidth));
    return e;
}

namespace {

// Numeric keys: 'P' then the zero-padded digits for a value of zero or
// more, 'N' then the nines' complement of the digits for a negative one, so
// that comparing the bytes compares the values.  A value with more digits
// than the key holds takes the largest (or smallest) key there is.
std::string encodeNumeric(const Decimal& v, int dec, std::size_t digits) {
    // Example with 3 digits: 4 encodes as "P004", and -4 encodes as "N" plus the complement of
    // "004", which is "N995". 'N' sorts below 'P', and -5 ("N994") sorts below -4.
    std::string m = scaledDigits(v, dec);
    bool neg = v.neg && !m.empty();
    std::string key;
    key.reserve(digits + 1);
    key.push_back(neg ? 'N' : 'P');
    if (m.size() > digits) {
        // A positive overflow becomes the largest key, "P999..."; a negative overflow becomes the
        // smallest, "N000...".
        key.append(digits, neg ? '0' : '9');
        return key;
    }
    std::string body(digits - m.size(), '0');
    body += m;
    if (neg)
        for (char& c : body) c = static_cast<char>('9' - (c - '0'));
    key += body;
    return key;
}

}  // namespace

namespace {

// Returns the furthest byte end touched by any part that reads the record, including parts nested
// in upper() or substr(). Literals read nothing.
std::size_t bytesRead(const std::vector<Node>& nodes) {
    std::size_t end = 0;
    for (const Node& n : nodes) {
        if (n.kind == Node::Kind::Field || n.kind == Node::Kind::Str || n.kind == Node::Kind::Dtos)
            end = std::max(end, n.offset + n.length);
        end = std::max(end, bytesRead(n.kids));
    }
    return end;
}

}  // namespace

// This is the number of leading record bytes the key depends on.
std::size_t KeyExpr::recordBytes() const { return bytesRead(nodes_); }

std::string KeyExpr::eval(std::string_view record) const {
    if (type_ == KeyType::Numeric) {
        // A numeric key comes only from the first node, the lone field compile() found.
        const Node& n = nodes_.front();
        return encodeNumeric(readDecimal(fieldView(record, n.offset, n.length)), numDecimals_, numDigits_);
    }
    std::string out;
    out.reserve(width_);
    evalParts(nodes_, record, out);
    return out;
}

// Whole top-level parts are added until out holds at least n bytes, so the result may run past n.
// A numeric key is always built in full.
void KeyExpr::evalPrefix(std::string_view record, std::size_t n, std::string& out) const {
    out.clear();
    if (type_ == KeyType::Numeric) {
        out = eval(record);
        return;
    }
    for (const Node& part : nodes_) {
        if (out.size() >= n) break;
        evalParts(std::span<const Node>(&part, 1), record, out);
    }
}

std::string KeyExpr::numericKey(const Num& value) const {
    if (type_ != KeyType::Numeric)
        throw KeyExprError("Expresion de indice \"" + text_ + "\": la clave no es numerica");
    // The value is written out with the key's own decimals and then encoded exactly as eval()
    // would, so it compares against stored keys.
    return encodeNumeric(readDecimal(value.toString(numDecimals_)), numDecimals_, numDigits_);
}

// This reverses encodeNumeric(): the sign byte is read, the nines' complement is undone, and the
// digits are divided by 10^decimals (100 for 2 decimals). A clamped key gives back the clamp
// value.
Num KeyExpr::numericValue(std::string_view key) const {
    if (type_ != KeyType::Numeric || key.size() != width_)
        throw KeyExprError("Expresion de indice \"" + text_ + "\": la clave no es numerica");
    bool neg = key[0] == 'N';
    std::string digits(key.substr(1));
    if (neg)
        for (char& c : digits) c = static_cast<char>('9' - (c - '0'));
    Num v = *Num::parse(digits) / Num::parse("1" + std::string(static_cast<std::size_t>(numDecimals_), '0')).value();
    return neg ? -v : v;
}

}  // namespace qdx
