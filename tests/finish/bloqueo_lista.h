// Another station holding a family-list record: the child opens the tables,
// locks LISTA14 record `recno`, answers '1' when it holds the lock ('0'
// when it could not take it) and keeps it until the parent ends it.
//
//   qdxtest::Station otro(bloqueoLista(conyuge));
//   ASSERT_EQ(otro.receive(), '1');
#pragma once

#include <cstdint>
#include <functional>

#include "kit/areas.h"
#include "platform/workarea.h"
#include "support/station.h"

namespace qdxtest {

inline std::function<void(int, int)> bloqueoLista(std::uint32_t recno) {
    return [recno](int in, int out) {
        qdx::WorkAreas db;
        qdx::abreTablas(db);
        qdx::WorkArea& l = db.area(qdx::kAreaLista);
        l.go(recno);
        Station::answer(out, l.bloqueoRegistro() ? '1' : '0');
        Station::next(in);
    };
}

}  // namespace qdxtest
