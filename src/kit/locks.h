// Record-lock helpers: every write to a shared table is preceded by a lock
// of its record, and every new record comes from an append that leaves it
// locked.  Both retry every half second while another station holds what
// they need.
#pragma once

#include <initializer_list>
#include <span>

#include "platform/keyboard.h"
#include "platform/workarea.h"

namespace qdx {

// Default time limit of both helpers, in seconds.
inline constexpr double kLockDefaultSeconds = 2;
// The time limit that waits as long as it takes: the entry screens and the
// office wait so for the records of a family this station has reserved.
inline constexpr double kEsperaSinLimite = 0;

// Locks the current record of the selected area, trying again after each
// half-second pause.  `seconds` 0 waits as long as it takes; otherwise
// gives up (false) once the time has run out.  A key pressed during a
// pause ends that pause early (the next try comes at once) and is
// consumed; it does not end the waiting.
bool RECLOCK(WorkAreas& db, Keyboard& keyboard, double seconds = kLockDefaultSeconds);

// Appends a blank record to the selected area, retrying while the table is
// in use by another station.  On success the new record is current and
// locked.
bool ADDREC(WorkAreas& db, Keyboard& keyboard, double seconds = kLockDefaultSeconds);

// The same for a record whose values are known before it is appended: it
// is appended holding them (WorkArea::appendFilled), never seen blank.
bool ADDREC(WorkAreas& db, Keyboard& keyboard, std::span<const FieldAssign> values,
            double seconds = kLockDefaultSeconds);
bool ADDREC(WorkAreas& db, Keyboard& keyboard, std::initializer_list<FieldAssign> values,
            double seconds = kLockDefaultSeconds);

}  // namespace qdx
