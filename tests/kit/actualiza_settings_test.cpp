// The read-modify-write of settings under the settings file's lock.
#include <gtest/gtest.h>

#include <filesystem>

#include "kit/settings.h"
#include "support/workdir.h"

namespace {

using namespace qdx;

std::filesystem::path fichero() { return std::filesystem::current_path() / std::string(kSettingsFileName); }

Settings leido() {
    Settings s;
    restoreSettings(s, fichero());
    return s;
}

// The change sees what another station saved since this run restored the
// file; it writes only what it changed (this run's other changes wait for
// their own save) and counts as saved.
TEST(ActualizaSettings, VeElFicheroYEscribeSoloLoCambiado) {
    qdxtest::WorkDir carpeta("actualiza_settings");
    Settings nuestro = initialSettings();
    ASSERT_TRUE(saveSettings(nuestro, fichero()));
    restoreSettings(nuestro, fichero());

    Settings otro = leido();
    otro.MMEMNUMERO = 40;
    otro.MMEMLUGAR = "MADRID";
    ASSERT_TRUE(saveSettings(otro, fichero()));

    nuestro.MMEMCABE = "-";  // changed here, not saved yet
    Num visto;
    ASSERT_TRUE(actualizaSettings(nuestro, fichero(), [&](Settings& f) {
        visto = f.MMEMNUMERO;
        f.MMEMNUMERO = f.MMEMNUMERO + 1;
    }));
    EXPECT_EQ(visto, Num(40));
    EXPECT_EQ(nuestro.MMEMNUMERO, Num(41));
    const Settings ahora = leido();
    EXPECT_EQ(ahora.MMEMNUMERO, Num(41));
    EXPECT_EQ(ahora.MMEMLUGAR, "MADRID");
    EXPECT_EQ(ahora.MMEMCABE, initialSettings().MMEMCABE);

    // The next save writes this run's own change and leaves the number.
    otro.MMEMNUMERO = 50;
    ASSERT_TRUE(saveSettings(otro, fichero()));
    ASSERT_TRUE(saveSettings(nuestro, fichero()));
    EXPECT_EQ(leido().MMEMNUMERO, Num(50));
    EXPECT_EQ(leido().MMEMCABE, "-");
}

TEST(ActualizaSettings, SinFicheroLoEscribeEntero) {
    qdxtest::WorkDir carpeta("actualiza_settings_nuevo");
    std::filesystem::remove(fichero());
    Settings s = initialSettings();
    s.MMEMLUGAR = "SORIA";
    ASSERT_TRUE(actualizaSettings(s, fichero(), [](Settings& f) { f.MMEMNUMERO = 3; }));
    const Settings ahora = leido();
    EXPECT_EQ(ahora.MMEMNUMERO, Num(3));
    EXPECT_EQ(ahora.MMEMLUGAR, "SORIA");
}

}  // namespace
