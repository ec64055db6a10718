#include "deliver.h"

#include <set>

#include "platform/dbf.h"

namespace qdx::deliv {

namespace fs = std::filesystem;

void writeTable(const TableDef& def, const std::vector<TextRecord>& records, const fs::path& outDir) {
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
    if (!records.empty()) {
        auto t = DbfTable::open(part.string(), OpenMode::Exclusive);
        const DbfField& key = t->field("CLAVE");
        const DbfField& text = t->field("TEXTO");
        for (const auto& r : records) {
            std::string rec = t->blankRecord();
            writeChar(key, rec, r.key);
            writeChar(text, rec, r.text);
            if (t->appendRecord(rec) == 0)
                throw DbfError(DbfErrc::InUse, part.string(), "the table being written is in use");
        }
        t->flush();
    }
    fs::rename(part, out);
}

std::vector<std::string> writeDeliveries(const fs::path& dataDir, const fs::path& outDir) {
    // Read and check every source before writing anything.
    auto defs = readLayouts(dataDir);
    std::vector<std::vector<TextRecord>> records;
    for (const auto& d : defs)
        records.push_back(d.contents.empty() ? std::vector<TextRecord>{} : readTextRecords(d, dataDir));

    fs::create_directories(outDir);
    std::set<std::string> names;
    for (const auto& d : defs) names.insert(d.file);
    for (const auto& e : fs::directory_iterator(outDir)) {
        if (!e.is_regular_file()) continue;
        auto name = e.path().filename().string();
        auto ext = e.path().extension().string();
        if ((ext == ".DBF" || ext == ".RES" || ext == ".part") && !names.count(name)) fs::remove(e.path());
    }

    std::vector<std::string> written;
    for (std::size_t i = 0; i < defs.size(); ++i) {
        writeTable(defs[i], records[i], outDir);
        written.push_back(defs[i].file);
    }
    return written;
}

}  // namespace qdx::deliv
