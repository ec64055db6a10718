#include "kit/rejilla.h"

#include "platform/cp850.h"
#include "platform/frontend.h"
#include "platform/text.h"
#include "kit/calculator.h"
#include "kit/fields.h"
#include "kit/salida.h"
#include "kit/windows.h"

namespace qdx {

namespace {

// Keys the key column binds while it is read, and those the grid may leave
// bound on its way out.
constexpr int kTeclasNavegacion[] = {'-', key::Down, key::Up, key::PgDn, key::PgUp};
constexpr int kTeclasRejilla[] = {'+', '-', '.', key::Down, key::Up, key::PgDn, key::PgUp, key::Ins};

constexpr int kFilaMovimiento = 21;
constexpr std::string_view kMascaraAncha = "999999,999.99";

bool navegacionPendiente(const Qdx& q) { return q.M_ULTIMA_T != 0; }

void sueltaTeclas(Qdx& q) {
    for (int k : kTeclasRejilla) unbindKey(q, k);
}

// The first character of a text column, a blank for an empty one.
char inicialDe(const std::string& s) { return s.empty() ? ' ' : s[0]; }

bool admitido(const ColumnaRejilla& c, const std::string& v) {
    return c.permitidos.empty() || c.permitidos.find(inicialDe(v)) != std::string::npos;
}

// Text columns turn letters into upper case, at the width of their value.
constexpr std::string_view kMascaraTexto = "@!";

// The value column's '+' (calculator) and Ins (last year's value in a
// window, copied into the value unless the window is left with Esc).
void ligaValor(Qdx& q, FilaRejilla& f, const std::string& mascara);

void valorAnterior(Qdx& q, FilaRejilla& f, const std::string& mascara) {
    if (q.con.keyboard.lastKey() == '+') {
        F_CALCULA(q);
    } else {
        const KeyHandler* h = q.con.keyboard.handler(key::Esc);
        const KeyHandler esc = h ? *h : KeyHandler{};
        unbindKey(q, '+');
        unbindKey(q, key::Ins);
        bool salio = false;
        q.con.keyboard.setKey(key::Esc, [&q, &salio](Console&) {
            salio = true;
            q.con.entry.clearGets();
        });
        const std::size_t ventanas = q.A_VENTANA.size();
        F_ABRECUAD(q, 5, 63, 10, 79, "VALOR ANTERIOR");
        Num anterior = f.anterior;
        F_GET(q, 9, 65, anterior, mascara);
        q.con.entry.read();
        cierraHasta(q, ventanas);
        q.con.keyboard.setKey(key::Esc, esc);
        if (!salio) f.valor = anterior;
    }
    ligaValor(q, f, mascara);
}

void ligaValor(Qdx& q, FilaRejilla& f, const std::string& mascara) {
    auto h = [&q, &f, mascara](Console&) { valorAnterior(q, f, mascara); };
    q.con.keyboard.setKey('+', h);
    q.con.keyboard.setKey(key::Ins, h);
    bindKey(q, key::Esc, F_ESCAREN);
}

// Queues the columns of row `indice` and its value on screen row `fila`.
void encolaFila(Qdx& q, Rejilla& r, FilaRejilla& f, int fila) {
    Screen& s = q.con.screen;
    for (std::size_t i = 0; i < r.columnas.size(); ++i) {
        const ColumnaRejilla& c = r.columnas[i];
        const std::size_t k = static_cast<std::size_t>(c.campo);
        if (i == 0) {
            // The key column: the navigation keys end it as Enter does,
            // and an empty key or a pending move ends the whole row.  '-'
            // ends the editing only as the field's first key: typed later
            // it is text ("MAPFRE VIDA - AHORRO").
            F_GET(q, fila, c.columna, f.textos[k], std::string(kMascaraTexto),
                  [&c, &s](Qdx& k2) {
                      s.write(kFilaMovimiento, 4,
                              cp("Movimiento Pantalla : [Flechas : Arr./Aba.] / [Av.Pág.] / [Re.Pág.]"));
                      limpiaMensaje(k2);
                      s.write(23, 4, cp("En blanco borra. ") + c.ayuda + "[-] Salir");
                      k2.M_ULTIMA_T = 0;
                      for (int t : kTeclasNavegacion) bindKey(k2, t, F_SETKEY);
                      return true;
                  },
                  [&c, &f, &s, k](Qdx& k2) {
                      if (!admitido(c, f.textos[k])) {
                          k2.M_ULTIMA_T = 0;
                          return rechazoLetras(k2, c.permitidos);
                      }
                      if (isBlank(f.textos[k]) || navegacionPendiente(k2)) k2.con.entry.clearGets();
                      s.clear(kFilaMovimiento, 1, kFilaMovimiento, 78);
                      sueltaTeclas(k2);
                      return true;
                  })
                .onlyAsFirstKey({'-'});
            continue;
        }
        auto cuando = [&c, &s](Qdx& k2) {
            limpiaMensaje(k2);
            if (c.numero) {
                s.write(23, 4, "[+] Calculadora ");
                bindKey(k2, '+', F_CALCULA);
            } else if (!c.ayuda.empty()) {
                s.write(23, 4, c.ayuda);
            }
            return true;
        };
        if (c.numero) {
            F_GET(q, fila, c.columna, f.numeros[k], r.mascaraValor, cuando, [](Qdx& k2) {
                unbindKey(k2, '+');
                if (navegacionPendiente(k2)) k2.con.entry.clearGets();
                return true;
            }).limit(c.cabe);
        } else {
            F_GET(q, fila, c.columna, f.textos[k], std::string(kMascaraTexto), cuando, [&c, &f, k](Qdx& k2) {
                if (!admitido(c, f.textos[k])) return rechazoLetras(k2, c.permitidos);
                if (navegacionPendiente(k2)) k2.con.entry.clearGets();
                return true;
            });
        }
    }
    const std::string mascara = r.mascaraValor;
    F_GET(q, fila, r.columnaValor, f.valor, mascara,
          [&f, &s, mascara](Qdx& k2) {
              limpiaMensaje(k2);
              s.write(23, 4, "(+) Calculadora / (Insert) Recupera Valor Ejerc. Anterior");
              ligaValor(k2, f, mascara);
              return true;
          },
          [&r, &f](Qdx& k2) {
              // Only a debt's value may be below 0: any other would lower
              // the wealth as a debt of another class.
              if (f.valor.sign() < 0 && !r.valorNegativo) return rechazoNegativo(k2, true);
              unbindKey(k2, '+');
              unbindKey(k2, key::Ins);
              bindKey(k2, key::Esc, F_ESCAREN);
              if (navegacionPendiente(k2)) k2.con.entry.clearGets();
              return true;
          });
}

bool visible(const Rejilla& r, const FilaRejilla& f) {
    if (f.anulada) return false;
    return f.cargada || !claveVacia(r, f);
}

// The top row of the screen, from the current row and its position.
int primeraVisible(const Rejilla& r) { return r.M_NUM - r.M_POS + 1; }

}  // namespace

bool claveVacia(const Rejilla& r, const FilaRejilla& f) {
    if (r.columnas.empty()) return true;
    const ColumnaRejilla& c = r.columnas.front();
    const std::size_t k = static_cast<std::size_t>(c.campo);
    return c.numero ? f.numeros[k].isZero() : isBlank(f.textos[k]);
}

void sumaRejilla(Rejilla& r) {
    Num t;
    for (const FilaRejilla& f : r.filas) t += round2(f.valor);
    r.MTOTAL = t;
}

void pintaRejilla(Qdx& q, const Rejilla& r, int fila1, int fila2, int indice1) {
    Screen& s = q.con.screen;
    int i = indice1;
    for (int fila = fila1; fila <= fila2; ++fila, ++i) {
        s.write(fila, 1, r.lineaVacia);
        if (i < 1 || i > r.M_LEN()) continue;
        const FilaRejilla& f = r.filas[static_cast<std::size_t>(i - 1)];
        if (!visible(r, f)) continue;
        for (const ColumnaRejilla& c : r.columnas) {
            const std::size_t k = static_cast<std::size_t>(c.campo);
            if (c.numero) s.write(fila, c.columna, formatMask(f.numeros[k], r.mascaraValor));
            else s.write(fila, c.columna, padRight(f.textos[k], static_cast<std::size_t>(c.ancho)).substr(0, static_cast<std::size_t>(c.ancho)));
        }
        s.write(fila, r.columnaValor, formatMask(f.valor, r.mascaraValor));
    }
}

void pintaTotal(Qdx& q, const Rejilla& r) {
    Screen& s = q.con.screen;
    s.write(r.filaPie, 1, r.lineaPie);
    static const Num kTope = Num::ratio(999999999, 100);
    s.write(r.filaPie, r.columnaValor, formatMask(r.MTOTAL, mascaraImporte(r.MTOTAL, kTope, r.mascaraValor, kMascaraAncha)));
}

void anadeFila(Rejilla& r) {
    FilaRejilla f = r.vacia;
    f.registro = 0;
    f.cargada = false;
    f.anulada = false;
    r.filas.push_back(std::move(f));
}

void anulaFila(Rejilla& r, int indice) {
    FilaRejilla& f = r.filas.at(static_cast<std::size_t>(indice - 1));
    f.textos = r.vacia.textos;
    f.numeros = r.vacia.numeros;
    f.valor = r.vacia.valor;
    f.anterior = r.vacia.anterior;
    f.anulada = true;
}

bool editaRejilla(Qdx& q, Rejilla& r) {
    const std::string pasaAntes = q.MPASA;
    const KeyHandler* h = q.con.keyboard.handler(key::Esc);
    const KeyHandler escAntes = h ? *h : KeyHandler{};
    q.MPASA = "-";
    if (r.filas.empty()) anadeFila(r);
    if (r.M_NUM < 1 || r.M_NUM > r.M_LEN()) r.M_NUM = 1;
    bindKey(q, key::Esc, F_ESCAREN);
    bool sale = false, esc = false;
    while (!sale) {
        // 1. The row's fields.
        q.M_ULTIMA_T = 0;
        const int fila = r.primeraFila + r.M_POS - 1;
        q.con.screen.write(fila, 1, r.lineaVacia);
        FilaRejilla& f = r.filas[static_cast<std::size_t>(r.M_NUM - 1)];
        const bool conClave = !claveVacia(r, f);
        encolaFila(q, r, f, fila);
        if (r.alEntrar) r.alEntrar(q, f);

        // 2. Read; Esc leaves at once.
        q.con.entry.read();
        if (q.MPASA == "+") {
            esc = true;
            break;
        }

        // 3. A key the user emptied blanks the row; a key left empty
        // changes nothing (a loaded row keeps what it holds).
        if (claveVacia(r, f)) {
            if (conClave) anulaFila(r, r.M_NUM);
        } else {
            f.anulada = false;
        }
        pintaRejilla(q, r, fila, fila, r.M_NUM);

        // 4. The total.
        sumaRejilla(r);
        pintaTotal(q, r);

        // 5. The move.
        const int ultimaFila = r.primeraFila + r.visibles - 1;
        switch (q.M_ULTIMA_T) {
            case '-': sale = true; break;
            case key::Up:
                if (r.M_NUM > 1) --r.M_NUM, --r.M_POS;
                break;
            case key::PgDn:
                r.M_NUM = r.M_NUM + (r.visibles - r.M_POS) < r.M_LEN() ? r.M_NUM + r.visibles - r.M_POS : r.M_LEN();
                r.M_POS = 1;
                pintaRejilla(q, r, r.primeraFila, ultimaFila, r.M_NUM);
                break;
            case key::PgUp:
                r.M_NUM = r.M_NUM - (r.visibles - 2 + r.M_POS) > 1 ? r.M_NUM - (r.visibles - 2) - r.M_POS : 1;
                r.M_POS = 1;
                pintaRejilla(q, r, r.primeraFila, ultimaFila, r.M_NUM);
                break;
            default: ++r.M_NUM, ++r.M_POS; break;
        }
        if (sale) break;

        // 6. Scrolling by one line.
        if (r.M_POS > r.visibles) {
            r.M_POS = r.visibles;
            pintaRejilla(q, r, r.primeraFila, ultimaFila, primeraVisible(r));
        } else if (r.M_POS < 1) {
            r.M_POS = 1;
            pintaRejilla(q, r, r.primeraFila, ultimaFila, primeraVisible(r));
        }

        // 7. Below the last row: a new one.
        if (r.M_NUM > r.M_LEN()) anadeFila(r);
    }
    sueltaTeclas(q);
    q.con.keyboard.setKey(key::Esc, escAntes);
    q.con.screen.clear(kFilaMovimiento, 1, kFilaMovimiento, 78);
    if (!esc) q.MPASA = pasaAntes;
    return !esc;
}

}  // namespace qdx
