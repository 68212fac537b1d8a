#include "platform/CoreDumps.h"

#include <sys/prctl.h>
#include <sys/resource.h>

#if defined(__SANITIZE_ADDRESS__)
#define VELUMIN_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELUMIN_LEAK_CHECKED 1
#endif
#endif

bool DisableCoreDumps()
{
    const rlimit none{0, 0};
    const bool limited = ::setrlimit(RLIMIT_CORE, &none) == 0;
#ifdef VELUMIN_LEAK_CHECKED
    // The leak checker stops the program's threads through ptrace at exit,
    // which a process that is not dumpable refuses to a user without root;
    // the limit above already keeps the core file away.
    return limited;
#else
    // Not dumpable also keeps other processes of the same user from reading
    // the memory through ptrace or /proc.
    const bool undumpable = ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
    return limited && undumpable;
#endif
}
