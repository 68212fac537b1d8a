#pragma once
// Bytes of a fixed seed, for files that travel and must come back whole.

#include <cstddef>
#include <random>
#include <string>

inline std::string RandomBytes(size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string data(size, '\0');
    for (char& c : data)
        c = static_cast<char>(random());
    return data;
}
