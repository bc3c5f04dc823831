#pragma once

// Test input and driving for modules that process a stereo chunk in place: deterministic white
// noise and a runner that feeds a whole signal in host-sized chunks.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace stereo_chunks
{
// Uniform white noise in [−0.5, 0.5), the same sequence for the same seed.
inline std::vector<float> whiteNoise (int count, std::uint32_t seed)
{
    std::vector<float> x ((std::size_t) count);
    for (auto& v : x)
    {
        seed = seed * 1664525u + 1013904223u;
        v = (float) ((seed >> 8) / 16777216.0 - 0.5);
    }
    return x;
}

// Calls beforeChunk() and then process(left, right, n) for consecutive chunks of at most
// chunkSize samples, as the processor drives its modules.
template <typename Process, typename BeforeChunk>
void runInChunks (std::vector<float>& left, std::vector<float>& right, int chunkSize, Process&& process, BeforeChunk&& beforeChunk)
{
    for (std::size_t start = 0; start < left.size(); start += (std::size_t) chunkSize)
    {
        beforeChunk();
        process (left.data() + start, right.data() + start, (int) std::min<std::size_t> ((std::size_t) chunkSize, left.size() - start));
    }
}
} // namespace stereo_chunks
