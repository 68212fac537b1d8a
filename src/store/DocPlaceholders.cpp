#include "store/DocPlaceholders.h"

#include <fstream>
#include <iterator>

namespace {
// A composed text is a few kilobytes; this bound only keeps a stray huge file out.
constexpr std::streamoff MAX_COMPOSED_TEXT_BYTES = 16 * 1024 * 1024;
}  // namespace

void CComDoc::Open()
{
    m_strText.clear();
    std::ifstream in(m_strPath, std::ios::binary | std::ios::ate);
    if (!in)
        return;
    const std::streamoff size = in.tellg();
    if (size <= 0 || size > MAX_COMPOSED_TEXT_BYTES)
        return;
    in.seekg(0);
    m_strText.assign(std::istreambuf_iterator<char>(in), {});
}
