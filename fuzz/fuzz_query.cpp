// The search's text match on any entry text and query: it finds a query that
// the text holds at a character boundary, with and without match case, and
// never reports one that is not there.

#include "store/Query.h"

#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const size_t cut = 1 + data[0] % (size - 1);
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string_view query = text.substr(0, std::min(cut, text.size()));
    // The query's own bytes start the text: a match at its start is a boundary.
    if (!QueryTextContains(text, query, true) || !QueryTextContains(text, query, false))
        std::abort();
    const std::string_view rest = text.substr(query.size());
    if (QueryTextContains(rest, query, true) && rest.find(query) == std::string_view::npos)
        std::abort();  // a match case find must be the bytes themselves
    return 0;
}
