// The recovery note: read back as written; anything it was not written as
// (cut at any byte, one byte changed, empty, another kind, a name leading
// out of the folder) is damaged, and taking it over neither acts on it nor
// removes it.  A note held by a live writer is waited for, then left to it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kit/nota.h"
#include "platform/cp850.h"
#include "platform/dbf.h"
#include "support/escritor_nota.h"
#include "support/ficheros.h"
#include "support/workdir.h"

namespace {

using namespace qdx;
namespace fs = std::filesystem;

Nota ejemplo() {
    Nota n;
    n.tipo = "PRUEBA";
    n.fase = 2;
    n.ficheros = {"LISTA14.NUE", "LISTA14.DBF"};
    n.registros = {{"RENTA14.DBF", 17, huellaRegistro(" abc")}, {"LISTA14.DBF", 3, std::string("\0\n x", 4)}};
    n.datos = {{"FAMILIA", "12"}, {"TEXTO", "con blancos\ny saltos"}, {"VACIO", ""}};
    return n;
}

void escribeBytes(const std::string& nombre, const std::string& bytes) {
    std::ofstream(nombre, std::ios::binary | std::ios::trunc) << bytes;
}

TEST(Nota, SeLeeComoSeEscribio) {
    const LecturaNota l = descodificaNota(codificaNota(ejemplo()), "PRUEBA");
    ASSERT_EQ(l.estado, EstadoNota::Bien) << l.motivo;
    EXPECT_EQ(l.nota, ejemplo());
    EXPECT_EQ(l.nota.numero("FAMILIA"), 12);
    EXPECT_EQ(l.nota.numero("TEXTO"), std::nullopt);
}

// The deletion mark is not part of a record's identity; any other byte is.
TEST(Nota, HuellaDeUnRegistro) {
    EXPECT_EQ(huellaRegistro(" 12 PEREZ"), huellaRegistro("*12 PEREZ"));
    EXPECT_NE(huellaRegistro(" 12 PEREZ"), huellaRegistro(" 12 PERES"));
}

TEST(Nota, CortadaEnCualquierByteEstaDanada) {
    const std::string bytes = codificaNota(ejemplo());
    for (std::size_t n = 0; n < bytes.size(); ++n)
        EXPECT_EQ(descodificaNota(bytes.substr(0, n), "PRUEBA").estado, EstadoNota::Danada) << "cut at " << n;
}

TEST(Nota, UnByteCambiadoEstaDanada) {
    const std::string bytes = codificaNota(ejemplo());
    for (std::size_t i = 0; i < bytes.size(); ++i)
        for (unsigned char x : {0x01, 0x20, 0x80}) {
            std::string b = bytes;
            b[i] = char(b[i] ^ x);
            EXPECT_EQ(descodificaNota(b, "PRUEBA").estado, EstadoNota::Danada) << "byte " << i << " ^ " << int(x);
        }
}

// Damaged although its check is right: what a writer of another kind, or
// a hand, could have left.
TEST(Nota, DeOtroTipoOFueraDeLaCarpetaEstaDanada) {
    struct Caso {
        const char* que;
        Nota n;
    };
    Nota otro = ejemplo();
    otro.tipo = "BORRADO";
    std::vector<Caso> casos = {{"otro tipo", otro}};
    for (const char* malo : {"../RENTA14.DBF", "/etc/passwd", "SUB/RENTA14.DBF", "..", ".", "C:RENTA14.DBF",
                             "\\RENTA13\\LISTA13.DBF", "CON BLANCO"}) {
        Nota a = ejemplo();
        a.ficheros.push_back(malo);
        casos.push_back({malo, a});
        Nota b = ejemplo();
        b.registros.push_back({malo, 1, ""});
        casos.push_back({malo, b});
    }
    Nota cero = ejemplo();
    cero.registros.push_back({"RENTA14.DBF", 0, ""});
    casos.push_back({"registro 0", cero});
    for (const Caso& c : casos) {
        const LecturaNota l = descodificaNota(codificaNota(c.n), "PRUEBA");
        EXPECT_EQ(l.estado, EstadoNota::Danada) << c.que;
    }
    EXPECT_EQ(descodificaNota("", "PRUEBA").estado, EstadoNota::Danada);
    EXPECT_EQ(descodificaNota("2.9\n", "PRUEBA").estado, EstadoNota::Danada);
}

struct NotaEnCarpeta : ::testing::Test {
    qdxtest::WorkDir dir{"nota"};
};

TEST_F(NotaEnCarpeta, SeEscribeSeTomaYSeQuita) {
    {
        NotaEnCurso nota(dir.dir(), "PRUEBA.PEN");
        ASSERT_TRUE(nota.escribe(ejemplo()));
        Nota n = ejemplo();
        n.fase = 3;
        ASSERT_TRUE(nota.escribe(n));
    }  // the writer goes: the note stays
    EXPECT_EQ(leeNota(dir.dir(), "PRUEBA.PEN", "PRUEBA").nota.fase, 3u);
    NotaEnCurso nota(dir.dir(), "PRUEBA.PEN");
    Nota n;
    std::string motivo;
    ASSERT_EQ(nota.toma("PRUEBA", n, motivo), Toma::Tomada);
    EXPECT_EQ(n.fase, 3u);
    EXPECT_TRUE(nota.tenida());
    ASSERT_TRUE(nota.quita());
    EXPECT_FALSE(fs::exists("PRUEBA.PEN"));
    EXPECT_EQ(nota.toma("PRUEBA", n, motivo), Toma::Ausente);
}

// Damaged notes of every kind: not taken, not removed, not changed.
TEST_F(NotaEnCarpeta, UnaNotaDanadaNoSeTomaNiSeQuita) {
    const std::string buena = codificaNota(ejemplo());
    std::string volteada = buena;
    volteada[10] = char(volteada[10] ^ 0x04);
    Nota otra = ejemplo();
    otra.tipo = "OTRA";
    for (const std::string& bytes : {std::string(), buena.substr(0, buena.size() / 2), volteada, codificaNota(otra),
                                     std::string("2.9\n")}) {
        escribeBytes("PRUEBA.PEN", bytes);
        NotaEnCurso nota(dir.dir(), "PRUEBA.PEN");
        Nota n;
        std::string motivo;
        EXPECT_EQ(nota.toma("PRUEBA", n, motivo), Toma::Danada);
        EXPECT_FALSE(motivo.empty());
        EXPECT_FALSE(nota.tenida());
        EXPECT_EQ(qdxtest::leeFichero("PRUEBA.PEN"), bytes);
        EXPECT_EQ(leeNota(dir.dir(), "PRUEBA.PEN", "PRUEBA").estado, EstadoNota::Danada);
    }
}

// A note whose writer is alive is waited for; past the wait it is left to
// the writer, and said (Ocupada), never taken as absent.
TEST_F(NotaEnCarpeta, UnaNotaConSuEscritorVivoSeEspera) {
    int tubo[2];
    ASSERT_EQ(::pipe(tubo), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        NotaEnCurso nota(dir.dir(), "PRUEBA.PEN");
        if (!nota.escribe(ejemplo())) ::_exit(1);
        char c = '1';
        if (::write(tubo[1], &c, 1) != 1) ::_exit(1);
        ::usleep(600000);
        nota.quita();
        ::_exit(0);
    }
    char c;
    ASSERT_EQ(::read(tubo[0], &c, 1), 1);
    NotaEnCurso nota(dir.dir(), "PRUEBA.PEN");
    Nota n;
    std::string motivo;
    EXPECT_EQ(nota.toma("PRUEBA", n, motivo, std::chrono::milliseconds(100)), Toma::Ocupada);
    EXPECT_TRUE(fs::exists("PRUEBA.PEN"));
    // Waited for: its writer finishes and removes it.
    EXPECT_EQ(nota.toma("PRUEBA", n, motivo, std::chrono::seconds(10)), Toma::Ausente);
    int st = 0;
    ::waitpid(pid, &st, 0);
    EXPECT_EQ(st, 0);
    ::close(tubo[0]);
    ::close(tubo[1]);
}

TEST(Nota, MensajesDelArranque) {
    EXPECT_EQ(mensajeNotaDanada("ARRASTRE.PEN"), cp("¡ NOTA ARRASTRE.PEN DAÑADA: RESTAURE LA COPIA ! Pulse una tecla"));
    EXPECT_EQ(mensajeNotaSinTerminar("ARRASTRE.PEN", cp("disco de sólo lectura")),
              cp("¡ ARRASTRE.PEN SIN TERMINAR: DISCO DE SOLO LECTURA ! Pulse una tecla"));
    // A long reason is cut so that the text fits the message row.
    const std::string largo = mensajeNotaSinTerminar("ARRASTRE.PEN", std::string(200, 'x'));
    EXPECT_LE(largo.size(), 75u);
    EXPECT_TRUE(largo.ends_with(" ! Pulse una tecla"));
    // The reasons a start gives fit whole, in the program's words; a
    // longer one loses its last words, never part of one.
    EXPECT_EQ(mensajeNotaSinTerminar("FACTURAS.PEN", "CONFIGURACION NO GRABADA"),
              cp("¡ FACTURAS.PEN SIN TERMINAR: CONFIGURACION NO GRABADA ! Pulse una tecla"));
    EXPECT_EQ(mensajeNotaSinTerminar("ARRASTRE.PEN", razonError(ENOSPC)),
              cp("¡ ARRASTRE.PEN SIN TERMINAR: DISCO LLENO ! Pulse una tecla"));
    EXPECT_EQ(mensajeNotaSinTerminar("ARRASTRE.PEN", cp("la tabla de familias del ejercicio anterior está dañada")),
              cp("¡ ARRASTRE.PEN SIN TERMINAR: LA TABLA DE FAMILIAS DEL ! Pulse una tecla"));
}

// Under an EsperaDeNotas a wait for a live writer outlasts the time it
// was given, turn after turn, until the writer is done; a turn that says
// no ends it, the note left to its writer.
TEST_F(NotaEnCarpeta, BajoUnaEsperaSeEsperaMientrasElEscritorViva) {
    std::vector<std::string> turnos;
    int hastaSoltar = 4;  // turns before the writer is let go
    qdxtest::EscritorDeNota escritor(dir.dir(), "PRUEBA.PEN", "PRUEBA");
    ASSERT_TRUE(escritor.tenida());
    EsperaDeNotas espera([&](std::string_view nombre, std::string_view tipo) {
        turnos.push_back(std::string(nombre) + " " + std::string(tipo));
        if (--hastaSoltar == 0) escritor.termina();
        return true;
    });
    NotaEnCurso nota(dir.dir(), "PRUEBA.PEN");
    Nota n;
    std::string motivo;
    EXPECT_EQ(nota.toma("PRUEBA", n, motivo, std::chrono::milliseconds(1)), Toma::Ausente);
    EXPECT_EQ(turnos, std::vector<std::string>(4, "PRUEBA.PEN PRUEBA"));
}

TEST_F(NotaEnCarpeta, UnTurnoQueDiceNoTerminaLaEspera) {
    qdxtest::EscritorDeNota escritor(dir.dir(), "ARRASTRE.PEN", "ARRASTRE");
    ASSERT_TRUE(escritor.tenida());
    EsperaDeNotas espera([](std::string_view, std::string_view) { return false; });
    NotaEnCurso nota(dir.dir(), "ARRASTRE.PEN");
    Nota n;
    const std::optional<Reanudado> r = tomaParaReanudar(nota, "ARRASTRE", n);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->que, Reanudacion::EnCurso);
    EXPECT_EQ(r->mensaje, cp("¡ RECUPERACION DE CABECERAS EN OTRO PUESTO: VUELVA LUEGO ! Pulse una tecla"));
    EXPECT_TRUE(fs::exists("ARRASTRE.PEN"));
}

// The start's look at the folder waits for the work that puts files in
// place of others, by its kind, and not for a deletion or a numbering,
// which go on beside it.
TEST_F(NotaEnCarpeta, ElArranqueEsperaLasObrasQuePonenFicheros) {
    const DosPaths rutas = DosPaths::fromEnvironment();
    const struct {
        const char* nota;
        const char* tipo;
        const char* obra;  // "" when it is not waited for
    } casos[] = {
        {"ARRASTRE.PEN", "ARRASTRE", "RECUPERACION DE CABECERAS"},
        {"EMPDN14.PEN", "IMPORTACION", "IMPORTACION DE EMPDN14"},
        {"ACTUALIZ.PEN", "ACTUALIZACION", "ACTUALIZACION DE FICHEROS"},
        {"RENTEXTO.PEN", "TEXTOS", "ACTUALIZACION DE TEXTOS"},
        {"BORRADO.PEN", "BORRADO", ""},
        {"FACTURAS.PEN", "NUMERACION", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nota);
        qdxtest::EscritorDeNota escritor(dir.dir(), c.nota, c.tipo);
        ASSERT_TRUE(escritor.tenida());
        std::string visto;
        EsperaDeNotas espera([&](std::string_view nombre, std::string_view tipo) {
            visto = obraDeNota(nombre, tipo);
            return false;
        });
        const std::optional<Reanudado> r = esperaObrasEnCurso(rutas);
        EXPECT_EQ(visto, c.obra);
        EXPECT_EQ(r.has_value(), *c.obra != 0);
        if (r) {
            EXPECT_EQ(r->que, Reanudacion::EnCurso);
            EXPECT_EQ(r->nota, c.nota);
            EXPECT_EQ(r->mensaje, mensajeObraEnCurso(c.obra));
        }
    }
    // Once the work is over there is nothing to wait for; without an
    // EsperaDeNotas nothing is waited for at all.
    EsperaDeNotas espera([](std::string_view, std::string_view) { return false; });
    EXPECT_FALSE(esperaObrasEnCurso(rutas));
}

// Every text of a wait and of a note set aside fits the message row.
TEST(Nota, TextosDeEsperaYDeNotasApartadasCabenEnLaFila) {
    for (const char* tipo : {"ARRASTRE", "IMPORTACION", "ACTUALIZACION", "TEXTOS", "BORRADO", "NUMERACION"})
        EXPECT_LE(mensajeObraEnCurso(obraDeNota("EMPDN14.PEN", tipo)).size(), 75u) << tipo;
    for (const char* nota : {"BORRADO.PEN", "FACTURAS.PEN", "RENTEXTO.PEN"}) {
        EXPECT_TRUE(notaApartable(nota));
        EXPECT_LE(mensajeNotaApartada(nota, "FACTURAS.D99").size(), 75u) << nota;
    }
    for (const char* nota : {"ARRASTRE.PEN", "EMPDN14.PEN", "ACTUALIZ.PEN"}) EXPECT_FALSE(notaApartable(nota));
    EXPECT_EQ(mensajeNotaApartada("BORRADO.PEN", "BORRADO.DAN"),
              cp("¡ ELIMINACION SIN APLICAR: VEA BORRADO.DAN Y LA GUIA ! Pulse una tecla"));
    EXPECT_EQ(mensajeNotaAnterior("ARRASTRE.PEN"),
              cp("¡ NOTA ARRASTRE.PEN DE LA VERSION ANTERIOR: VEA LA GUIA ! Pulse una tecla"));
}

// A note set aside keeps its bytes under a name of its own; a name taken
// is never written over; a note its writer holds is not set aside.
TEST_F(NotaEnCarpeta, UnaNotaSeApartaSinPisarNada) {
    const DosPaths rutas = DosPaths::fromEnvironment();
    escribeBytes("BORRADO.PEN", "uno");
    EXPECT_EQ(apartaNota(rutas, "BORRADO.PEN"), "BORRADO.DAN");
    escribeBytes("BORRADO.PEN", "dos");
    fs::create_directory("BORRADO.DA1");
    EXPECT_EQ(apartaNota(rutas, "BORRADO.PEN"), "BORRADO.DA2");
    EXPECT_FALSE(fs::exists("BORRADO.PEN"));
    EXPECT_EQ(qdxtest::leeFichero("BORRADO.DAN"), "uno");
    EXPECT_EQ(qdxtest::leeFichero("BORRADO.DA2"), "dos");
    EXPECT_FALSE(apartaNota(rutas, "BORRADO.PEN"));
    EXPECT_EQ(errno, ENOENT);

    qdxtest::EscritorDeNota escritor(dir.dir(), "FACTURAS.PEN", "NUMERACION");
    ASSERT_TRUE(escritor.tenida());
    EXPECT_FALSE(apartaNota(rutas, "FACTURAS.PEN"));
    EXPECT_TRUE(fs::exists("FACTURAS.PEN"));
    EXPECT_FALSE(fs::exists("FACTURAS.DAN"));
}

// The notes the earlier version wrote are told from damaged ones.
TEST(Nota, NotasDeLaVersionAnterior) {
    for (const char* bytes : {"2\n", "999\n", "PREPARA\nLISTA14.NUE LISTA14.DBF LISTA14.ANT\n",
                              "COLOCA 12\nLISTA14.NUE LISTA14.DBF LISTA14.ANT\nRENTA14.NUE RENTA14.DBF RENTA14.ANT\n",
                              "QDX NUMERACION 1\nPRIMERO 21\n"})
        EXPECT_TRUE(esNotaAnterior(bytes)) << bytes;
    for (const char* bytes : {"", "2", "2.9\n", "1000\n", "no es una nota", "PREPARA\nLISTA14.NUE LISTA14.DBF\n",
                              "COLOCA x\n", "PREPARA\n../A B C\n"})
        EXPECT_FALSE(esNotaAnterior(bytes)) << bytes;
    EXPECT_FALSE(esNotaAnterior(codificaNota(ejemplo())));
}

// A table's fault as a message gives it: the file is named apart, so a
// failed write gives the system's reason alone.
TEST(Nota, RazonDeUnaTabla) {
    EXPECT_EQ(razonTabla(DbfError(DbfErrc::Io, "/o/LISTA14.NUE", "Error al escribir LISTA14.NUE: " + razonError(ENOSPC))),
              cp("disco lleno"));
    EXPECT_EQ(razonTabla(DbfError(DbfErrc::Damaged, "/o/RENTEXTO.DBF", "Fichero RENTEXTO.DBF dañado")),
              cp("tabla dañada"));
    EXPECT_EQ(razonTabla(DbfError(DbfErrc::Missing, "/o/RENTEXTO.DBF", "No existe")), cp("no existe"));
}

}  // namespace
