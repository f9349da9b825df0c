/*
 * Decides from a numeric program type and the current renderer whether a GPU program can be built,
 * and hands the build to the function a backend registered for that family. Creation and the
 * usability check both start from the renderer kind and the class of the type, so a change to
 * either helper shifts both answers. Registration has to come before creation, because an empty
 * slot yields null. Separately, shader-requirement bits are reduced to a level index and then to a
 * shader level number.
 */
#include "Runtime/GfxDevice/GpuProgram.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"

namespace GpuProgramDetail
{
GpuProgramCreateFunc g_CreateFuncs[kGpuProgramFamilyCount] = {};

enum ProgramTypeClass
{
    kTypeUnrecognised,
    kTypeSilentNull,
    kTypeGLSL,
    kTypeMetal,
};

// The narrow ranges are tested first, so the wide 1 to 25 test catches just what they leave: 1, 9
// to 22 and 25. Types such as 0 or 26 end up unrecognised.
ProgramTypeClass ClassifyProgramType(int programType)
{
    if (programType >= 2 && programType <= 8)
        return kTypeGLSL;
    if (programType == 23 || programType == 24)
        return kTypeMetal;
    if (programType >= 1 && programType <= 25)
        return kTypeSilentNull;
    return kTypeUnrecognised;
}

// The renderer of the device that builds programs: the real device, else the main one.
int ProgramRendererKind()
{
    GfxDevice* device = GetUncheckedBackendGfxDevice();
    if (device == nullptr)
        device = GetUncheckedGfxDevice();
    return device != nullptr ? device->GetRenderer() : -1;
}

bool IsGLSLRenderer(int renderer)
{
    return renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x || renderer == kGfxRendererOpenGLCore;
}

bool IsProgramTypeListed(int programType)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    int count = caps.supportedGpuProgramTypeCount;
    // Keeps the scan inside the fixed array even if the stored count is larger.
    if (count > GraphicsCaps::kMaxGpuProgramTypes)
        count = GraphicsCaps::kMaxGpuProgramTypes;
    for (int i = 0; i < count; ++i)
        if (caps.supportedGpuProgramTypes[i] == programType)
            return true;
    return false;
}
} // namespace GpuProgramDetail

GpuProgram::GpuProgram(MemLabelId label) : m_Label(label)
{
    // The array has no initializer in the class, so its entries would be indeterminate without
    // this loop.
    for (int32_t& channel : m_Channels)
        channel = -1;
}

GpuProgram::~GpuProgram() = default;

GpuProgramCreateFunc SetGpuProgramCreateFunc(GpuProgramFamily family, GpuProgramCreateFunc create)
{
    // An invalid family changes nothing; its null result looks the same as that of an empty slot.
    if (family < 0 || family >= kGpuProgramFamilyCount)
        return nullptr;
    GpuProgramCreateFunc previous = GpuProgramDetail::g_CreateFuncs[family];
    GpuProgramDetail::g_CreateFuncs[family] = create;
    return previous;
}

GpuProgram* CreateGpuProgramForType(int programType, const dynamic_array<uint8_t>& source, GpuProgramCreateInfo& info)
{
    using namespace GpuProgramDetail;
    const int renderer = ProgramRendererKind();
    switch (ClassifyProgramType(programType))
    {
    case kTypeGLSL:
        if (!IsGLSLRenderer(renderer) || !IsProgramTypeListed(programType) || g_CreateFuncs[kGpuProgramFamilyGLSL] == nullptr)
            return nullptr;
        return g_CreateFuncs[kGpuProgramFamilyGLSL](programType, source, info);
    case kTypeMetal:
    {
        if (renderer != kGfxRendererMetal || g_CreateFuncs[kGpuProgramFamilyMetal] == nullptr)
            return nullptr;
        GpuProgram* program = g_CreateFuncs[kGpuProgramFamilyMetal](programType, source, info);
        if (program != nullptr)
        {
            // Copied after the backend function ran, so changes it made to the table in info are
            // kept. Block 1, entry 2 lands in channel 6.
            for (int block = 0; block < 2; ++block)
                for (int i = 0; i < 4; ++i)
                    program->m_Channels[block * 4 + i] = info.channels[block][i];
        }
        return program;
    }
    case kTypeSilentNull:
        return nullptr;
    case kTypeUnrecognised:
    default:
        WarningString("GpuProgram creation error: shader program type is unrecognised. You might have a precompiled shader asset "
                      "from an old Ondrel version.");
        return nullptr;
    }
}

int CheckGpuProgramUsable(int programType)
{
    using namespace GpuProgramDetail;
    const int renderer = ProgramRendererKind();
    // Tested before the type is classified: type 9 gives 0 here but 1 on another renderer.
    if (renderer == kGfxRendererNull)
        return 0;
    switch (ClassifyProgramType(programType))
    {
    case kTypeGLSL:
        // The registered functions are not consulted, so creation can still return null for a type
        // that gets 0.
        return IsGLSLRenderer(renderer) && IsProgramTypeListed(programType) ? 0 : 1;
    case kTypeMetal:
        return renderer == kGfxRendererMetal ? 0 : 1;
    case kTypeSilentNull:
        return 1;
    case kTypeUnrecognised:
    default:
        return 0; // creation runs and reports it
    }
}

int ShaderLevelFromRequirements(uint32_t requirements)
{
    constexpr int kNone = -1;
    auto has = [requirements](uint32_t bits) { return (requirements & bits) == bits; };
    // From here to 0x3DFF7 each mask contains the previous one, so the last match is the highest
    // level. 0xFF7 passes the tests for 1, 2 and 3 and ends at 3.
    int level = (requirements & 1u) != 0 ? 0 : kNone;
    if (has(0x21))
        level = 1;
    if (has(0xE3))
        level = 2;
    if (has(0xFF7))
        level = 3;
    if (has(0x1FF7))
        level = 4;
    if (has(0x3DFF7))
        level = 7;
    // Covers sets without bit 12, which 0xCFF7 does not ask for. 0xDFF7 has that bit, is already
    // at 4 and stays there.
    if (level != kNone && level <= 3 && has(0xCFF7))
        level = 5;
    if (level != kNone && level <= 6)
    {
        if (has(0x31FF7))
            level = 6;
        if (has(0x24000))
            return 7;
    }
    // Reached only when bit 0 is clear, as each mask above needs it. Single bits then raise the
    // level: 0x1010 goes to 2 for bit 4 and to 4 for bit 12. With none of these bits the result is
    // 2.
    if (level == kNone)
    {
        auto atLeast = [&level](int value) {
            if (level < value)
                level = value;
        };
        if ((requirements & (1u << 4)) != 0)
            atLeast(2);
        if ((requirements & ((1u << 10) | (1u << 11))) != 0)
            atLeast(3);
        if ((requirements & (1u << 12)) != 0)
            atLeast(4);
        if ((requirements & (1u << 14)) != 0)
            atLeast(5);
        if ((requirements & (1u << 17)) != 0)
            atLeast(6);
        if ((requirements & (1u << 18)) != 0)
            atLeast(7);
    }
    return level == kNone ? 2 : level;
}

int GetGraphicsShaderLevel()
{
    static constexpr int kLevels[8] = {20, 25, 30, 35, 40, 45, 46, 50};
    // The index is always 0 to 7, because the no-level case has become 2 by then. Caps of 0xFF7
    // give index 3, hence 35.
    return kLevels[ShaderLevelFromRequirements(GetGraphicsCaps().shaderCaps)];
}
