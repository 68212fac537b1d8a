// Our side of bench_encoders' base64 runs: a program of its own, started as the
// base64 tool is (the file named, the result on standard output), so both sides
// pay for a process start, the same reads of the same file and writes of the
// same bytes. It holds nothing but the encoder and the calls to the kernel (no
// stream library, no allocation) and links the C++ run-time in, so that like the
// tool it loads no shared library but the C library.
//
//   base64_files --encode FILE | --decode FILE

#include "store/Base64.h"

#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Whole groups on both sides of a part: a multiple of 3 bytes when encoding, so a
// part's text joins the next one's with no padding between them.
constexpr size_t kPart = 3 * 64 * 1024;

// Both buffers are static: no allocation, and their pages are touched once.
char g_in[kPart];
char g_out[Base64EncodedLength(kPart) + 1];

bool WriteAll(const char* p, size_t n)
{
    while (n > 0) {
        const ssize_t w = ::write(1, p, n);
        if (w <= 0)
            return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// Reads until the part is full or the file ends; the count held, or -1.
ssize_t Fill(int fd, size_t held)
{
    while (held < kPart) {
        const ssize_t n = ::read(fd, g_in + held, kPart - held);
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        held += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(held);
}

// One write per full part of the text.
int Encode(int fd)
{
    for (;;) {
        const ssize_t held = Fill(fd, 0);
        if (held < 0)
            return 1;
        const size_t n = Base64Encode(static_cast<size_t>(held), g_in, g_out, sizeof g_out);
        if (!WriteAll(g_out, n))
            return 1;
        if (static_cast<size_t>(held) < kPart)
            return 0;
    }
}

// Whole lines at a time; what follows the last line end of a part waits for the
// next one.
int Decode(int fd)
{
    size_t held = 0;
    for (;;) {
        const ssize_t got = Fill(fd, held);
        if (got < 0)
            return 1;
        held = static_cast<size_t>(got);
        const bool last = held < kPart;
        size_t take = held;
        if (!last) {
            const void* lineEnd = memrchr(g_in, '\n', held);
            if (!lineEnd)
                return 1;  // a line longer than a part is no MIME text
            take = static_cast<size_t>(static_cast<const char*>(lineEnd) - g_in) + 1;
        }
        const size_t n = Base64DecodeLine({g_in, take}, g_out, sizeof g_out);
        if (!WriteAll(g_out, n))
            return 1;
        std::memmove(g_in, g_in + take, held - take);
        held -= take;
        if (last)
            return 0;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const bool encode = std::strcmp(argv[1], "--encode") == 0;
    if (!encode && std::strcmp(argv[1], "--decode") != 0)
        return 2;
    const int fd = ::open(argv[2], O_RDONLY);
    if (fd < 0)
        return 1;
    const int rc = encode ? Encode(fd) : Decode(fd);
    ::close(fd);
    return rc;
}
