// Benchmark support: the engine half of the application shell for benchmarks that need only the
// shell's display: every entry point does nothing, and the rendering interface asked for is
// OpenGL ES 3. Main thread.
#pragma once

#include "Classes/AbsentEngine.h"

class ES3ShellBenchmarkEngine : public AbsentEngineEntryPoints
{
public:
    int GetRenderingAPIPreferences(int maximum, int* out) override
    {
        if (maximum < 1 || out == nullptr)
            return 0;
        out[0] = 3;
        return 1;
    }
};
