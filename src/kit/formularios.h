// The files of the tax agency's forms (100 and 714) on disk: their names,
// writing one whole, and the list tables (INTERREN, PAPELREN, INTERPAT)
// that record the files of a run.
//
// A form file is named by its model, the family number in three digits,
// "_", the declarant digit and its extension: "100007_1.REN",
// "714012_2.PAT".  The list tables hold those names inside longer texts
// (a path, a batch line); erasing the files of an earlier run takes from
// them only a name of exactly that pattern, and always in the folder the
// caller names, so that a damaged or edited list can never make the
// program erase any other file.
//
//   ListaFicheros lista(q.db, "INTERREN");          // area 10, exclusive
//   lista.borraFicheros(q.rutas, 11, "\\AEAT\\100\\", "100", "REN");
//   lista.vacia();
//   lista.anade("\\AEAT\\100\\100007_1.REN");
//   // closed when `lista` goes, however the run ends
#pragma once

#include <string>
#include <string_view>

#include "platform/dospath.h"
#include "platform/workarea.h"

namespace qdx {

// "100007_1.REN": model (3 characters), family number, declarant digit,
// extension (3 characters).
std::string nombreFormulario(std::string_view modelo, int familia, int digito, std::string_view extension);

// True when `nombre` is exactly a form file's name of that model and
// extension (12 characters, digits where the number and digit go).
bool esNombreFormulario(std::string_view nombre, std::string_view modelo, std::string_view extension);

// Writes a whole form file at a DOS path, replacing any file of that name:
// the bytes go to a new file beside it, which is then renamed over it, so a
// failure leaves no partial file.  False with the reason in `error` (plain
// words, CP850) when the path leads nowhere or the file cannot be written.
bool guardaFormulario(const DosPaths& rutas, std::string_view dosPath, std::string_view bytes,
                      std::string& error);

// A list table open exclusive in its work area (kAreaListas) for a run.
class ListaFicheros {
public:
    // Opens `tabla` (DOS name, "INTERREN") exclusive in `area`, selecting
    // it.  Throws DbfError when it cannot (missing, or open at another
    // station).
    ListaFicheros(WorkAreas& db, const std::string& tabla, int area);
    ~ListaFicheros();  // closes the area
    ListaFicheros(const ListaFicheros&) = delete;
    ListaFicheros& operator=(const ListaFicheros&) = delete;

    // For each record, the name at 1-based character `desde` of TEXTO (12
    // characters), when it is a form file's name of that model and
    // extension, is erased from `carpeta` (a DOS folder ending in "\", or
    // "" for the working directory) if it is there.  Answers how many
    // files went.
    int borraFicheros(const DosPaths& rutas, int desde, std::string_view carpeta, std::string_view modelo,
                      std::string_view extension);
    // Every record removed.
    void vacia();
    // One record with TEXTO = texto.
    void anade(std::string_view texto);
    // The fixed-width export of the table (one line per record), forced to
    // disk before it takes its name.  Its folder is forced with the next
    // file put in place there (the settings, as the run ends) or at the
    // program's end, not once more on its own.
    void exporta(const std::string& fichero);
    // Written out and closed now (the destructor then does nothing).
    void cierra();
    bool abierta() const;
    WorkArea& area() { return db_.area(area_); }

private:
    WorkAreas& db_;
    int area_;
};

}  // namespace qdx
