// The cover screens reached through the program's menus once registered:
// '+' at the family prompt creates a family, option 1 of the family menu
// shows its cover.
#include "families/cover1_registro.h"

#include "cover1_fixture.h"
#include "shell/menus.h"

namespace qdx::prueba {
namespace {

TEST_F(Caratula1, AltaDesdeElMenuYOpcion1DelMenuDeFamilia) {
    HeadlessFrontend fe;
    fe.addText(" 1");  // key wait, main menu option 1
    // The family prompt answers '+' once, then the same family, then leaves.
    fe.addKeys(teclas(kDeclarante + kSinConyuge + "<Enter>+"));
    fe.addKeys(teclas("-"));         // family menu: leave the new family
    fe.addKeys(teclas("1<Enter>-"));  // option 1: cover viewed and accepted; leave
    fe.addKeys(teclas("-+"));        // main menu: leave the program
    Console con(fe);
    Qdx q(con, initialSettings());
    registraCaratula(q);
    int llamadas = 0;
    std::uint32_t creada = 0;
    bool titulo = false;
    fe.onWait([&](HeadlessFrontend& f) {
        if (f.lineUtf8(3).find("DATOS DE CARATULA") != std::string::npos) titulo = true;
    });
    q.F_RENTA = [&](Qdx& k) {
        ++llamadas;
        if (llamadas == 1) {
            k.familia.MNUMERO = 999;
            return true;
        }
        if (llamadas == 2) {
            creada = miembro(1, 0).recno;
            k.familia.MNUMERO = 1;
            k.familia.MREGISLIS = creada;
            return true;
        }
        return false;
    };
    EXPECT_EQ(QDX(q), 0);
    EXPECT_EQ(llamadas, 3);
    EXPECT_TRUE(titulo);
    ASSERT_NE(creada, 0u);
    Registro f = miembro(1, 0);
    EXPECT_EQ(trim(f.c("DECLANOM")), "GARCIA PEREZ JUAN");
    EXPECT_EQ(f.c("CARACTER"), "  ");  // released when its menu was left
    EXPECT_EQ(f.c("ELEDECLAR"), "0");
    EXPECT_NE(miembro(1, 1).recno, 0u);
}

}  // namespace
}  // namespace qdx::prueba
