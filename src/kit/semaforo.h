// The semaphores: fixed records of the screen-text table RENTEXTO whose
// record lock says "a station is inside this operation", so that only one
// station at a time runs the income-tax batch (record 12), the wealth-tax
// batch (13) or the office utilities (16).
//
// A station holds one record lock per table, and RENTEXTO also carries the
// family-number counter (record 1) and the invoice concepts (records 1-9),
// which the same station locks while it is inside those operations.  So a
// semaphore is not held through the work area: the holder opens the table
// once more and locks the record on that open of its own.  To every other
// station it is exactly the record's lock: their attempt at the semaphore,
// a lock of that record and a whole-table lock (file maintenance) all fail
// while it is held.  The station's own record locks and releases in the
// work area leave it alone.  It goes when the holder is destroyed or
// released, and with the process however that ends.
//
// Usage, in the operation that the semaphore guards:
//   Semaforo semaforo = tomaSemaforo(q, semaforo::kRentas);
//   if (!semaforo) return;            // refused: the user was told
//   ...                               // RECLOCK in RENTEXTO does not drop it
//   // held until `semaforo` goes out of scope (the option menu again)
//
// The same station cannot lock the semaphore's record through its work area
// (nor lock RENTEXTO whole) while it holds the semaphore: nothing in the
// program does.
#pragma once

#include <cstdint>
#include <memory>

#include "kit/context.h"

namespace qdx {

class DbfTable;
class WorkArea;

namespace semaforo {
inline constexpr std::uint32_t kRentas = 12;       // income-tax filing batch (menu 2)
inline constexpr std::uint32_t kPatrimonios = 13;  // wealth-tax filing batch (menu 3)
inline constexpr std::uint32_t kDespacho = 16;     // office utilities (menu 6)
}  // namespace semaforo

// A semaphore held by this station, or nothing.  Move-only; the lock goes
// with the holder.
class Semaforo {
public:
    Semaforo();  // holds nothing
    // One attempt, no retry, at record `registro` of the table open in
    // `texto`.  held() tells whether it was had.  Throws DbfError when the
    // table cannot be opened again.
    Semaforo(const WorkArea& texto, std::uint32_t registro);
    ~Semaforo();
    Semaforo(Semaforo&&) noexcept;
    Semaforo& operator=(Semaforo&&) noexcept;

    bool held() const { return table_ != nullptr; }
    explicit operator bool() const { return held(); }
    std::uint32_t registro() const { return registro_; }
    // Lets the semaphore go now.
    void suelta();

private:
    std::unique_ptr<DbfTable> table_;
    std::uint32_t registro_ = 0;
};

// The attempt as the guarded operations make it: the RENTEXTO area goes to
// the record and the semaphore is tried once.  Refused (another station is
// inside): the bell, the operation's message on row 23 at column 4, the
// family table selected and a key awaited; the holder returned is empty.
// `registro` is one of the semaforo:: records.
Semaforo tomaSemaforo(Qdx& q, std::uint32_t registro);

// The refusal message of a semaphore record (CP850), empty for any other.
std::string mensajeSemaforo(std::uint32_t registro);

}  // namespace qdx
