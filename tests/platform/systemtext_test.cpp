// The system's words shown to the user: in Spanish and in code page 850,
// from an error number, an error code, an exception or a UTF-8 text, and
// as the printer and the tables report them.
#include "platform/systemtext.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <string>

#include "platform/cp850.h"
#include "platform/dbf.h"
#include "platform/output.h"
#include "platform/screen.h"
#include "support/workdir.h"

namespace {

using namespace qdx;
namespace fs = std::filesystem;

TEST(TextoSistema, ErroresEnEspanol) {
    struct C {
        int err;
        const char* texto;  // UTF-8
    };
    for (const C& c : {C{EACCES, "permiso denegado"}, C{ENOENT, "no existe el fichero o la carpeta"},
                       C{ENOSPC, "disco lleno"}, C{EROFS, "disco de sólo lectura"},
                       C{EISDIR, "es una carpeta"}, C{99999, "error del sistema 99999"}})
        EXPECT_EQ(systemError(c.err), cp(c.texto)) << c.err;
    EXPECT_EQ(systemError(std::make_error_code(std::errc::permission_denied)), cp("permiso denegado"));
}

// Every description is code page 850 already: passing it again changes
// nothing, and no character was lost on the way ('?').
TEST(TextoSistema, CadaDescripcionEstaEnLaPaginaDeLaPantalla) {
    for (int err = 1; err < 140; ++err) {
        const std::string s = systemError(err);
        EXPECT_EQ(systemText(s), s) << err;
        EXPECT_EQ(s.find('?'), std::string::npos) << err;
    }
}

TEST(TextoSistema, TextosDeFueraEnLaPaginaDeLaPantalla) {
    struct C {
        std::string entrada, esperado;
    };
    for (const C& c : {C{"false terminó con estado 1", cp("false terminó con estado 1")},
                       C{"/home/oficina/año 2014/RENTA14.DBF", cp("/home/oficina/año 2014/RENTA14.DBF")},
                       C{cp("¡ AÑO ÚNICO ! Pulse una tecla"), cp("¡ AÑO ÚNICO ! Pulse una tecla")},
                       C{"PAGINA 20", "PAGINA 20"}, C{"", ""}})
        EXPECT_EQ(systemText(c.entrada), c.esperado) << c.entrada;
}

TEST(TextoSistema, MensajeDeUnaExcepcion) {
    const fs::filesystem_error f("cannot create directory", fs::path("/srv/año"),
                                 std::make_error_code(std::errc::permission_denied));
    EXPECT_EQ(exceptionMessage(f), cp("permiso denegado: /srv/año"));
    EXPECT_EQ(exceptionMessage(std::system_error(ENOSPC, std::generic_category(), "write")),
              cp("disco lleno"));
    EXPECT_EQ(exceptionMessage(std::bad_alloc()), cp("memoria insuficiente"));
    EXPECT_EQ(exceptionMessage(std::runtime_error("Parámetro erróneo")), cp("Parámetro erróneo"));
    EXPECT_EQ(exceptionMessage(std::runtime_error(cp("¡ NO EXISTE !"))), cp("¡ NO EXISTE !"));
}

// A printer command that fails: its words as the screen shows them.
TEST(TextoSistema, ImpresoraQueTerminaMal) {
    Screen pantalla;
    OutputChannel ch(pantalla, PrinterSink{"|false"});
    ch.setDevice(OutputChannel::Device::Printer);
    ASSERT_TRUE(ch.openPrinterJob());
    ch.write(0, 0, "x");
    EXPECT_FALSE(ch.closePrinter());
    EXPECT_EQ(ch.errorText(), cp("false terminó con estado 1"));
}

// A table the system cannot open: the reason in Spanish.
TEST(TextoSistema, TablaQueNoSePuedeAbrir) {
    qdxtest::WorkDir dir{"textosis"};
    fs::create_directories(dir.dir() / "T.DBF");
    try {
        DbfTable::open((dir.dir() / "T.DBF").string(), OpenMode::Shared);
        ADD_FAILURE() << "abierta";
    } catch (const DbfError& e) {
        EXPECT_EQ(std::string(e.what()), cp("No se puede abrir T.DBF: es una carpeta"));
    }
}

}  // namespace
