// Field entry: a list of entries (fields on the screen bound to variables)
// read one after another with masks, pre-conditions, validations and the
// handlers bound to keys.
#pragma once

#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "platform/date.h"
#include "platform/num.h"
#include "platform/screen.h"

namespace qdx {

struct Console;

enum class FieldType { Text, Number, Date, Logical };

// What an entry edits: a variable or an array cell, by reference.  The
// referenced object must outlive the reading.
class Binding {
public:
    Binding(std::string& v) : ref_(&v) {}
    Binding(Num& v) : ref_(&v) {}
    Binding(Date& v) : ref_(&v) {}
    Binding(bool& v) : ref_(&v) {}

    FieldType type() const { return static_cast<FieldType>(ref_.index()); }
    bool isNumber() const { return type() == FieldType::Number; }

    // The variable itself; nullptr when it is of another type.
    std::string* text() const { return get<std::string>(); }
    Num* number() const { return get<Num>(); }
    Date* date() const { return get<Date>(); }
    bool* logical() const { return get<bool>(); }

    // A copy of the current value, to compare or restore.
    using Value = std::variant<std::string, Num, Date, bool>;
    Value value() const;
    // Stores a value of the variable's own type (others are ignored).
    void set(const Value& v) const;

    // Same variable.
    bool operator==(const Binding& o) const { return ref_ == o.ref_; }

private:
    template <class T>
    T* get() const {
        auto p = std::get_if<T*>(&ref_);
        return p ? *p : nullptr;
    }
    std::variant<std::string*, Num*, Date*, bool*> ref_;
};

// A condition of an entry: the pre-condition run when the cursor reaches
// it (false skips the entry) or the validation run when the user leaves it
// (false keeps the cursor there).
using EntryCheck = std::function<bool(Console&)>;

// One entry of the list (ENTRADA).
struct Entrada {
    Entrada(int r, int c, Binding v, std::string m = {}) : row(r), col(c), var(v), mask(std::move(m)) {}

    int row = 0, col = 0;
    Binding var;
    // MASCARA: '9' digit (with sign and point in a number), '#' digit,
    // blank, sign or point, '!' any character in upper case, 'X' any
    // character; ',' and '.' in a number are the thousands separator and the
    // decimal point; other characters stand as they are.  "@!" in front
    // (followed by a blank when a template follows) puts the whole entry in
    // upper case.  Empty: the variable's own width.
    std::string mask;
    EntryCheck condition;   // pre-condition
    EntryCheck validation;  // validation
    std::string name;       // tag by which helpers recognise the entry
    // A number's limit: the values the variable (or the field it is stored
    // in) can hold as typed.  A key that would make the entry show another
    // value is refused with the bell, and so is leaving with one (a value a
    // handler put there).  Empty: any value the mask can show.
    std::function<bool(const Num&)> fits;
    // Keys whose bound handler acts only as the first key read in the entry
    // (such as '-' ending a grid's editing from its key column); read later
    // they are typed as any other key, so a '-' inside a description is
    // text.
    std::vector<int> firstKeyOnly;
    // Run when a key typed changes what the entry shows, before the entry
    // is left (such as a prompt taking away the answer it gave the number
    // before: a new number has not been looked up yet).
    std::function<void(Console&)> edited;

    Entrada& when(EntryCheck f) { condition = std::move(f); return *this; }
    Entrada& valid(EntryCheck f) { validation = std::move(f); return *this; }
    Entrada& named(std::string n) { name = std::move(n); return *this; }
    Entrada& limit(std::function<bool(const Num&)> f) { fits = std::move(f); return *this; }
    Entrada& onlyAsFirstKey(std::vector<int> keys) { firstKeyOnly = std::move(keys); return *this; }
    Entrada& onEdit(std::function<void(Console&)> f) { edited = std::move(f); return *this; }
};

// The field-entry engine and its console-wide state.  Entries are queued
// with get() (and shown at once), then read() reads them; a key handler or
// a condition may queue and read a whole new list (a nested reading) while
// the outer one waits intact.
class Lectura {
public:
    explicit Lectura(Console& console) : c_(console) {}
    Lectura(const Lectura&) = delete;
    Lectura& operator=(const Lectura&) = delete;

    // CONFIRMACION: when off, filling the last position of an entry leaves
    // it as Enter would (but not two decimals begun by a point, which wait
    // for Enter: a third digit may still turn the point into a thousands
    // point, "1.500,50", or is refused with the bell where it cannot be
    // placed, never run on into the next entry); when on, the cursor stays
    // until a key leaves.
    bool confirm = false;
    // Insert (true) or overwrite mode; Ins switches it during a reading.
    bool insert = false;
    // Date entries as "dd-mm-yyyy" instead of "dd-mm-yy".
    bool centuryDates = false;
    // A key an entry refuses rings the bell (the bell setting).
    bool ringOnRefusal = true;

    // Why a value is refused as its entry is left: a text that is no date
    // (31-02-14, 29-02-25), a number the entry's limit refuses (one a
    // handler put there).  The cursor stays in the entry.
    enum class Refusal { NotADate, PastLimit };
    // Tells the user why, on the message row, whoever runs the screens
    // (the toolkit sets it).  Unset: the bell alone, as ringOnRefusal says.
    std::function<void(Refusal)> explainRefusal;

    // Queues an entry and shows the variable's current value there.
    Entrada& get(int row, int col, Binding var, std::string mask = {});
    // The entries queued for the next reading.
    std::vector<Entrada>& pending() { return pending_; }

    // Reads the queued entries (LECTURA).  The list is empty afterwards.
    // True when some variable was changed by typing.
    bool read();
    // Display-only: shows the queued entries without reading them and
    // empties the list.
    void show();
    // CORTELECTURA: ends the reading under way at once, without the
    // validation of the entry being read, and empties the list.  Outside a
    // reading it only empties the list.
    void clearGets();

    bool reading() const { return !active_.empty(); }
    // Depth of nested readings (0: none under way).
    int depth() const { return static_cast<int>(active_.size()); }
    // The entry being read by the innermost reading, or nullptr; valid
    // until that reading ends.
    Entrada* current();
    int currentIndex() const;
    // The key that ended the last reading (the last key read then).
    int exitKey() const { return exitKey_; }
    // True when the last reading was ended by clearGets() (a key handler or
    // a condition) rather than by leaving its entries.
    bool endedByCut() const { return endedByCut_; }

    // The variable's value as the entry shows it (mask applied).
    std::string text(const Entrada& e) const;
    // Draws the entry with its variable's value in the given colour.
    void display(const Entrada& e, Attr attr);

    struct Frame;  // one reading under way

private:
    void readFrame(Frame& f);
    Console& c_;
    std::vector<Entrada> pending_;
    std::vector<Frame*> active_;
    int exitKey_ = 0;
    bool endedByCut_ = false;
};

}  // namespace qdx
