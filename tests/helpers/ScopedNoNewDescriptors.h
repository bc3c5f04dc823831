#pragma once

#include <fcntl.h>
#include <sys/resource.h>

/** While it lives, the process can open no new file descriptor, so no socket either: the
    soft limit on open files drops to the lowest free descriptor number. */
struct ScopedNoNewDescriptors
{
    ScopedNoNewDescriptors()
    {
        ::getrlimit (RLIMIT_NOFILE, &saved);
        int lowestFree = 0;

        while (::fcntl (lowestFree, F_GETFD) != -1)
            ++lowestFree;

        auto limited = saved;
        limited.rlim_cur = (rlim_t) lowestFree;
        ::setrlimit (RLIMIT_NOFILE, &limited);
    }

    ~ScopedNoNewDescriptors() { ::setrlimit (RLIMIT_NOFILE, &saved); }

    ScopedNoNewDescriptors (const ScopedNoNewDescriptors&) = delete;
    ScopedNoNewDescriptors& operator= (const ScopedNoNewDescriptors&) = delete;

    rlimit saved {};
};
