// What the property-sheet tests share: the process-wide name registry, a colour space the
// sheet sees while a scope lives, and reading a sheet's stored bytes.
#pragma once

#include <cstring>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Tests/Support/ScriptingTestHarness.h"

using LogEntryCapture = ScriptingTestHarness::LogEntryCapture;

// The active colour space answers `value` while alive; no query afterwards.
class ScopedActiveColorSpace
{
public:
    explicit ScopedActiveColorSpace(int value)
    {
        s_Value = value;
        SetActiveColorSpaceQuery(&Query);
    }
    ~ScopedActiveColorSpace() { SetActiveColorSpaceQuery(nullptr); }
    ScopedActiveColorSpace(const ScopedActiveColorSpace&) = delete;
    ScopedActiveColorSpace& operator=(const ScopedActiveColorSpace&) = delete;

private:
    static int Query() { return s_Value; }
    static inline int s_Value = -1;
};

// A registered id for the name (the registry is started when missing).
inline FastPropertyName SheetTestName(const char* name)
{
    RegisterRuntimeInitializeAndCleanup::RunInitializations();
    FastPropertyName id;
    id.Init(name);
    return id;
}

inline Vector4f StoredVector(const ShaderPropertySheet& sheet, int index)
{
    Vector4f v;
    std::memcpy(&v, sheet.GetValuePtr(GetShaderPropOffset(sheet.GetDescs()[index])), sizeof(v));
    return v;
}

inline float StoredFloat(const ShaderPropertySheet& sheet, int index)
{
    float v;
    std::memcpy(&v, sheet.GetValuePtr(GetShaderPropOffset(sheet.GetDescs()[index])), sizeof(v));
    return v;
}
