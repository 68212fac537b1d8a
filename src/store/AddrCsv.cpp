#include "store/AddrCsv.h"

#include "store/AddrArray.h"
#include "store/TextUtil.h"

#include <fstream>
#include <iterator>

namespace {

struct Record {
    std::string_view text;  // without its line end
    size_t next;            // where the following record starts
};

// One line, or several when a quote opened on it closes on a later one.
Record NextRecord(std::string_view text, size_t start)
{
    bool quoted = false;
    size_t firstEnd = std::string_view::npos;
    for (size_t i = start; i < text.size(); ++i) {
        // The same byte scan as the field split: comma, quote and line end are
        // never trail bytes.
        const char c = text[i];
        if (c == '"') {
            quoted = !quoted;
        } else if (c == '\n') {
            if (firstEnd == std::string_view::npos)
                firstEnd = i;
            if (!quoted) {
                size_t len = i - start;
                if (len > 0 && text[i - 1] == '\r')
                    --len;
                return {text.substr(start, len), i + 1};
            }
        }
    }
    // A quote still open at the end: the line where it opened stands alone, so
    // the lines after it keep their own addresses.
    if (quoted && firstEnd != std::string_view::npos) {
        size_t len = firstEnd - start;
        if (len > 0 && text[firstEnd - 1] == '\r')
            --len;
        return {text.substr(start, len), firstEnd + 1};
    }
    return {text.substr(start), text.size()};
}

void AppendLine(std::string& out, const CAddr& a)
{
    for (const std::string* f : {&a.m_strName, &a.m_strAddress, &a.m_strCompany, &a.m_strDepartment}) {
        out += QuoteCsvField(*f);
        out += ',';
    }
    out += QuoteCsvField(a.m_strMemo);
    out += "\r\n";
}

}  // namespace

std::string ExportAddrCsv(const CAddrArray& book)
{
    std::string out;
    for (int32_t i = 1; i < book.GetCount(); ++i)
        if (book.GetKind(i) == CAddr::ADDRESS)
            AppendLine(out, *book.GetAt(i));
    return out;
}

int ImportAddrCsv(CAddrArray& book, std::string_view text)
{
    std::vector<CAddrArray::AddressFields> list;
    for (size_t pos = 0; pos < text.size();) {
        const Record r = NextRecord(text, pos);
        pos = r.next;
        const std::string line(r.text);
        const char* cursor = line.c_str();
        CAddrArray::AddressFields& f = list.emplace_back();
        f.name = ExtractCsvField(&cursor);
        f.address = ExtractCsvField(&cursor);
        f.company = ExtractCsvField(&cursor);
        f.department = ExtractCsvField(&cursor);
        f.memo = ExtractCsvField(&cursor);
    }
    book.AddAddresses(0, list);
    return static_cast<int>(list.size());
}

bool ExportAddrCsvFile(const CAddrArray& book, const std::string& path)
{
    const std::string text = ExportAddrCsv(book);
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(text.data(), static_cast<std::streamsize>(text.size()));
    f.close();
    return !f.fail();
}

bool ImportAddrCsvFile(CAddrArray& book, const std::string& path, int& added)
{
    added = 0;
    std::ifstream f(path, std::ios::binary);
    if (!f)
        return false;
    const std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (f.bad())
        return false;
    added = ImportAddrCsv(book, text);
    return true;
}
