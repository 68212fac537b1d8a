/*
 * Compares password texts by gathering every byte difference into one value, and zeroes a text in
 * place before emptying it.
 */
#include "framework/SecretText.h"

#include <algorithm>

bool SecretEquals(std::string_view a, std::string_view b)
{
    // Unequal lengths count here, because a trailing zero byte would otherwise match the padding
    // below.
    unsigned diff = a.size() == b.size() ? 0u : 1u;
    const size_t n = std::max(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
        const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
        diff |= static_cast<unsigned>(x ^ y);
    }
    return diff == 0;
}

void WipeSecret(std::string& text)
{
    // Volatile keeps the compiler from dropping these writes as dead stores.
    volatile char* p = text.data();
    for (size_t i = 0; i < text.size(); ++i)
        p[i] = 0;
    text.clear();
}
