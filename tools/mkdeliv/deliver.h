// Writing the delivered tables from their text sources with the program's
// own .DBF engine.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "sources.h"

namespace qdx::deliv {

// Writes the table's delivered file into outDir with these records (none
// for an empty table).  The file is written under a temporary name and
// renamed when complete, so an interrupted build never leaves half a table.
void writeTable(const TableDef& def, const std::vector<TextRecord>& records,
                const std::filesystem::path& outDir);
void writeTable(const TableDef& def, const std::vector<RowRecord>& rows,
                const std::filesystem::path& outDir);

// Every table of the data folder into outDir (made when missing).  Every
// source is read and checked before the first file is written.  Delivered
// files left there by an earlier build whose table no longer exists are
// removed.  Returns the names of the files written, in table order.
std::vector<std::string> writeDeliveries(const std::filesystem::path& dataDir,
                                         const std::filesystem::path& outDir);

}  // namespace qdx::deliv
