/*
 * Takes a station semaphore by locking one fixed record on a second, private open of the
 * screen-text table, so the station's own locks in the work area leave it alone. tomaSemaforo
 * moves the text area to the record and tries once; on refusal it rings, shows that record's
 * message and waits for a key.
 */
#include "kit/semaforo.h"

#include "kit/areas.h"
#include "kit/windows.h"
#include "platform/cp850.h"
#include "platform/dbf.h"
#include "platform/workarea.h"

namespace qdx {

namespace {

struct Mensaje {
    std::uint32_t registro;
    const char* texto;  // UTF-8
};
// Only records 12, 13 and 16 have a message; mensajeSemaforo answers empty for any other.
constexpr Mensaje kMensajes[] = {
    {semaforo::kRentas, "¡ HAY OTRO USUARIO IMPRIMIENDO RENTAS CONTINUAS ! "},
    {semaforo::kPatrimonios, "¡ HAY OTRO USUARIO IMPRIMIENDO PATRIMONIOS CONTINUOS ! "},
    {semaforo::kDespacho, "¡ HAY OTRO USUARIO EN UTILIDADES DE DESPACHO ! "},
};

}  // namespace

Semaforo::Semaforo() = default;

Semaforo::Semaforo(const WorkArea& texto, std::uint32_t registro) {
    auto propia = DbfTable::open(texto.table().path(), OpenMode::Shared);
    // A refused lock leaves table_ empty, so held() is false and the private open closes on
    // return.
    if (!propia->lockRecord(registro)) return;
    table_ = std::move(propia);
    registro_ = registro;
}

Semaforo::~Semaforo() = default;
Semaforo::Semaforo(Semaforo&&) noexcept = default;
Semaforo& Semaforo::operator=(Semaforo&&) noexcept = default;

void Semaforo::suelta() {
    table_.reset();  // closing the open drops its lock
    registro_ = 0;
}

std::string mensajeSemaforo(std::uint32_t registro) {
    for (const auto& m : kMensajes)
        if (m.registro == registro) return cp(m.texto);
    return {};
}

Semaforo tomaSemaforo(Qdx& q, std::uint32_t registro) {
    WorkArea& texto = q.db.select(kAreaTexto);
    texto.go(registro);
    Semaforo s(texto, registro);
    if (s) return s;
    aviso(q);
    limpiaMensaje(q);
    q.con.screen.write(23, 4, mensajeSemaforo(registro));
    // Selected before the key wait, so the caller resumes with the family table current.
    q.db.select(kAreaLista);
    q.con.keyboard.wait();
    return s;
}

}  // namespace qdx
