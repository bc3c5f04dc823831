#pragma once

#include <cstdlib>

/** Sets GLANZWERK_KI_BRUECKE (the switch that forces the AI bridge on) for one test and removes it again. */
struct ScopedBridgeVariable
{
    static constexpr const char* name = "GLANZWERK_KI_BRUECKE";

    explicit ScopedBridgeVariable (const char* value) { ::setenv (name, value, 1); }
    ~ScopedBridgeVariable() { ::unsetenv (name); }

    ScopedBridgeVariable (const ScopedBridgeVariable&) = delete;
    ScopedBridgeVariable& operator= (const ScopedBridgeVariable&) = delete;
};
