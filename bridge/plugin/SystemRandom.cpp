/*
 * Fills buffers from the operating system's cryptographic source. It uses BCryptGenRandom on
 * Windows; getrandom, falling back to /dev/urandom, on Linux, BSD and Android; and arc4random_buf
 * elsewhere. randomHexString builds on it and turns a failure into an empty string.
 */
#include "bridge/plugin/SystemRandom.h"

#include <vector>

#if JUCE_WINDOWS
 #include <windows.h>
 #include <bcrypt.h>
 #pragma comment(lib, "bcrypt.lib")
#elif JUCE_LINUX || JUCE_BSD || JUCE_ANDROID
 #include <cerrno>
 #include <fcntl.h>
 #include <sys/random.h>
 #include <unistd.h>
#else
 #include <cstdlib>
#endif

namespace bridge
{
   #if JUCE_LINUX || JUCE_BSD || JUCE_ANDROID
    namespace
    {
        // Used only when getrandom fails with something other than EINTR; it reads until the
        // buffer is full, the file ends or an error occurs.
        bool readFromUrandom (unsigned char* destination, std::size_t numBytes)
        {
            const int fd = ::open ("/dev/urandom", O_RDONLY | O_CLOEXEC);

            if (fd < 0)
                return false;

            std::size_t done = 0;

            while (done < numBytes)
            {
                const auto n = ::read (fd, destination + done, numBytes - done);

                if (n > 0)
                    done += (std::size_t) n;
                else if (n < 0 && errno == EINTR)
                    continue;
                else
                    break;
            }

            ::close (fd);
            // A short read counts as failure, so the caller never gets a partly filled buffer
            // reported as good.
            return done == numBytes;
        }
    } // namespace
   #endif

    bool fillWithSystemRandomBytes (void* destination, std::size_t numBytes)
    {
        auto* bytes = static_cast<unsigned char*> (destination);

       #if JUCE_WINDOWS
        // With no algorithm handle, this flag selects the system's preferred generator; zero is
        // the success status.
        return BCryptGenRandom (nullptr, bytes, (ULONG) numBytes, BCRYPT_USE_SYSTEM_PREFERRED_RNG) == 0;
       #elif JUCE_LINUX || JUCE_BSD || JUCE_ANDROID
        std::size_t done = 0;

        while (done < numBytes)
        {
            // getrandom may deliver fewer bytes than asked, so the loop asks again for the rest
            // and retries after EINTR.
            const auto n = ::getrandom (bytes + done, numBytes - done, 0);

            if (n > 0)
                done += (std::size_t) n;
            else if (n < 0 && errno == EINTR)
                continue;
            else
                return readFromUrandom (bytes + done, numBytes - done); // kernels without getrandom
        }

        return true;
       #else
        arc4random_buf (bytes, numBytes);
        return true;
       #endif
    }

    juce::String randomHexString (int numBytes)
    {
        // A negative count is treated as zero, which yields an empty string.
        std::vector<unsigned char> bytes ((std::size_t) juce::jmax (0, numBytes));

        if (! fillWithSystemRandomBytes (bytes.data(), bytes.size()))
            return {};

        static constexpr char digits[] = "0123456789abcdef";
        std::string hex;
        hex.reserve (bytes.size() * 2);

        for (const auto byte : bytes)
        {
            // Each byte becomes two digits, high nibble first: 0x3c gives "3c".
            hex.push_back (digits[byte >> 4]);
            hex.push_back (digits[byte & 0x0f]);
        }

        return hex;
    }
} // namespace bridge
