// Engine version texts: "major.minor.revision" followed by a release letter (a, b, f, p, x)
// and a release number. The process-wide version is parsed during static initialisation.
#pragma once

#include <cstdint>

/// The version text this build carries.
#define ONDREL_VERSION_TEXT "2026.1.0f1"

struct EngineVersion
{
    enum ReleaseType : int32_t
    {
        kAlpha = 0,
        kBeta = 1,
        kFinal = 2,
        kPatch = 3,
        kExperimental = 4,
    };

    int32_t major = 0;
    int32_t minor = 0;
    int32_t revision = 0;
    int32_t releaseType = 0;
    int32_t releaseNumber = 0;

    /// Returns the first character not parsed, or null after reporting an error. Fields parsed
    /// before an error keep their values.
    const char* Parse(const char* text);
    /// True when this version orders before `other` (field by field).
    bool IsOlderThan(const EngineVersion& other) const;
};

/// The engine's own version, parsed from ONDREL_VERSION_TEXT.
const EngineVersion& GetEngineVersion();
