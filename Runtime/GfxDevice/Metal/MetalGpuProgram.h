// The Metal form of one compiled shader stage: Metal Shading Language source with the name of
// its entry function. A library is compiled from the source on demand and the entry function
// taken from it, once per remap key: fragment programs of subpasses read their outputs and
// inputs through remapped attachment indices, which reach the source as two prepended defines.
// The program also writes its parameter values into the device's constant buffers and binds its
// compute buffers. Thread that drives the device.
#pragma once

#include <cstdint>
#include <string>

#include "Platform/Metal/MTLDevice.h"
#include "Runtime/Core/HashMap.h"
#include "Runtime/GfxDevice/GpuProgram.h"

class GfxDeviceMetal;

/// The remap key of "no remapping": entry i of each half is i.
inline constexpr uint64_t kNoRemapKey = 0x0123456701234567ull;

// Program types of Metal stages.
inline constexpr int kGpuProgramMetalVertex = 23;
inline constexpr int kGpuProgramMetalFragment = 24;

struct RemapKeyHasher
{
    uint32_t operator()(uint64_t key) const
    {
        return JenkinsIntegerHash(static_cast<uint32_t>(key)) ^ JenkinsIntegerHash(static_cast<uint32_t>(key >> 32) + 0x9E3779B9u);
    }
    bool Equal(uint64_t a, uint64_t b) const { return a == b; }
};

class GpuProgramMetal : public GpuProgram
{
public:
    static constexpr int32_t kImplementationMetal = 2;

    GpuProgramMetal();
    ~GpuProgramMetal() override;

    /// Type 23 makes a vertex program, any other a fragment program; false (and not supported)
    /// when no function results for kNoRemapKey.
    bool CreateFromShaderSource(int programType, const char* entryName, const char* source, size_t sourceLength);
    /// Stage 1 vertex, anything else fragment; whether the default function could be made.
    bool CreateFromSource(int stage, const std::string& source, const char* entryName);
    /// The entry function for the remap key, compiled on first use (none when that fails; nothing
    /// is cached then, so a later call tries again).
    MTLFunction* GetFunction(uint64_t remapKey);
    /// Writes the values block of this stage into the device's constant buffers and binds its
    /// buffers; returns the position after the block (null when the block does not fit the
    /// parameters: reported, and nothing further is read).
    const uint8_t* ApplyParameters(GfxDeviceMetal& device, const GpuProgramParameters& parameters, const uint8_t* values) const;

    int GetStage() const { return m_Stage; }
    const std::string& GetLabel() const { return m_Label; }
    void SetLabel(const char* label) { m_Label = label != nullptr ? label : ""; }
    const std::string& GetSource() const { return m_Source; }
    const std::string& GetEntryName() const { return m_EntryName; }
    uint32_t GetFunctionCount() const { return m_Functions.Size(); }

private:
    std::string m_Label;
    std::string m_Source;
    std::string m_EntryName;
    HashMap<uint64_t, NSRef<MTLFunction>, RemapKeyHasher> m_Functions;
    int m_Stage = 2;
};

/// Makes the program of a blob {u32 source offset, entry name with its terminating zero, source}.
/// An empty blob gives an empty program; a blob that is too short, whose name has no terminator
/// before the source, or whose offset is past its end gives an empty program marked not
/// supported (reported).
GpuProgram* CreateGpuProgramMetal(int programType, const dynamic_array<uint8_t>& blob, GpuProgramCreateInfo& info);
/// A library of the source (fast math as asked), with the remap defines prepended for any key
/// but kNoRemapKey; compile messages are printed with the whole source after them.
NSRef<MTLLibrary> CompileMetalLibrary(const char* source, size_t length, bool fastMath, uint64_t remapKey);
/// The named function of the library, or none after printing that the entry point is missing.
NSRef<MTLFunction> GetMetalFunction(MTLLibrary* library, const char* name);
/// Converts `count` floats to a constant value type (0 float, 1 int, 2 bool, 3 half, 4 short,
/// others int) and returns the bytes written to `out`.
size_t SetConstantValue(int dataType, const float* source, int count, uint8_t* out);
