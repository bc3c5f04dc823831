#pragma once

// The outside programs the ceiling benchmark may call when they are installed: ffmpeg's ebur128
// filter for the true peak a delivery check reads, and a peer limiter (x42-dpl from Debian's
// x42-plugins). Audio goes through 32-bit float WAV files in a folder of
// its own. Nothing here is needed by the tests.

#include "tests/dsp/LoudnessSignals.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace external_tools
{
using loudness_signals::Stereo;

inline bool commandExists (const char* name)
{
    const std::string check = std::string ("command -v ") + name + " >/dev/null 2>&1";
    return std::system (check.c_str()) == 0;
}

inline void putU32 (std::ofstream& out, std::uint32_t v) { out.write (reinterpret_cast<const char*> (&v), 4); }
inline void putU16 (std::ofstream& out, std::uint16_t v) { out.write (reinterpret_cast<const char*> (&v), 2); }

inline bool writeFloatWav (const std::string& path, const Stereo& s, double rate)
{
    std::ofstream out (path, std::ios::binary);
    const std::uint32_t frames = (std::uint32_t) s.left.size(), dataBytes = frames * 8;
    out.write ("RIFF", 4);
    putU32 (out, 36 + dataBytes);
    out.write ("WAVEfmt ", 8);
    putU32 (out, 16);
    putU16 (out, 3); // IEEE float
    putU16 (out, 2);
    putU32 (out, (std::uint32_t) rate);
    putU32 (out, (std::uint32_t) rate * 8);
    putU16 (out, 8);
    putU16 (out, 32);
    out.write ("data", 4);
    putU32 (out, dataBytes);
    for (std::uint32_t i = 0; i < frames; ++i)
    {
        out.write (reinterpret_cast<const char*> (&s.left[i]), 4);
        out.write (reinterpret_cast<const char*> (&s.right[i]), 4);
    }
    return (bool) out;
}

// Reads a stereo 32-bit float WAV file, skipping chunks other than "fmt " and "data".
inline std::optional<Stereo> readFloatWav (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    char id[4];
    std::uint32_t size = 0;
    if (! in.read (id, 4) || std::memcmp (id, "RIFF", 4) != 0 || ! in.read (reinterpret_cast<char*> (&size), 4) || ! in.read (id, 4))
        return std::nullopt;
    std::uint16_t format = 0, channels = 0, bits = 0;
    while (in.read (id, 4) && in.read (reinterpret_cast<char*> (&size), 4))
    {
        if (std::memcmp (id, "fmt ", 4) == 0)
        {
            std::vector<char> fmt (size);
            in.read (fmt.data(), size);
            std::memcpy (&format, fmt.data(), 2);
            std::memcpy (&channels, fmt.data() + 2, 2);
            std::memcpy (&bits, fmt.data() + 14, 2);
            if (format == 0xfffe && size >= 26) // extensible: the sub-format's first two bytes
                std::memcpy (&format, fmt.data() + 24, 2);
        }
        else if (std::memcmp (id, "data", 4) == 0)
        {
            if (format != 3 || channels != 2 || bits != 32)
                return std::nullopt;
            std::vector<float> interleaved (size / 4);
            in.read (reinterpret_cast<char*> (interleaved.data()), (std::streamsize) (interleaved.size() * 4));
            Stereo s;
            for (size_t i = 0; i + 1 < interleaved.size(); i += 2)
            {
                s.left.push_back (interleaved[i]);
                s.right.push_back (interleaved[i + 1]);
            }
            return s;
        }
        else
            in.seekg (size + (size & 1), std::ios::cur);
    }
    return std::nullopt;
}

// ffmpeg's true peak of a stereo signal in dBTP (ebur128 with peak=true), read from the filter's
// per-channel metadata. The signal is raised by 60.2 dB (a factor of 1024, exact in float) first,
// so that the metadata's three decimals of the linear peak resolve a thousandth of a dB.
inline std::optional<double> ffmpegTruePeakDb (const Stereo& s, double rate, const std::string& folder)
{
    const std::string wav = folder + "/ffmpeg-in.wav", meta = folder + "/ffmpeg-meta.txt";
    if (! writeFloatWav (wav, s, rate))
        return std::nullopt;
    std::remove (meta.c_str());
    const std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -i " + wav
                                + " -af volume=1024,ebur128=peak=true:metadata=1,ametadata=print:file=" + meta + " -f null - >/dev/null 2>&1";
    if (std::system (command.c_str()) != 0)
        return std::nullopt;
    std::ifstream in (meta);
    std::string line;
    double largest = -1.0;
    const std::string key = "lavfi.r128.true_peaks_ch";
    while (std::getline (in, line))
        if (line.compare (0, key.size(), key) == 0)
        {
            const size_t equals = line.find ('=');
            if (equals != std::string::npos)
                largest = std::max (largest, std::atof (line.c_str() + equals + 1) / 1024.0);
        }
    if (largest < 0.0)
        return std::nullopt;
    return largest > 0.0 ? 20.0 * std::log10 (largest) : -200.0;
}

// A peer limiter run as an outside program: `<program> <input.wav> <output.wav> <gainDb>
// <ceilingDb>`, both files stereo 32-bit float. (For x42-dpl, whose LV2 form has atom ports that
// lilv's lv2apply cannot serve, a small LV2 host does this.)
inline std::optional<Stereo> peerLimited (const std::string& program, const Stereo& s, double rate, double gainDb, double ceilingDb,
                                          const std::string& folder)
{
    const std::string in = folder + "/peer-in.wav", out = folder + "/peer-out.wav";
    if (! writeFloatWav (in, s, rate))
        return std::nullopt;
    char arguments[80];
    std::snprintf (arguments, sizeof arguments, " %.2f %.2f", gainDb, ceilingDb);
    const std::string command = program + " " + in + " " + out + arguments + " >/dev/null 2>&1";
    if (std::system (command.c_str()) != 0)
        return std::nullopt;
    return readFloatWav (out);
}
} // namespace external_tools
