// A compiled GPU program as the device holds it: its program type, failure flag and the memory
// label it was made with. Backends derive their programs from it; the device destroys one
// through its virtual destructor. Owner thread of the device.
#pragma once

#include <cstdint>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Memory/MemoryLabels.h"

struct GpuProgramCreateInfo;

class GpuProgram
{
public:
    GpuProgram(MemLabelId label, int programType) : m_Label(label), m_ProgramType(programType) {}
    virtual ~GpuProgram() {}
    GpuProgram(const GpuProgram&) = delete;
    GpuProgram& operator=(const GpuProgram&) = delete;

    // True unless building the program failed.
    virtual bool IsSupported() const { return !m_NotSupported; }

    int GetProgramType() const { return m_ProgramType; }
    MemLabelId GetMemoryLabel() const { return m_Label; }

protected:
    bool m_NotSupported = false;

private:
    MemLabelId m_Label;
    int32_t m_ProgramType;
};

// The program of `programType` built from `source` by the running backend; null when none of
// the backends builds that type.
GpuProgram* CreateGpuProgramForType(int programType, const dynamic_array<uint8_t>& source, GpuProgramCreateInfo& info);
