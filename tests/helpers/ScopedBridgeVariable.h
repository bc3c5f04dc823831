#pragma once

#include <cstdlib>

/** Sets GLANZWERK_KI_BRUECKE (the switch that forces the AI bridge on) for one test and empties it
    again. The test main creates it empty before any thread starts, so that setting it here only
    replaces a value: adding or removing a variable may move the environment under another thread
    that reads it. Empty and missing mean the same to the plug-in. */
struct ScopedBridgeVariable
{
    static constexpr const char* name = "GLANZWERK_KI_BRUECKE";

    explicit ScopedBridgeVariable (const char* value) { ::setenv (name, value, 1); }
    ~ScopedBridgeVariable() { ::setenv (name, "", 1); }

    ScopedBridgeVariable (const ScopedBridgeVariable&) = delete;
    ScopedBridgeVariable& operator= (const ScopedBridgeVariable&) = delete;
};
