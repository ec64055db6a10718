#include "platform/lectura.h"

#include <algorithm>

#include "platform/console.h"
#include "platform/cp850.h"
#include "platform/text.h"

namespace qdx {

Binding::Value Binding::value() const {
    return std::visit([](auto* p) -> Value { return *p; }, ref_);
}

void Binding::set(const Value& v) const {
    std::visit(
        [&v](auto* p) {
            using T = std::remove_pointer_t<decltype(p)>;
            if (auto q = std::get_if<T>(&v)) *p = *q;
        },
        ref_);
}

namespace {

bool isDigit(int ch) { return ch >= '0' && ch <= '9'; }

// Ctrl+Y: empties the entry from the cursor.
constexpr int kCtrlY = 25;

// The template of an entry: one character per screen position.
struct Picture {
    FieldType type = FieldType::Text;
    std::string tmpl;
    bool upper = false;  // "@!": the whole entry in upper case
    int point = -1;      // decimal point of a number

    int size() const { return static_cast<int>(tmpl.size()); }
    bool editable(int i) const {
        if (i < 0 || i >= size()) return false;
        char t = tmpl[static_cast<size_t>(i)];
        switch (type) {
            case FieldType::Text: return t == '9' || t == '#' || t == '!' || t == 'X';
            case FieldType::Number: return (t == '9' || t == '#') && i != point;
            case FieldType::Date: return t == '9';
            case FieldType::Logical: return true;
        }
        return false;
    }
    int first() const { return next(-1); }
    int last() const { return prev(size()); }
    int next(int i) const {
        for (int j = i + 1; j < size(); ++j)
            if (editable(j)) return j;
        return -1;
    }
    int prev(int i) const {
        for (int j = i - 1; j >= 0; --j)
            if (editable(j)) return j;
        return -1;
    }
    // The editable positions that shift together with position i when a
    // character is inserted or deleted there: in a number, its side of the
    // decimal point (separators are passed over); elsewhere the run of
    // editable positions between two fixed characters.
    std::vector<int> section(int i) const {
        std::vector<int> v;
        if (type == FieldType::Number) {
            bool dec = point >= 0 && i > point;
            for (int j = 0; j < size(); ++j)
                if (editable(j) && (point < 0 || (j > point) == dec)) v.push_back(j);
            return v;
        }
        int a = i, b = i;
        while (editable(a - 1)) --a;
        while (editable(b + 1)) ++b;
        for (int j = a; j <= b; ++j) v.push_back(j);
        return v;
    }
    // The character typed at position i as stored, or -1 when the position
    // does not take it.  The point of a number is handled by the caller.
    int accept(int i, int ch) const {
        char t = tmpl[static_cast<size_t>(i)];
        bool sign = ch == '-' || ch == '+';
        switch (type) {
            case FieldType::Number:
                if (isDigit(ch) || sign) return ch;
                return t == '#' && ch == ' ' ? ch : -1;
            case FieldType::Date:
                return isDigit(ch) ? ch : -1;
            case FieldType::Logical:
                if (ch == 'S' || ch == 's' || ch == 'Y' || ch == 'y' || ch == 'T' || ch == 't') return 'S';
                if (ch == 'N' || ch == 'n' || ch == 'F' || ch == 'f') return 'N';
                return -1;
            case FieldType::Text:
                if (t == '9') return isDigit(ch) ? ch : -1;
                if (t == '#') return isDigit(ch) || sign || ch == ' ' || ch == '.' ? ch : -1;
                if (t == '!' || upper) return cp850Upper(static_cast<std::uint8_t>(ch));
                return ch;
        }
        return -1;
    }
};

Picture makePicture(const Entrada& e, bool centuryDates) {
    Picture p;
    p.type = e.var.type();
    std::string_view m = e.mask;
    if (!m.empty() && m[0] == '@') {
        size_t sp = m.find(' ');
        std::string_view fn = m.substr(1, sp == std::string_view::npos ? std::string_view::npos : sp - 1);
        p.upper = fn.find('!') != std::string_view::npos;
        m = sp == std::string_view::npos ? std::string_view{} : m.substr(sp + 1);
    }
    switch (p.type) {
        case FieldType::Text:
            p.tmpl = m.empty() ? std::string(std::max<size_t>(1, e.var.text()->size()), 'X') : std::string(m);
            break;
        case FieldType::Number:
            if (m.empty())
                p.tmpl = e.var.number()->isInteger() ? "9999999999" : "9999999999.99";
            else
                p.tmpl = std::string(m);
            if (auto pt = p.tmpl.find('.'); pt != std::string::npos) p.point = static_cast<int>(pt);
            break;
        case FieldType::Date:
            p.tmpl = centuryDates ? "99-99-9999" : "99-99-99";
            break;
        case FieldType::Logical:
            p.tmpl = "L";
            break;
    }
    return p;
}

// The variable's value laid into the template.  In a number the thousands
// separators stay in the text as ','; shown() decides whether they show.
std::string render(const Entrada& e, const Picture& p, bool centuryDates) {
    switch (p.type) {
        case FieldType::Text: {
            const std::string& v = *e.var.text();
            std::string s(p.tmpl.size(), ' ');
            for (int i = 0; i < p.size(); ++i) {
                auto u = static_cast<size_t>(i);
                if (!p.editable(i)) {
                    s[u] = p.tmpl[u];
                    continue;
                }
                char ch = u < v.size() ? v[u] : ' ';
                if (p.upper || p.tmpl[u] == '!') ch = static_cast<char>(cp850Upper(static_cast<std::uint8_t>(ch)));
                s[u] = ch;
            }
            return s;
        }
        case FieldType::Number: {
            std::string s = formatMask(*e.var.number(), p.tmpl);
            if (s.find_first_not_of('*') == std::string::npos) return s;  // does not fit
            // The whole part (sign and digits) right-aligned on the digit
            // positions, as the editing keeps it; the sign may have been
            // written over a separator.
            int end = p.point >= 0 ? p.point : p.size();
            std::string whole;
            std::vector<size_t> places;
            for (int i = 0; i < end; ++i) {
                auto u = static_cast<size_t>(i);
                char ch = s[u];
                if (isDigit(ch) || ch == '-' || ch == '+') whole += ch;
                if (p.editable(i)) places.push_back(u);
                else if (p.tmpl[u] == ',') s[u] = ',';
            }
            if (whole.size() > places.size()) return std::string(s.size(), '*');
            size_t lead = places.size() - whole.size();
            for (size_t k = 0; k < places.size(); ++k) s[places[k]] = k < lead ? ' ' : whole[k - lead];
            return s;
        }
        case FieldType::Date:
            return centuryDates ? e.var.date()->text4() : e.var.date()->text();
        case FieldType::Logical:
            return *e.var.logical() ? "S" : "N";
    }
    return {};
}

// The text as it shows: a thousands separator appears only between two
// digits.
std::string shown(const std::string& buf, const Picture& p) {
    if (p.type != FieldType::Number) return buf;
    std::string s = buf;
    for (int i = 0; i < p.size(); ++i) {
        auto u = static_cast<size_t>(i);
        if (s[u] != ',' || p.editable(i)) continue;
        int l = p.prev(i), r = p.next(i);
        bool whole = l >= 0 && r >= 0 && (p.point < 0 || r < p.point);
        bool digitRight = whole && isDigit(buf[static_cast<size_t>(r)]);
        char left = l >= 0 ? buf[static_cast<size_t>(l)] : ' ';
        if (digitRight && isDigit(left)) continue;
        s[u] = ' ';
        // A sign closes up with the digits it stands before.
        if (digitRight && (left == '-' || left == '+')) {
            s[u] = left;
            s[static_cast<size_t>(l)] = ' ';
        }
    }
    return s;
}

// The number a numeric entry's text stands for.
Num numberOf(const Picture& p, const std::string& buf) {
    // Digit positions in order; a blank between two digits is a 0
    // (the digit positions are fixed), blanks before the first or
    // after the last digit of a part are nothing.
    std::string whole, decimals;
    bool neg = false;
    for (int i = 0; i < p.size(); ++i) {
        char ch = buf[static_cast<size_t>(i)];
        if (!p.editable(i)) continue;
        if (ch == '-') neg = true;
        std::string& part = p.point >= 0 && i > p.point ? decimals : whole;
        part += isDigit(ch) ? ch : ' ';
    }
    auto digitsOf = [](std::string part) {
        size_t a = part.find_first_not_of(' ');
        if (a == std::string::npos) return std::string("0");
        part = part.substr(a, part.find_last_not_of(' ') - a + 1);
        for (char& ch : part)
            if (ch == ' ') ch = '0';
        return part;
    };
    std::string digits = digitsOf(whole);
    if (decimals.find_first_not_of(' ') != std::string::npos) digits += "." + digitsOf(decimals);
    Num v = Num::parse(digits).value_or(Num(0));
    return neg ? -v : v;
}

// The value typed, stored into the variable; false (nothing stored) when
// the text is no value of the variable's type (an impossible date).
bool assign(const Entrada& e, const Picture& p, const std::string& buf) {
    switch (p.type) {
        case FieldType::Text: {
            std::string& v = *e.var.text();
            // Whatever the variable holds past the entry's width is kept.
            std::string tail = v.size() > buf.size() ? v.substr(buf.size()) : std::string{};
            v = buf + tail;
            return true;
        }
        case FieldType::Number:
            *e.var.number() = numberOf(p, buf);
            return true;
        case FieldType::Date: {
            auto d = Date::parse(buf);
            if (!d) return false;
            // A year shorter than the entry's (two digits in "dd-mm-yyyy")
            // is one half typed, not a year of the two-digit range.
            std::string_view year = std::string_view(buf).substr(p.tmpl.rfind('-') + 1);
            if (!d->isEmpty() && trim(year).size() != year.size()) return false;
            *e.var.date() = *d;
            return true;
        }
        case FieldType::Logical:
            *e.var.logical() = buf == "S";
            return true;
    }
    return false;
}

// Editing a number.  The whole part is one run of characters (a sign, then
// digits) kept right-aligned against the point, so that the entry never
// shows blanks between digits and what it shows is the value stored; the
// decimals are typed from the point on.  The cursor stands on a position
// of the picture, or past the whole part (on the point, or after the last
// position when there are no decimals) once the whole part has been typed
// up to it.  Every change that would not leave one number is refused.
struct Cifra {
    const Picture& p;
    std::string& buf;
    int& pos;
    std::vector<int> ints, decs;  // the positions of each part

    Cifra(const Picture& pic, std::string& b, int& cursor) : p(pic), buf(b), pos(cursor) {
        for (int i = 0; i < p.size(); ++i)
            if (p.editable(i)) (p.point >= 0 && i > p.point ? decs : ints).push_back(i);
    }

    static bool isSign(char ch) { return ch == '-' || ch == '+'; }
    // The cursor's place past the whole part.
    int after() const { return p.point >= 0 ? p.point : p.size(); }
    bool inDecimals() const { return p.point >= 0 && pos > p.point; }
    bool full() const { return whole().size() == ints.size(); }
    int decimalIndex() const {
        return static_cast<int>(std::find(decs.begin(), decs.end(), pos) - decs.begin());
    }

    std::string whole() const {
        std::string w;
        for (int i : ints)
            if (buf[static_cast<size_t>(i)] != ' ') w += buf[static_cast<size_t>(i)];
        return w;
    }
    // The index in whole() of the character under the cursor: negative in
    // the blanks in front of it, its size past it.
    int index() const {
        int n = static_cast<int>(whole().size());
        auto it = std::find(ints.begin(), ints.end(), pos);
        if (pos >= after() || it == ints.end()) return n;
        return static_cast<int>(it - ints.begin()) - (static_cast<int>(ints.size()) - n);
    }

    // Lays a new whole part with the cursor on its character `idx` (past it
    // when idx is its size); false, and nothing changed, when it is no
    // number or does not fit.  Zeros in front of the first significant
    // digit are no digits of the number and go.
    bool put(std::string s, int idx) {
        size_t sign = !s.empty() && isSign(s[0]) ? 1 : 0;
        while (s.size() > sign + 1 && s[sign] == '0') {
            s.erase(sign, 1);
            if (idx > static_cast<int>(sign)) --idx;
        }
        if (s.size() > ints.size()) return false;
        for (size_t i = sign; i < s.size(); ++i)
            if (!isDigit(s[i])) return false;
        size_t lead = ints.size() - s.size();
        for (size_t k = 0; k < ints.size(); ++k) buf[static_cast<size_t>(ints[k])] = k < lead ? ' ' : s[k - lead];
        idx = std::clamp(idx, 0, static_cast<int>(s.size()));
        pos = idx == static_cast<int>(s.size()) ? after() : ints[lead + static_cast<size_t>(idx)];
        return true;
    }

    // Blanks the whole entry; the cursor goes past the (empty) whole part.
    void clear() {
        for (int i : ints) buf[static_cast<size_t>(i)] = ' ';
        for (int i : decs) buf[static_cast<size_t>(i)] = ' ';
        pos = ints.empty() && !decs.empty() ? decs.front() : after();
    }

    // A digit or sign typed into the whole part.  In the blanks in front of
    // the number it closes up with the digits kept (a zero whole part is
    // only a place-holder and gives way); past it, it is added at the end.
    bool typeWhole(char ch, bool insert) {
        std::string w = whole();
        int c = index(), n = static_cast<int>(w.size());
        std::string s;
        int typed = 0;
        if (c < 0) {
            size_t sign = !w.empty() && isSign(w[0]) ? 1 : 0;
            std::string rest = w.substr(sign);
            if (rest == "0") rest.clear();
            if (isDigit(ch)) {
                s = w.substr(0, sign) + ch + rest;
                typed = static_cast<int>(sign);
            } else {
                s = ch + w.substr(0, sign) + rest;
            }
        } else if (c >= n) {
            s = w + ch;
            typed = n;
        } else if (insert) {
            s = w.substr(0, static_cast<size_t>(c)) + ch + w.substr(static_cast<size_t>(c));
            typed = c;
        } else {
            s = w;
            s[static_cast<size_t>(c)] = ch;
            typed = c;
        }
        return put(s, typed + 1);
    }

    // A digit typed into the decimals, at the cursor; the decimals before
    // it that are still blank become zeros.  The caller moves the cursor.
    bool typeDecimal(char ch, bool insert) {
        if (!isDigit(ch)) return false;
        auto k = static_cast<size_t>(decimalIndex());
        if (k >= decs.size()) return false;
        if (insert) {
            if (buf[static_cast<size_t>(decs.back())] != ' ') return false;
            for (size_t j = decs.size() - 1; j > k; --j)
                buf[static_cast<size_t>(decs[j])] = buf[static_cast<size_t>(decs[j - 1])];
        }
        buf[static_cast<size_t>(decs[k])] = ch;
        for (size_t j = 0; j < k; ++j)
            if (buf[static_cast<size_t>(decs[j])] == ' ') buf[static_cast<size_t>(decs[j])] = '0';
        return true;
    }

    // Takes decimal k away; the decimals after it close up.
    void dropDecimal(size_t k) {
        for (size_t j = k; j + 1 < decs.size(); ++j)
            buf[static_cast<size_t>(decs[j])] = buf[static_cast<size_t>(decs[j + 1])];
        buf[static_cast<size_t>(decs.back())] = ' ';
    }
    // Takes character c of the whole part away; the cursor stays on the
    // character that followed it.
    bool dropWhole(int c) {
        std::string w = whole();
        if (c < 0 || c >= static_cast<int>(w.size())) return false;
        w.erase(static_cast<size_t>(c), 1);
        return put(w, c);
    }

    // Backspace: the character to the left of the cursor (the one under it
    // when the cursor stands after a filled last position).
    bool backspace(bool pastIt) {
        if (inDecimals()) {
            auto k = static_cast<size_t>(decimalIndex());
            if (pastIt) {
                dropDecimal(k);
                return true;
            }
            if (k > 0) {
                dropDecimal(k - 1);
                pos = decs[k - 1];
                return true;
            }
            pos = after();
            return dropWhole(static_cast<int>(whole().size()) - 1);
        }
        int c = index() + (pastIt ? 1 : 0);
        return dropWhole(c - 1);
    }
    // Del: the character under the cursor.
    bool del() {
        if (inDecimals()) {
            dropDecimal(static_cast<size_t>(decimalIndex()));
            return true;
        }
        return dropWhole(index());
    }
};

}  // namespace

// One reading under way: its entries and the editing state of the entry
// being read.
struct Lectura::Frame {
    std::vector<Entrada> fields;
    int index = -1;
    bool cut = false;      // ended by clearGets()
    bool updated = false;  // some variable changed by typing
    Picture pic;
    std::string buf;
    int pos = 0;
    bool fresh = false;     // a number not yet touched: the first key clears it
    bool asShown = false;   // a number still holding the value it was shown
                            // with (only moving keys so far): the first digit
                            // starts the whole part wherever the cursor is
    bool pointDecimals = false;  // the decimals were begun by a point, which a
                                 // third digit turns into a thousands point
    bool byPoint = false;   // the decimals under way were begun by a point:
                            // without CONFIRMACION they wait for Enter
    bool moved = false;     // a moving key was pressed in the entry: digits
                            // are inserted into the whole part from then on
    bool pressed = false;   // a key has been read in the entry
    bool changed = false;   // typed since the entry was loaded
    bool typedOut = false;  // the last position has been filled
    bool atEnd = false;     // End reached a filled last position: the
                            // cursor stands after it for Backspace
};

std::string Lectura::text(const Entrada& e) const {
    Picture p = makePicture(e, centuryDates);
    return shown(render(e, p, centuryDates), p);
}

void Lectura::display(const Entrada& e, Attr attr) { c_.screen.write(e.row, e.col, text(e), attr); }

Entrada& Lectura::get(int row, int col, Binding var, std::string mask) {
    pending_.push_back(Entrada(row, col, var, std::move(mask)));
    display(pending_.back(), c_.screen.colours.unselected);
    return pending_.back();
}

void Lectura::show() {
    for (const auto& e : pending_) display(e, c_.screen.colours.unselected);
    pending_.clear();
}

void Lectura::clearGets() {
    if (!active_.empty()) active_.back()->cut = true;
    pending_.clear();
}

Entrada* Lectura::current() {
    if (active_.empty()) return nullptr;
    Frame& f = *active_.back();
    if (f.index < 0 || f.index >= static_cast<int>(f.fields.size())) return nullptr;
    return &f.fields[static_cast<size_t>(f.index)];
}

int Lectura::currentIndex() const { return active_.empty() ? -1 : active_.back()->index; }

bool Lectura::read() {
    Frame f;
    f.fields = std::move(pending_);
    pending_.clear();
    const int shape = c_.screen.cursorShape();
    struct Guard {
        Lectura& l;
        Frame& f;
        int shape;
        ~Guard() {
            l.endedByCut_ = f.cut;
            l.active_.pop_back();
            l.pending_.clear();
            l.c_.screen.setCursorShape(shape);
            l.exitKey_ = l.c_.keyboard.lastKey();
        }
    };
    active_.push_back(&f);
    Guard guard{*this, f, shape};
    readFrame(f);
    return f.updated;
}

namespace {

enum class Leave { Next, Prev, End };

}  // namespace

void Lectura::readFrame(Frame& f) {
    const int n = static_cast<int>(f.fields.size());
    const int baseShape = c_.screen.cursorShape() > 0 ? c_.screen.cursorShape() : 1;
    Screen& scr = c_.screen;

    // First entry from `start` in direction `dir` whose pre-condition lets
    // the cursor in; -1 when none (or when a condition ended the reading).
    auto enterable = [&](int start, int dir) {
        for (int j = start; j >= 0 && j < n; j += dir) {
            f.index = j;
            const Entrada& e = f.fields[static_cast<size_t>(j)];
            bool ok = !e.condition || e.condition(c_);
            if (f.cut) return -1;
            if (ok) return j;
        }
        return -1;
    };

    auto load = [&](const Entrada& e) {
        f.pic = makePicture(e, centuryDates);
        f.buf = render(e, f.pic, centuryDates);
        f.pos = std::max(f.pic.first(), 0);
        f.fresh = f.pic.type == FieldType::Number;
        f.asShown = f.fresh;
        f.pointDecimals = false;
        f.byPoint = false;
        f.moved = false;
        f.pressed = false;
        f.changed = false;
        f.typedOut = false;
        f.atEnd = false;
    };

    auto draw = [&](const Entrada& e) {
        scr.write(e.row, e.col, shown(f.buf, f.pic), scr.colours.enhanced);
        scr.setCursor(e.row, e.col + f.pos);
        scr.setCursorShape(insert ? 2 : baseShape);
    };

    auto store = [&](const Entrada& e) {
        if (!f.changed) return true;
        if (!assign(e, f.pic, f.buf)) return false;
        f.updated = true;
        return true;
    };

    // Leaving the entry: the value typed is stored and the validation runs.
    // False keeps the cursor in the entry.
    // A value refused as the entry is left: the user is told why (or, with
    // no one to tell it, hears the bell).
    auto refuseValue = [&](const Entrada& e, Refusal why) {
        draw(e);
        if (explainRefusal) explainRefusal(why);
        else if (ringOnRefusal) scr.bell();
    };

    auto leave = [&](Entrada& e) {
        // The last key typed shows while the value is checked (and while a
        // refusal tells why).
        draw(e);
        if (!store(e)) {  // not a value: the text stays for the user to mend
            f.pos = std::max(f.pic.first(), 0);
            f.typedOut = false;
            refuseValue(e, Refusal::NotADate);
            return false;
        }
        if (e.fits && e.var.number() && !e.fits(*e.var.number())) {
            load(e);
            refuseValue(e, Refusal::PastLimit);
            return false;
        }
        f.changed = false;
        bool ok = !e.validation || e.validation(c_);
        if (f.cut) return true;
        if (!ok) {
            load(e);
            return false;
        }
        display(e, scr.colours.unselected);
        return true;
    };

    auto remove = [&](int at) {  // deletes the character at `at`
        std::vector<int> sec = f.pic.section(at);
        auto it = std::find(sec.begin(), sec.end(), at);
        if (it == sec.end()) return;
        for (auto k = it; k + 1 != sec.end(); ++k) f.buf[static_cast<size_t>(*k)] = f.buf[static_cast<size_t>(*(k + 1))];
        f.buf[static_cast<size_t>(sec.back())] = ' ';
        f.changed = true;
    };

    // Backspace's character: a date's digits keep their places, so the one
    // taken becomes a blank; elsewhere the rest of its run closes up.
    auto takeAway = [&](int at) {
        if (f.pic.type != FieldType::Date) {
            remove(at);
            return;
        }
        f.buf[static_cast<size_t>(at)] = ' ';
        f.changed = true;
    };

    // Blanks every position from `from` on.
    auto blankFrom = [&](int from) {
        for (int i = std::max(from, 0); i < f.pic.size(); ++i)
            if (f.pic.editable(i)) f.buf[static_cast<size_t>(i)] = ' ';
        f.changed = true;
    };

    auto refuse = [&] {
        if (ringOnRefusal) scr.bell();
        return false;
    };

    // A printable key in a number; true when it filled the entry and the
    // entry is to be left as with Enter.  A key the number cannot place
    // (a second decimal point, a digit past the decimals or past the width
    // of the whole part, a sign after a digit, a value the entry's limit
    // refuses) is refused with the bell and changes nothing: a number not
    // yet touched is still emptied by the first key it takes.  The comma is
    // the decimal point (the Spanish keypad's key); without decimals both
    // are refused.  The point begins the decimals too, but a third digit
    // after it shows it was a thousands point, as Spanish amounts are
    // written ("1.500,50"): the digits join the whole part and the next
    // point or comma begins the decimals.  After a whole part of 0 the
    // point stays the decimal point.  Without CONFIRMACION full decimals
    // leave the entry when a comma (or a moving key) began them; two begun
    // by a point wait for Enter whatever the whole part, so that the third
    // digit of "1.500,50" joins the whole part (never cut into 1.50 and
    // 0.50), and one the amount cannot place ("0.125", "12.345.678" in a
    // whole part of seven digits) is refused with the bell, never run on
    // into the next entry.  While the point may still be a thousands point
    // a comma leaves the entry (the point was the decimal point after all).
    // True while the point that began the two decimals may still be a
    // thousands point: the whole part is not 0 and has room for three more
    // digits.
    auto thousandsPoint = [&](const Cifra& num) {
        if (!f.pointDecimals || num.decs.size() != 2) return false;
        const std::string w = num.whole();
        const size_t sign = !w.empty() && Cifra::isSign(w[0]) ? 1 : 0;
        return w.find_first_not_of('0', sign) != std::string::npos && w.size() + 3 <= num.ints.size();
    };

    auto typeNumber = [&](const Entrada& e, int ch) {
        Cifra num(f.pic, f.buf, f.pos);
        const std::string before = f.buf;
        const int beforePos = f.pos;
        auto undo = [&] {
            f.buf = before;
            f.pos = beforePos;
            return refuse();
        };
        // The value the entry now shows, within the entry's limit.
        auto withinLimit = [&] { return !e.fits || e.fits(numberOf(f.pic, f.buf)); };
        const bool firstKey = f.fresh;
        if (ch == '.' || ch == ',') {
            // Without CONFIRMACION a comma after decimals a point began ends
            // the entry: the point was the decimal point after all.
            if (ch == ',' && !confirm && f.typedOut && num.inDecimals() && thousandsPoint(num)) return true;
            if (num.decs.empty() || (!firstKey && num.inDecimals())) return refuse();
            if (firstKey) num.clear();
            f.fresh = false;
            f.atEnd = false;
            f.typedOut = false;
            f.pos = num.decs.front();
            f.changed = true;
            f.asShown = false;
            f.pointDecimals = ch == '.';
            f.byPoint = ch == '.';
            return false;
        }
        bool hashBlank = ch == ' ' && f.pos >= 0 && f.pos < f.pic.size() && f.pic.tmpl[static_cast<size_t>(f.pos)] == '#';
        if (!isDigit(ch) && !Cifra::isSign(static_cast<char>(ch)) && !hashBlank) return refuse();
        if (ch == ' ') {  // a blank a '#' position takes only empties an untouched number
            if (!firstKey) return refuse();
            num.clear();
            f.fresh = false;
            f.asShown = false;
            f.changed = true;
            return false;
        }
        if (f.typedOut && num.inDecimals()) {
            // The decimals are full: a third digit after a point makes the
            // point a thousands point, unless the whole part is 0.
            if (!isDigit(ch) || !thousandsPoint(num)) return refuse();
            std::string w = num.whole();
            for (int d : num.decs) w += f.buf[static_cast<size_t>(d)];
            w += static_cast<char>(ch);
            for (int d : num.decs) f.buf[static_cast<size_t>(d)] = ' ';
            if (!num.put(w, static_cast<int>(w.size())) || !withinLimit()) return undo();
            f.typedOut = false;
            f.pointDecimals = false;
            f.byPoint = false;
            f.changed = true;
            return false;
        }
        // A digit typed while the entry still shows the value it was shown
        // with starts the number, wherever the moving keys left the cursor.
        if (firstKey || (isDigit(ch) && f.asShown)) num.clear();
        // After a moving key the digits typed into the whole part are
        // inserted at the cursor, however many follow; the decimals keep
        // their places and are written over (unless Ins is on).
        bool ok = num.inDecimals() ? num.typeDecimal(static_cast<char>(ch), insert)
                                   : num.typeWhole(static_cast<char>(ch), insert || f.moved);
        if (!ok || !withinLimit()) return undo();
        f.fresh = false;
        f.asShown = false;
        f.atEnd = false;
        f.changed = true;
        if (num.inDecimals()) {
            int nx = f.pic.next(f.pos);
            if (nx >= 0) {
                f.pos = nx;
                return false;
            }
            f.typedOut = true;
            return !confirm && !f.byPoint;
        }
        // Without decimals a full whole part fills the entry.
        if (num.decs.empty() && num.full() && f.pos == num.after()) {
            f.typedOut = true;
            return !confirm;
        }
        return false;
    };

    // A printable key; true when it filled the last position and the entry
    // is to be left as with Enter.  A key the entry refuses changes nothing.
    auto type = [&](const Entrada& e, int ch) {
        if (f.pic.type == FieldType::Number) return typeNumber(e, ch);
        if (f.typedOut) return false;
        int stored = f.pic.accept(f.pos, ch);
        if (stored < 0) return false;
        f.atEnd = false;
        if (insert) {
            std::vector<int> sec = f.pic.section(f.pos);
            auto it = std::find(sec.begin(), sec.end(), f.pos);
            for (auto k = sec.end() - 1; k > it; --k) f.buf[static_cast<size_t>(*k)] = f.buf[static_cast<size_t>(*(k - 1))];
        }
        f.buf[static_cast<size_t>(f.pos)] = static_cast<char>(stored);
        f.changed = true;
        int nx = f.pic.next(f.pos);
        if (nx >= 0) {
            f.pos = nx;
            return false;
        }
        f.typedOut = true;
        return !confirm;
    };

    // Del, Backspace and Ctrl+Y in a number.  As the first key they empty
    // it, as a digit does; Ctrl+Y empties it wherever the cursor stands.
    auto editNumber = [&](int k) {
        Cifra num(f.pic, f.buf, f.pos);
        bool pastIt = f.typedOut || f.atEnd;
        f.typedOut = false;
        f.atEnd = false;
        f.changed = true;
        f.asShown = false;
        if (f.fresh || k == kCtrlY) {
            f.fresh = false;
            num.clear();
            return;
        }
        if (k == key::Del) num.del();
        else num.backspace(pastIt);
    };

    // Runs the handler bound to a key.  It sees the value typed so far in
    // the variable; when it changes the variable the entry shows the new
    // value.
    auto handle = [&](Entrada& e, const KeyHandler& h) {
        store(e);
        Binding::Value before = e.var.value();
        KeyHandler run = h;  // the handler may unbind its own key
        run(c_);
        if (f.cut) return;
        if (!(e.var.value() == before)) {
            load(e);
            f.pressed = true;
        }
    };

    int i = enterable(0, +1);
    while (i >= 0 && !f.cut) {
        f.index = i;
        Entrada& e = f.fields[static_cast<size_t>(i)];
        load(e);
        Leave how = Leave::End;
        bool left = false;
        if (f.pic.first() < 0) {  // nothing to type: the entry passes
            left = leave(e);
            how = Leave::Next;
        }
        while (!left && !f.cut) {
            draw(e);
            int k = c_.keyboard.wait();
            const bool firstKey = !f.pressed;
            f.pressed = true;
            const KeyHandler* h = c_.keyboard.handler(k);
            if (h && !firstKey && std::find(e.firstKeyOnly.begin(), e.firstKeyOnly.end(), k) != e.firstKeyOnly.end())
                h = nullptr;
            // A moving or editing key ends the run of digits after a point
            // that may be a thousands point.
            if (k < 32 || k > 255) f.pointDecimals = false;
            if (h) {
                handle(e, *h);
                continue;
            }
            // A key that changes the text is told once, before the entry
            // may be left.
            const std::string antes = f.buf;
            bool dicho = false;
            auto editado = [&] {
                if (dicho || !e.edited || f.buf == antes) return;
                dicho = true;
                e.edited(c_);
            };
            switch (k) {
                case key::Enter:
                case key::Down:
                    if ((left = leave(e))) how = Leave::Next;
                    break;
                case key::Up:
                    if ((left = leave(e))) how = Leave::Prev;
                    break;
                case key::PgDn:
                case key::PgUp:
                case key::CtrlW:
                    if ((left = leave(e))) how = Leave::End;
                    break;
                case key::Ins:
                    insert = !insert;
                    break;
                case key::Left:
                case key::Right:
                case key::Home:
                case key::End: {
                    f.fresh = false;
                    f.typedOut = false;
                    f.moved = true;
                    int to = -1;
                    if (k == key::Left) to = f.pic.prev(f.pos);
                    else if (k == key::Right) to = f.pic.next(f.pos);
                    else if (k == key::Home) to = f.pic.first();
                    else if (f.pic.type == FieldType::Number) to = f.pic.last();
                    else {
                        // End of a text: just after its last character.
                        int lastUsed = -1;
                        for (int j = 0; j < f.pic.size(); ++j)
                            if (f.pic.editable(j) && f.buf[static_cast<size_t>(j)] != ' ') lastUsed = j;
                        to = lastUsed < 0 ? f.pic.first() : f.pic.next(lastUsed);
                        if (to < 0) to = f.pic.last();
                    }
                    if (to >= 0) f.pos = to;
                    // End on a filled last position stands after it.
                    f.atEnd = k == key::End && to >= 0 && to == f.pic.last() &&
                              f.buf[static_cast<size_t>(to)] != ' ';
                    break;
                }
                case key::Del:
                    if (f.pic.type == FieldType::Number) {
                        editNumber(k);
                        break;
                    }
                    f.atEnd = false;
                    remove(f.pos);
                    break;
                case key::Backspace: {
                    if (f.pic.type == FieldType::Number) {
                        editNumber(k);
                        break;
                    }
                    // The character to the left of the cursor, fixed
                    // characters passed over; the one under it when the
                    // cursor stands after the last position.
                    int at = f.typedOut || f.atEnd ? f.pos : f.pic.prev(f.pos);
                    f.fresh = false;
                    f.typedOut = false;
                    f.atEnd = false;
                    if (at >= 0) {
                        f.pos = at;
                        takeAway(at);
                    }
                    break;
                }
                case kCtrlY:
                    if (f.pic.type == FieldType::Number) {
                        editNumber(k);
                        break;
                    }
                    f.fresh = false;
                    f.typedOut = false;
                    f.atEnd = false;
                    blankFrom(f.pos);
                    break;
                default:
                    if (k >= 32 && k <= 255 && type(e, k)) {
                        editado();
                        if ((left = leave(e))) how = Leave::Next;
                    }
                    break;
            }
            if ((k >= 32 && k <= 255) || k == key::Del || k == key::Backspace || k == kCtrlY) editado();
        }
        if (f.cut || how == Leave::End) break;
        if (how == Leave::Next) {
            i = enterable(i + 1, +1);
        } else {
            int j = enterable(i - 1, -1);
            if (j < 0 && !f.cut) j = enterable(i, +1);  // Up on the first stays
            i = j;
        }
    }
}

}  // namespace qdx
