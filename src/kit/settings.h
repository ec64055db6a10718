// The settings of the program: the variables whose names begin MMEM, kept
// between runs in the settings file RENMEMOR.MEM of the working directory.
//
// Life of the settings in a run:
//   1. restore(): built-in defaults, then the values delivered with the
//      program, then whatever the file holds (a value in the file wins);
//   2. force(): the values that every start-up sets whatever the file held
//      (folder of last year's tables, the page lists, the link-export flag)
//      and the colour rule;
//   3. the screens change members directly, or by name through get()/set();
//   4. save() at every save point: the file is read again and only the
//      settings this run changed are written over what it holds now, so
//      two stations saving different settings never undo each other.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/date.h"
#include "platform/memfile.h"
#include "platform/num.h"

namespace qdx {

// Name and extension of the settings file in the working directory.
inline constexpr std::string_view kSettingsFileName = "RENMEMOR.MEM";

// The settings file of a working folder.
std::filesystem::path settingsPath(const std::filesystem::path& workDir);

struct Qdx;
// The one save of the run's settings, for every save point (the options,
// the title's free line, the start and the exit): into the settings file
// of its working folder (saveSettings), or through Qdx::guardarMemoria
// when a test or the start has put a stand-in there.  False when they
// could not be written; every caller looks at it and tells the user.
bool guardaAjustes(Qdx& q);

// The settings; texts are CP850 bytes.
struct Settings {
    // Settings with a built-in default.
    std::string MMEMIMPWIN;   // "+" output to a text file opened in the viewer, "-" printer
    std::string MMEMDIRWIN;   // viewer command, 39 characters
    std::string MMEMIMPRE;    // "+" test that the printer is ready
    std::string MMEMFACTUR;   // "+" finishing a family goes on to the fee invoice
    std::string MMEMREFER;    // "+" page 1 of the tax files carries the file name
    std::string MMEMSOLO1;    // "+" the PDF step handles one return at a time
    std::string MMEMCOPIA;    // "+" direct preparation asks for an office copy
    std::string MMEMLENGU;    // language letter of the PDF step: E, C, G or V
    std::string MMEMDOS;      // "-" every save is flushed to disk
    std::string MMEMCOLOR;    // "+" colour scheme
    std::string MMEMHACI;     // marking of filed returns
    std::string MMEMABANDO;   // "-": the last run ended for the PDF step

    // Settings whose values come with the delivered settings file.
    std::string MMEMAVISO;    // the bell character, or empty for silence
    std::string MMEMCONFIR;   // "+" confirmation of full fields on
    Num MMEMPAGINA;           // printer page length, 72 or 66
    Num MMEMCURSOR;           // cursor shape 1 to 4
    std::string MMEMDISTRI;   // free line of the title screen
    std::string MMEMLINEA1;   // letterhead lines, 30 characters each
    std::string MMEMLINEA2;
    std::string MMEMLINEA3;
    std::string MMEMLINEA4;
    std::string MMEMLINEA5;
    std::string MMEMLINEA6;
    std::string MMEMLUGAR;    // place of issue, 30 characters
    std::string MMEMCABFAC;   // "+" letterhead on invoices
    std::string MMEMCABE;     // "+" letterhead on circular letters
    Num MMEMIVA;              // VAT rate, whole percent
    Num MMEMRET;              // withholding rate, whole percent
    Num MMEMNUMERO;           // last invoice number given
    Date MMEMFECHA;           // date of the last invoice
    std::string MMEMNIFDES;   // developer's tax identification number, 9 characters

    // Settings set at every start-up whatever the file held.
    std::string MMEMDIRANT;   // folder of last year's tables
    std::string MMEMIMPOR;    // "+" when a link export was found
    std::string MMEM1BLO1;    // page lists of the filing batches
    std::string MMEM2BLO1;
    std::string MMEMSIM;
    std::string MMEMSIMPEG;
    std::string MMEM1PAT1;
    std::string MMEM3PAT1;

    // Records of the file that name none of the settings above (and MMEM
    // variables made by set() under a new name): kept and written back.
    std::vector<MemVar> extra;

    // Each setting's value when this run restored (the file's, else the
    // initial one) or last saved it; a setting whose value differs from it
    // is this run's change.
    std::vector<MemVar> stored;

    // The setting of that name (letter case ignored) as a memory-file
    // variable; nullopt when no setting or kept record has that name.
    std::optional<MemVar> get(std::string_view name) const;
    // Assigns a setting by name.  The value must have the setting's type
    // (text, number or date); false otherwise.  A name that is no setting
    // and matches "MMEM*" makes a new variable, saved with the others.
    bool set(std::string_view name, const MemVar& value);
    bool set(std::string_view name, std::string text);
    bool set(std::string_view name, const Num& number);
    bool set(std::string_view name, const Date& date);

    // Every setting and kept record, as they would be saved.
    std::vector<MemVar> records() const;
};

// How the settings file was found at start-up.
enum class SettingsFile { Sound, Missing, Damaged };

// Built-in defaults plus the values delivered with the program: what a run
// uses when the settings file is missing.
Settings initialSettings();

// The variables of the delivered settings file, read from its text source
// compiled into the program.
const std::vector<MemVar>& deliveredSettings();

// The text source of the delivered settings file (data/RENMEMOR.txt) as
// compiled in, and its reader; lines it cannot read go to `errors`.  The
// generator of RENMEMOR.MEM refuses a source with errors.
std::string_view deliveredSettingsText();
std::vector<MemVar> parseDeliveredSettings(std::string_view text, std::vector<std::string>& errors);

// Start-up: initialSettings(), then every record of the file over them
// (records in any order; a file without its end byte is read as far as it
// goes).  A missing or damaged file leaves the initial values (with any
// record read before the damage) and says so; the next save writes a
// sound file.
SettingsFile restoreSettings(Settings& s, const std::filesystem::path& file);

// The values forced after the restore: MMEMDIRANT, the page lists,
// MMEMIMPOR from `linkExports`, and the colour rule.  What they force is
// taken as the run's starting value: a save writes it only when the run
// changes it afterwards.
void forceSettings(Settings& s, bool linkExports, bool displayHasColour);

// The colour rule: no colour scheme on a display without colours.
void applyColourRule(Settings& s, bool displayHasColour);

// True when at least one link export (EMPDN14.TXT, EMPDS14.TXT,
// EMPEM14.TXT, AGREM14.TXT) is in the directory, whatever its letter case.
bool linkExportsPresent(const std::filesystem::path& dir);

// Saves the settings: the file is read again under a lock and the
// settings this run changed since the restore or the last save are
// written over what it holds now (all of them when the file is missing or
// damaged), through a temporary file renamed into place.  Only names
// matching "MMEM*" are written.  False when the file cannot be written, or
// when its lock (RENMEMOR.LCK) cannot be opened or taken: nothing is
// written then.
bool saveSettings(Settings& s, const std::filesystem::path& file);

// Read-modify-write of some settings under the same lock as saveSettings:
// `cambio` gets the settings with the file's values as it holds them now
// (this run's values for names it lacks) and changes what it must; the
// settings it changed are written into the file and taken into `s` (and
// into what `s` counts as stored), and no other setting is written.  What
// two stations do this way happens one after the other, each seeing the
// other's result.  False when the file or its lock cannot be written or
// taken (`s` unchanged).
//   actualizaSettings(q.mem, fichero, [&](Settings& f) {
//       f.MMEMNUMERO = std::max(f.MMEMNUMERO, numero);
//   });
bool actualizaSettings(Settings& s, const std::filesystem::path& file,
                       const std::function<void(Settings&)>& cambio);

// A turn kept in the settings' lock file (RENMEMOR.LCK beside
// `settingsFile`), apart from the lock of a save: one station of the
// folder holds turn `turno` at a time; the constructor waits for it, and
// it goes with the object (or with the station, should it die).  A save of
// the settings never waits for a turn, so its holder may save them.  One
// process never takes the same turn twice at once (std::logic_error).
//
//   TurnoAjustes turno(settingsPath(workDir), kTurnoNumeracion);
//   if (!turno.tenido()) return fallo(errno);
class TurnoAjustes {
public:
    TurnoAjustes(const std::filesystem::path& settingsFile, int turno);
    ~TurnoAjustes();
    TurnoAjustes(const TurnoAjustes&) = delete;
    TurnoAjustes& operator=(const TurnoAjustes&) = delete;
    // False when the lock file could not be opened or locked (errno).
    bool tenido() const { return fd_ >= 0; }
    // Why not, as a message gives it: the lock file and the system's
    // reason ("RENMEMOR.LCK: es una carpeta"); empty when held.
    const std::string& fallo() const { return fallo_; }

private:
    std::string fallo_;
    int fd_ = -1;
    int turno_ = 0;
    int* marca_ = nullptr;
};

// The turn of invoice numbers: the station that decides an invoice number
// holds it until the invoice carries it (office/notafacturas.h).
inline constexpr int kTurnoNumeracion = 0;

// The note an earlier version of the program left for an invoice
// numbering it had not finished (office/notafacturas.h reads it), and the
// setting in which a still earlier one kept such a plan.
inline constexpr std::string_view kNotaFacturas = "FACTURAS.PEN";
inline constexpr std::string_view kPlanEnAjustes = "MMEMFACPEN";
// Whether such a numbering waits in the working folder (the note, or a
// plan in the settings file): the roll-over, which takes the invoices
// away, does not begin while one does.
bool numeracionAnteriorPendiente(const std::filesystem::path& workDir);

// The message for the row 23 notice of a missing or damaged file (CP850);
// empty for a sound file.
std::string settingsFileMessage(SettingsFile state);

}  // namespace qdx
