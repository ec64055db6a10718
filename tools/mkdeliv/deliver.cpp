/*
 * Turns the checked text sources into delivered .DBF files. writeDeliveries reads every layout and
 * its records first, then clears stale delivered files from the output folder, then passes each
 * table to one of the two writeTable overloads. The overloads differ only in how they fill a
 * record. Both go through write, which builds the file under a .part name and renames it into
 * place.
 */
#include "deliver.h"

#include <functional>
#include <set>

#include "platform/dbf.h"
#include "platform/num.h"

namespace qdx::deliv {

namespace fs = std::filesystem;

namespace {

// Creates the table under a temporary name, appends `count` records that
// `fill` lays into a blank record, and renames it into place.
void write(const TableDef& def, std::size_t count, const fs::path& outDir,
           const std::function<void(const DbfTable&, std::size_t, std::string&)>& fill) {
    std::vector<DbfField> fields;
    for (const auto& f : def.fields) {
        DbfField d;
        d.name = f.name;
        d.type = f.type;
        d.length = f.width;
        d.decimals = f.decimals;
        fields.push_back(d);
    }
    const fs::path out = outDir / def.file;
    const fs::path part = outDir / (def.file + ".part");
    DbfTable::create(part.string(), fields);
    // An empty table is only created and never opened, so its fill callback never runs, and
    // neither do the CLAVE and TEXTO lookups inside it.
    if (count > 0) {
        auto t = DbfTable::open(part.string(), OpenMode::Exclusive);
        for (std::size_t i = 0; i < count; ++i) {
            std::string rec = t->blankRecord();
            fill(*t, i, rec);
            // A zero result from appendRecord is treated as the table being in use. The build then
            // stops and the .part file stays behind, where the next run's stale-file sweep removes
            // it.
            if (t->appendRecord(rec) == 0)
                throw DbfError(DbfErrc::InUse, part.string(), "the table being written is in use");
        }
        t->flush();
    }
    fs::rename(part, out);
}

}  // namespace

void writeTable(const TableDef& def, const std::vector<TextRecord>& records, const fs::path& outDir) {
    write(def, records.size(), outDir, [&](const DbfTable& t, std::size_t i, std::string& rec) {
        writeChar(t.field("CLAVE"), rec, records[i].key);
        writeChar(t.field("TEXTO"), rec, records[i].text);
    });
}

void writeTable(const TableDef& def, const std::vector<RowRecord>& rows, const fs::path& outDir) {
    write(def, rows.size(), outDir, [&](const DbfTable& t, std::size_t i, std::string& rec) {
        for (std::size_t k = 0; k < rows[i].size(); ++k) {
            const DbfField& f = t.field(static_cast<int>(k));
            const std::string& v = rows[i][k];
            switch (f.type) {
            case 'C': writeChar(f, rec, v); break;
            case 'D': writeDateText(f, rec, v); break;
            // An empty logical value is skipped and keeps whatever blankRecord put there; an empty
            // numeric below is skipped the same way.
            case 'L': if (!v.empty()) writeLogical(f, rec, v == "T"); break;
            case 'N':
                // The sources' check already proved the value fits.
                if (!v.empty() && !writeNumeric(f, rec, *Num::parse(v)))
                    throw DbfError(DbfErrc::BadValue, def.file, f.name + ": " + v);
                break;
            }
        }
    });
}

std::vector<std::string> writeDeliveries(const fs::path& dataDir, const fs::path& outDir) {
    auto defs = readLayouts(dataDir);
    std::vector<std::vector<TextRecord>> texts(defs.size());
    std::vector<std::vector<RowRecord>> rows(defs.size());
    for (std::size_t i = 0; i < defs.size(); ++i) {
        // A layout with no content lines keeps an empty record list and is still written, as a
        // table with no records.
        if (defs[i].contents.empty()) continue;
        if (hasRowContent(defs[i])) rows[i] = readRowRecords(defs[i], dataDir);
        else texts[i] = readTextRecords(defs[i], dataDir);
    }

    // The folder is made only after every source has been read, so a source error leaves the
    // output folder untouched.
    fs::create_directories(outDir);
    std::set<std::string> names;
    for (const auto& d : defs) names.insert(d.file);
    for (const auto& e : fs::directory_iterator(outDir)) {
        if (!e.is_regular_file()) continue;
        auto name = e.path().filename().string();
        auto ext = e.path().extension().string();
        // Example: a leftover LISTA14.RES.part has extension .part and never equals a table's file
        // name, so it is removed; OLD.DBF with no layout is also removed. NOTES.TXT is kept, and
        // so is a lower-case .dbf, because the extension test is case-sensitive.
        if ((ext == ".DBF" || ext == ".RES" || ext == ".part") && !names.count(name)) fs::remove(e.path());
    }

    std::vector<std::string> written;
    for (std::size_t i = 0; i < defs.size(); ++i) {
        // hasRowContent picks the same vector that the reading loop filled for this table.
        if (hasRowContent(defs[i])) writeTable(defs[i], rows[i], outDir);
        else writeTable(defs[i], texts[i], outDir);
        written.push_back(defs[i].file);
    }
    return written;
}

}  // namespace qdx::deliv
