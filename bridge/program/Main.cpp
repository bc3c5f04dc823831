#include "bridge/program/Platform.h"
#include "bridge/program/StdioProgram.h"

#include <iostream>

// glanzwerk-bridge: started by an MCP client as a child process, or by a person with
// "--version", "--instanzen" or "--help". Only the first argument counts.
int main (int argc, char* argv[])
{
    bridge::platform::useRawStandardStreams();
    bridge::platform::ignoreBrokenPipes();

    // Standard input through its own buffer: lines are read byte by byte, which would otherwise
    // cost a C library call per byte.
    std::ios::sync_with_stdio (false);

    const auto firstArgument = argc > 1 ? juce::String::fromUTF8 (argv[1]) : juce::String();
    return bridge::runProgram (firstArgument, std::cin, std::cout, std::cerr);
}
