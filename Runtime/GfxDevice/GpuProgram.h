// A compiled GPU program (one shader stage) as the running backend holds it, the dispatch that
// creates one from a program type, the usability check per program type and the graphics shader
// level derived from the device's shader-requirement bits. Backends derive their programs from
// GpuProgram and register how they build their program types. Program creation runs on the
// device's owner thread; the checks read the caps and may run on any thread once the device exists.
#pragma once

#include <cstdint>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Memory/MemoryLabels.h"

class GpuProgram
{
public:
    explicit GpuProgram(MemLabelId label = kMemShader);
    virtual ~GpuProgram();
    GpuProgram(const GpuProgram&) = delete;
    GpuProgram& operator=(const GpuProgram&) = delete;

    // True unless building the program failed.
    virtual bool IsSupported() const { return m_NotSupported == 0; }

    int32_t GetImplementationKind() const { return m_ImplementationKind; }
    const int32_t* GetChannels() const { return m_Channels; }
    MemLabelId GetMemoryLabel() const { return m_Label; }

    static constexpr int kChannelCount = 8;

    // -1 when constructed; each backend sets its own kind.
    int32_t m_ImplementationKind = -1;
    uint8_t m_NotSupported = 0;
    uint8_t m_BackendFlag = 0;
    // 1 when constructed; its meaning belongs to the backends.
    int32_t m_BackendValue = 1;
    // The sub-program's vertex channel bindings (-1: none).
    int32_t m_Channels[kChannelCount];

private:
    MemLabelId m_Label;
};

// The in/out record of program creation.
struct GpuProgramCreateInfo
{
    GpuProgramCreateInfo() = default;
    GpuProgramCreateInfo(const GpuProgramCreateInfo&) = delete;
    GpuProgramCreateInfo& operator=(const GpuProgramCreateInfo&) = delete;

    // Parameters the backend allocates when it reflects the program (null otherwise).
    GpuProgramParameters* resultParameters = nullptr;
    // A value the backend reports for the sub-program (-1: none).
    int32_t reportedValue = -1;
    // The caller's sorted set of property ids the program reads (add operations insert into it).
    dynamic_array<int32_t>* nameIds = nullptr;
    const char* shaderName = nullptr;
    // The channel table for the new program (two blocks of four).
    int32_t channels[2][4] = {{-1, -1, -1, -1}, {-1, -1, -1, -1}};
    // The parameters the caller fills from the serialized sub-program before creation.
    GpuProgramParameters parameters;
    uint64_t subProgramBlocks[2][2] = {};
    uint8_t callerFlag = 0;
};

// The program families the backends build.
enum GpuProgramFamily : int
{
    kGpuProgramFamilyGLSL = 0,  // program types 2 to 8
    kGpuProgramFamilyMetal = 1, // program types 23 and 24
    kGpuProgramFamilyCount = 2,
};
using GpuProgramCreateFunc = GpuProgram* (*)(int programType, const dynamic_array<uint8_t>& source, GpuProgramCreateInfo& info);
// A backend registers how it builds its family's programs (null removes it); returns the previous one.
GpuProgramCreateFunc SetGpuProgramCreateFunc(GpuProgramFamily family, GpuProgramCreateFunc create);

// The program of `programType` built from `source` by the running backend; null when the device
// does not build that type. Unrecognised types are reported.
GpuProgram* CreateGpuProgramForType(int programType, const dynamic_array<uint8_t>& source, GpuProgramCreateInfo& info);
// 0 when programs of the type can be used on the running device, 1 when they cannot.
int CheckGpuProgramUsable(int programType);

// The level index (0 to 7) of shader-requirement bits.
int ShaderLevelFromRequirements(uint32_t requirements);
// 20, 25, 30, 35, 40, 45, 46 or 50 for the running device's shader-requirement bits.
int GetGraphicsShaderLevel();
