// Storage that the calculation's reading of the .DBF tables reuses from
// one calculation to the next: the element groups made from RENTA14's
// records (a group whose records read as before takes its elements as
// they are), the buffers the records are read into, and the fields'
// layout.  It belongs to the operation that calculates, kept in its
// CalcContext or Patrimonio, and is lent to each DbfCalcTables built on
// it for that view's life: the owner must outlive the view.  While lent it
// is the view's alone; a second view built on the same owner meanwhile
// gets storage of its own.  A copy starts empty, so two owners never share
// storage.
#pragma once

#include <memory>

namespace qdx {

class AlmacenLectura {
public:
    struct Contenido;  // defined with DbfCalcTables

    AlmacenLectura();
    ~AlmacenLectura();
    AlmacenLectura(AlmacenLectura&& o) noexcept;
    AlmacenLectura& operator=(AlmacenLectura&& o) noexcept;
    // A copy holds nothing yet; assigning a copy keeps what the target holds.
    AlmacenLectura(const AlmacenLectura&) : AlmacenLectura() {}
    AlmacenLectura& operator=(const AlmacenLectura&) { return *this; }

    // True while it holds storage that is not lent to a view.
    bool guardado() const { return c_ != nullptr; }

private:
    friend class DbfCalcTables;
    std::unique_ptr<Contenido> c_;
};

}  // namespace qdx
