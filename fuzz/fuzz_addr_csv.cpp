// The address book's CSV import of any file. What it adds keeps the book's
// links sound and its names unique, and the book's export read into a fresh
// book gives the same addresses again.

#include "FuzzSupport.h"
#include "store/AddrArray.h"
#include "store/AddrCsv.h"

#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Fields = std::tuple<std::string, std::string, std::string, std::string, std::string>;

std::vector<Fields> AddressesOf(const CAddrArray& book)
{
    std::vector<Fields> out;
    for (int32_t i = 1; i < book.GetCount(); ++i)
        if (book.GetKind(i) == CAddr::ADDRESS) {
            const CAddr& a = *book.GetAt(i);
            out.emplace_back(a.m_strName, a.m_strAddress, a.m_strCompany, a.m_strDepartment, a.m_strMemo);
        }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzUiScope();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CAddrArray book;
    book.AddRoot();
    ImportAddrCsv(book, text);
    if (book.CheckLinks() != 0)
        std::abort();
    std::set<std::string> names;
    for (int32_t i = 0; i < book.GetCount(); ++i)
        if (!names.insert(book.GetAt(i)->m_strName).second)
            std::abort();  // two entries of one name

    CAddrArray again;
    again.AddRoot();
    ImportAddrCsv(again, ExportAddrCsv(book));
    if (AddressesOf(again) != AddressesOf(book))
        std::abort();  // the export lost or changed an address
    return 0;
}
