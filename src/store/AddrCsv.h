#pragma once
// The address book as comma-separated text: one line per address, fields name,
// address, company, department and memo, each line ended by CR LF, text in
// Shift-JIS as stored. No header line; folders are not written.

#include <string>
#include <string_view>

// QuoteCsvField and ExtractCsvField (store/TextUtil.h) write and split the fields.

class CAddrArray;

// Every address of the book (index 1 on, array order) as CSV lines.
std::string ExportAddrCsv(const CAddrArray& book);

// Adds one address under the root folder for every line, an empty one too;
// names are made unique as for any new entry. A quoted field may run over line
// breaks; a quote left open to the end of the text only spoils its own line.
// The number of addresses added.
int ImportAddrCsv(CAddrArray& book, std::string_view text);

// The same through a file, its bytes exactly; false when the file could not be
// written or read (the book is then untouched by the import).
bool ExportAddrCsvFile(const CAddrArray& book, const std::string& path);
bool ImportAddrCsvFile(CAddrArray& book, const std::string& path, int& added);
