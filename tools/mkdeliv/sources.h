// Reading the text sources of the delivered tables (data/*.layout and the
// record files they name) into table definitions and records, with every
// check that keeps a mistake in a source from reaching a delivered file.
// Nothing here writes a table; see deliver.h.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qdx::deliv {

// A mistake in a source file.  what() names the file and, where there is
// one, the line: "data/LISTA14.layout:42: position 40 expected, 41 found".
class SourceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct FieldDef {
    std::string name;  // upper case, at most 10 characters
    char type = 'C';   // C, N, D, L
    int width = 0;
    int decimals = 0;
    std::string comment;
};

struct TableDef {
    std::string table;                  // e.g. "LISTA14"
    std::string file;                   // delivered file name, e.g. "LISTA14.RES"
    std::vector<std::string> contents;  // record sources, relative to the data folder
    std::vector<FieldDef> fields;
    std::filesystem::path source;       // the .layout file

    int fieldIndex(std::string_view name) const;  // 0-based, -1 when none
};

// One record of a key/text table such as RENTEXTO, already in code page 850
// and padded to the widths of its two fields.
struct TextRecord {
    std::string key;
    std::string text;
};

// One record of a table given field by field (a .rows source): the values in
// field order, in code page 850, checked against their fields.  Missing
// trailing values are blank.
using RowRecord = std::vector<std::string>;

// UTF-8 text as code page 850.  A character code page 850 cannot hold, or a
// malformed sequence, is a SourceError naming `where`.
std::string toCp850(std::string_view utf8, const std::string& where);

// Reads one layout file.
TableDef readLayout(const std::filesystem::path& file);

// Every *.layout of the folder, ordered by table name.  Two layouts that
// deliver the same file are refused.
std::vector<TableDef> readLayouts(const std::filesystem::path& dataDir);

// The records of a table whose layout names record sources: the fixed
// records at their physical record numbers first, then every block in the
// order of the sources (a folder's *.text files in name order), each
// block's lines in their order.  Needs character fields CLAVE and TEXTO.
std::vector<TextRecord> readTextRecords(const TableDef& def,
                                        const std::filesystem::path& dataDir);

// True when the table's records come from .rows sources (one record a line,
// values separated by '|') rather than key and text sources.
bool hasRowContent(const TableDef& def);

// The records of a table whose layout names .rows sources, in file order.
// Every value must fit its field as written: a character value no wider
// than the field, a number with no more decimals than the field and
// within its width, a date as YYYYMMDD, a logical as T or F.
std::vector<RowRecord> readRowRecords(const TableDef& def, const std::filesystem::path& dataDir);

}  // namespace qdx::deliv
