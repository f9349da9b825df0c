// SubProgram: one compiled variant of a pass stage at run time: its program code (until the GPU
// program exists), the keyword set it was compiled for, the vertex attribute slots, the parameter
// description the device binds with, and the GPU program, created through the device on first use.
// CreateFromSerialized decides whether a parsed variant can run on the device (tier, requirements,
// program type, texture and random-write limits) and reads its code and parameters from the
// shader's program data. Creation runs where the shader builds (main thread); GPU programs are
// created on the device's thread (the main thread, or the render thread behind the device client).
#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/String.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Shaders/SerializedProgram.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/UsedPropertyList.h"

class GpuProgram;
class Shader;

class SubProgram
{
public:
    static constexpr int kAttributeSlotCount = 8;
    using UsedPropertyList = ::UsedPropertyList;

    /// An empty variant: no parameters, no GPU program, attribute slots -1, source channels 0.
    SubProgram(const core::string& shaderName, int programType, const dynamic_array<UInt8>& code, UsedPropertyList* usedProperties,
        const ShaderKeywordSet& keywords);
    /// The same, taking over the code bytes instead of copying them.
    SubProgram(const core::string& shaderName, int programType, dynamic_array<UInt8>&& code, UsedPropertyList* usedProperties,
        const ShaderKeywordSet& keywords);
    /// Destroys the GPU program and the parameter description through the device.
    ~SubProgram();
    SubProgram(const SubProgram&) = delete;
    SubProgram& operator=(const SubProgram&) = delete;

    /// The run-time variant of a parsed one, or null when it cannot run on the device. `used` is
    /// the pass's used-property list, shared by its sub-programs: the record's names enter its
    /// build-time array, and the GPU program's names are published to it when the program is
    /// made. The shader gives the name,
    /// the program data and the instance id of messages.
    static SubProgram* CreateFromSerialized(const SerializedSubProgram& record, UsedPropertyList* used, const Shader& shader);

    /// Creates the GPU program when there is none yet. False when the calling thread may not use
    /// the device (a programming error, asserted): nothing is created then.
    bool EnsureGpuProgram();
    /// The GPU program, or null before it was made (or when the device made none).
    GpuProgram* GetGpuProgram() const { return m_GpuProgram.load(std::memory_order_acquire); }
    /// A GPU program exists and reports itself supported.
    bool HasSupportedGpuProgram() const;

    const GpuProgramParameters& GetParameters() const { return *m_Parameters.load(std::memory_order_acquire); }
    GpuProgramParameters& GetParameters() { return *m_Parameters.load(std::memory_order_acquire); }
    /// Vertex input channels the program reads (never 0 once created from a record).
    uint32_t GetSourceChannels() const { return m_SourceChannels.load(std::memory_order_acquire); }
    void SetSourceChannels(uint32_t channels) { m_SourceChannels.store(channels, std::memory_order_release); }
    /// Per source vertex channel 0 to 7, the attribute slot the program reads it from, or -1.
    const int32_t* GetAttributeSlots() const { return m_AttributeSlots; }
    int32_t* GetAttributeSlots() { return m_AttributeSlots; }
    const ShaderKeywordSet& GetKeywords() const { return m_Keywords; }
    int GetProgramType() const { return m_ProgramType; }
    const dynamic_array<UInt8>& GetCode() const { return m_Code; }
    const core::string& GetShaderName() const { return m_ShaderName; }
    UsedPropertyList* GetUsedProperties() const { return m_UsedProperties; }

private:
    void CreateGpuProgram();

    std::atomic<GpuProgramParameters*> m_Parameters;
    std::atomic<uint32_t> m_SourceChannels{0};
    std::atomic<GpuProgram*> m_GpuProgram{nullptr};
    // The description the device's one replaced, kept while readers may still hold it.
    GpuProgramParameters* m_RetiredParameters = nullptr;
    int32_t m_AttributeSlots[kAttributeSlotCount];
    ShaderKeywordSet m_Keywords;
    int32_t m_ProgramType;
    dynamic_array<UInt8> m_Code;
    core::string m_ShaderName;
    UsedPropertyList* m_UsedProperties;
};

/// Whether programs of the type can run on the device.
bool IsGpuProgramTypeUsable(int programType);
/// Adds every vector, then every matrix (4 columns) to the parameters, each in list order, into
/// the global list (`constantBuffer` -1), constant buffer `constantBuffer`, or its struct
/// `structIndex`.
void AddGpuProgramVectorAndMatrixParams(GpuProgramParameters& parameters, const std::vector<MatrixParameter>& matrices,
    const std::vector<VectorParameter>& vectors, int constantBuffer, int structIndex, GpuProgramParameters::NameIdSet* used);
