// A printer command that fails: what it says on its standard error is kept
// for the message, never written over the screen, and the outcome is one,
// whether the command read the job or ended at once.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/cp850.h"
#include "platform/output.h"
#include "platform/screen.h"

namespace {

using namespace qdx;
namespace fs = std::filesystem;

class ImpresoraQueFalla : public ::testing::Test {
protected:
    ImpresoraQueFalla() {
        dir_ = fs::temp_directory_path() / ("qdx-impresora-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    ~ImpresoraQueFalla() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // A printer command standing in for a spooler: a shell script of the
    // given body, run without a shell by the printer's pipe.
    std::string orden(const std::string& nombre, const std::string& cuerpo) {
        const fs::path p = dir_ / nombre;
        std::ofstream(p) << "#!/bin/sh\n" << cuerpo << "\n";
        fs::permissions(p, fs::perms::owner_all);
        return p.string();
    }

    // One print job of `bytes` bytes through the command; what the program
    // itself wrote to its standard error meanwhile comes back in `dicho`.
    bool imprime(const std::string& comando, std::size_t bytes, std::string& error, std::string& dicho) {
        const fs::path capturado = dir_ / "stderr.txt";
        std::fflush(stderr);
        const int guardado = ::dup(STDERR_FILENO);
        const int fichero = ::open(capturado.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fichero, STDERR_FILENO);
        ::close(fichero);
        bool bien;
        {
            Screen pantalla;
            OutputChannel ch(pantalla, PrinterSink{"|" + comando});
            ch.setDevice(OutputChannel::Device::Printer);
            const std::string linea(100, 'x');
            if (ch.openPrinterJob())
                for (std::size_t hecho = 0; hecho < bytes; hecho += linea.size() + 2)
                    ch.write(ch.prow() + 1, 0, linea);
            bien = ch.closePrinter();
            error = ch.errorText();
        }
        std::fflush(stderr);
        ::dup2(guardado, STDERR_FILENO);
        ::close(guardado);
        std::ifstream in(capturado, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        dicho = s.str();
        return bien;
    }

    fs::path dir_;
};

// A spooler without the printer: its reason and its status, whether it
// read the whole job first or went at once (a job larger than the pipe
// holds then meets a broken pipe, which is not the reason).
TEST_F(ImpresoraQueFalla, TheCommandsOwnReasonAndStatusAreTheMessage) {
    struct C {
        const char* cuerpo;
        std::size_t bytes;
        const char* esperado;  // UTF-8
    };
    const C casos[] = {
        {"cat >/dev/null; echo 'lp: The printer or class does not exist.' >&2; exit 1", 1000,
         "lp: The printer or class does not exist. (estado 1)"},
        {"echo 'lp: The printer or class does not exist.' >&2; exit 1", 300000,
         "lp: The printer or class does not exist. (estado 1)"},
        {"echo 'lp: The printer or class does not exist.' >&2; exit 1", 10,
         "lp: The printer or class does not exist. (estado 1)"},
        // Its first line with something on it, in the screen's code page,
        // with no control character left to move the cursor.
        {"printf '\\n  \\nlpr: la impresora \\302\\253OFICINA\\302\\273 \\033[1mno existe\\r\\nmas\\n' >&2; exit 4", 300000,
         "lpr: la impresora «OFICINA»  [1mno existe (estado 4)"},
        // Killed by a signal.
        {"echo 'muerto' >&2; kill -9 $$", 1000, "muerto (estado 137)"},
    };
    int n = 0;
    for (const C& c : casos) {
        const std::string comando = orden("falla" + std::to_string(n++) + ".sh", c.cuerpo);
        std::string error, dicho;
        EXPECT_FALSE(imprime(comando, c.bytes, error, dicho)) << c.cuerpo;
        EXPECT_EQ(error, cp(c.esperado)) << c.cuerpo;
        EXPECT_EQ(dicho, "") << c.cuerpo;
    }
}

// A command that says nothing is named with its status; one that prints
// its job number on its standard output and ends well leaves no error and
// nothing on the screen.
TEST_F(ImpresoraQueFalla, SilentFailureAndSpoolerChatter) {
    std::string error, dicho;
    const std::string calla = orden("calla.sh", "exit 2");
    EXPECT_FALSE(imprime(calla, 300000, error, dicho));
    EXPECT_EQ(error, calla + cp(" terminó con estado 2"));
    const std::string bien = orden("bien.sh", "cat >/dev/null; echo 'request id is OFICINA-12 (1 file(s))'");
    EXPECT_TRUE(imprime(bien, 300000, error, dicho)) << error;
    EXPECT_EQ(error, "");
    EXPECT_EQ(dicho, "");
}

}  // namespace
