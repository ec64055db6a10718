// The invoice list and the invoice form (options 6.4 and 6.5), and the
// selection of stored invoices by number, date and family that they share
// with the circulars and labels chosen by invoice (6.6 and 6.7).
#pragma once

#include <string>

#include "kit/context.h"
#include "office/guardadas.h"
#include "office/impreso.h"

namespace qdx {

// The list of invoices while it is printed: rows on the page, page number
// and whether an invoice is under way (its rows after the first).
struct ListaFacturas {
    int MLIN = 0;            // rows per page: MLONG - 15
    int MCONTALINEA = 100;   // so that the first invoice opens a page
    int MPAGINA = 0;
    std::string MCONTINUA = "NO";
    // Of the invoice under way, for a page that breaks inside it.
    std::string referencia;
    std::string nombre;
    bool nombrePendiente = false;
};

// CABEFACT: the list's page header when the page is full.
void CABEFACT(Qdx& q, TrabajoImpresora& t, ListaFacturas& l);
// LISTFACT: one invoice in the list; `nombre` is the client's DECLANOM.
void LISTFACT(Qdx& q, TrabajoImpresora& t, ListaFacturas& l, const FacturaGuardada& f, const std::string& nombre);
// IMPRFACT: one invoice on the 24-line form, as an invoice or as a
// receipt; LISTA14 on the declarant's record, the family record for the
// address.
void IMPRFACT(Qdx& q, TrabajoImpresora& t, const FacturaGuardada& f, bool factura);

// LIMIFACT: MOPCION "4" list, "5" forms, "6" the circular `circular`
// (its file name) and "7" labels, for the invoices selected.
void LIMIFACT(Qdx& q, const std::string& circular = {});

}  // namespace qdx
