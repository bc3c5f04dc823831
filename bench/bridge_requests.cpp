// Time the AI bridge's server thread spends on one request line before it answers or hands it
// on: hostile lines without the token, the heaviest line the request limits let through with
// it, and juce::JSON::parse on the same bytes for comparison. Prints milliseconds per line.

#include "bridge/plugin/InstanceProtocol.h"
#include "json/BoundedJson.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

namespace
{
const juce::String token = "0123456789abcdef0123456789abcdef0123456789abcdef";

double bestMs (const std::function<void()>& work, int rounds)
{
    double best = 1.0e9;

    for (int round = 0; round < rounds; ++round)
    {
        const auto start = std::chrono::steady_clock::now();
        work();
        best = std::min (best, std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count());
    }

    return best;
}

std::string manyKeys (int keys)
{
    std::string line = "{";

    for (int i = 0; i < keys; ++i)
        line += (i > 0 ? ",\"" : "\"") + std::to_string (i) + "\":0";

    return line + "}";
}

std::string heaviestWithToken()
{
    std::string line = "{\"token\": \"" + token.toStdString() + "\", \"methode\": \"info\", \"parameter\": [";

    for (int object = 0; object < 19; ++object)
    {
        line += object > 0 ? ",{" : "{";

        for (int member = 0; member < 1000; ++member)
            line += (member > 0 ? ",\"" : "\"") + std::to_string (object) + "_" + std::to_string (member) + std::string (190, 'x') + "\":0";

        line += "}";
    }

    return line + "]}";
}
} // namespace

int main()
{
    const struct
    {
        const char* name;
        std::string line;
    } lines[] = {
        { "keys_320000_without_token", manyKeys (320000) },
        { "nested_2000000_without_token", std::string (2000000, '[') + std::string (2000000, ']') },
        { "heaviest_with_token", heaviestWithToken() },
        { "long_text_without_token", "{\"x\": \"" + std::string (4000000, 'a') + "\"}" },
        { "values_20000_without_token", "[" + std::string (19999 * 200, ' ') + "0" + [] { std::string v; for (int i = 0; i < 19998; ++i) v += ",0"; return v; }() + "]" },
    };

    std::printf ("Milliseconds per request line (best of 3); juce_parse_* is JUCE's own parser on the same bytes\n");

    for (const auto& l : lines)
    {
        const auto checkMs = bestMs ([&] { bridge::interpretRequestLine (l.line, token); }, 3);
        std::printf ("%s_bytes %zu\n", l.name, l.line.size());
        std::printf ("%s_ms %.2f\n", l.name, checkMs);
    }

    // JUCE's parser on a smaller object of distinct keys (its time grows with the square of the
    // count; 320000 keys take minutes) and on the heaviest authorised line.
    const auto keys20000 = juce::String (manyKeys (20000));
    std::printf ("juce_parse_keys_20000_ms %.2f\n", bestMs ([&] { juce::JSON::parse (keys20000); }, 1));
    std::printf ("bounded_read_keys_20000_ms %.2f\n",
                 bestMs ([&] { bridge::JsonLimits limits; limits.maxMembersPerObject = 20000; bridge::readBoundedJson (keys20000, limits); }, 1));
    return 0;
}
