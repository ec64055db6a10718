// The bank-account record "BA" of RENTA14: its six parts, and reading it
// through order 3 without ever writing it.
#include "registros/cuentabanco.h"

#include <gtest/gtest.h>

#include <string>

#include "registros/renta14.h"
#include "kit/areas.h"
#include "support/workdir.h"

namespace {

using namespace qdx;

TEST(CuentaBanco, PartesYTexto) {
    struct Caso {
        const char* texto;
        const char* partes[6];
    } casos[] = {
        {"7621001234560123456789", {"76", "2100", "1234", "5601", "2345", "6789"}},
        {"  21001234560123456789", {"  ", "2100", "1234", "5601", "2345", "6789"}},
        {"76210012", {"76", "2100", "12  ", "    ", "    ", "    "}},
        {"", {"  ", "    ", "    ", "    ", "    ", "    "}},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.texto);
        const CuentaBanco c = CuentaBanco::deTexto(k.texto);
        for (int i = 0; i < 6; ++i) EXPECT_EQ(c.partes[static_cast<std::size_t>(i)], k.partes[i]) << i;
        EXPECT_EQ(c.texto(), (std::string(k.texto) + std::string(22, ' ')).substr(0, 22));
        EXPECT_EQ(c.vacia(), std::string(k.texto).empty());
    }
    EXPECT_TRUE(CuentaBanco().vacia());
    EXPECT_EQ(CuentaBanco().texto(), std::string(22, ' '));
}

// Found by family and digit among the other records of the family; a
// record whose first two columns are blank is read as it stands and left
// so; RENTA14 back in its first order.
TEST(CuentaBanco, LecturaPorOrdenTres) {
    qdxtest::WorkDir dir("cuentabanco", true);
    WorkAreas db;
    abreTablas(db);
    WorkArea& r = db.area(kAreaRenta14);
    auto alta = [&](int familia, int digito, const char* apartado, const char* clave, const char* texto) {
        ASSERT_TRUE(r.appendBlank());
        r.replace({{"RENTANUM", familia}, {"DECLANUM", digito}, {"APARTADO", apartado}, {"CLAVE", clave},
                   {"TEXTO", texto}});
        r.unlock();
    };
    alta(7, 1, "A ", "  ", "EMPRESA");
    alta(7, 1, "  ", "BA", "7621001234560123456789");
    alta(7, 0, "  ", "BA", "  21001234560123456789");
    alta(17, 1, "  ", "BA", "1111111111111111111111");
    alta(7, 2, "  ", "FA", "FACTURA");

    struct Caso {
        int familia, digito;
        const char* texto;  // nullptr: none
    } casos[] = {{7, 1, "7621001234560123456789"},
                 {7, 0, "  21001234560123456789"},
                 {17, 1, "1111111111111111111111"},
                 {7, 2, nullptr},
                 {1, 7, nullptr}};
    for (const Caso& k : casos) {
        SCOPED_TRACE(std::to_string(k.familia) + "/" + std::to_string(k.digito));
        const auto c = leeCuentaBanco(r, k.familia, k.digito);
        EXPECT_EQ(c.has_value(), k.texto != nullptr);
        if (c) {
            EXPECT_EQ(c->texto(), k.texto);
        }
        EXPECT_EQ(r.orden(), kOrdenSeccion);
    }
    const std::uint32_t reg = buscaCuentaBanco(r, 7, 0);
    ASSERT_NE(reg, 0u);
    EXPECT_EQ(r.numeroRegistro(), reg);
    r.go(reg);
    EXPECT_EQ(r.getC("TEXTO").substr(0, 22), "  21001234560123456789");
}

}  // namespace
