// GPU instancing: the process-wide capability word (whether the device draws instanced, how large
// an instancing constant buffer may be, how the backend wants the buffers sized) and the layout of
// one pass's per-instance values, built from the parameter records of its bound programs: which
// constant buffer, offset, stride, type and component count each value has, how many instances fit
// one draw, and which material properties are read per instance or as plain uniforms. The caps are
// computed on the main thread once the device caps are final and read anywhere afterwards; a
// layout belongs to its owner (a pass state, a command buffer, warm-up) and is only read while
// drawing and by the fill jobs of its draws.
#pragma once

#include <cstdint>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/FastPropertyName.h"

class GpuProgramParameters;
class ShaderPropertySheet;

enum InstancingCapsBits : uint32_t
{
    kInstancingSupported = 1,
    kInstancingConstantBufferArrays = 2,
    kInstancingRoundInstanceCount = 4,
    kInstancingExactBufferSize = 8,
};
inline constexpr uint32_t kInstancingMaxConstantBufferSize = 65536;

// Computes the caps from the graphics caps and the running device (the caps-final callback).
void UpdateInstancingCaps();
uint32_t GetInstancingCaps();
// min(the device's maximum constant-buffer size, 65536); 0 until the caps are computed.
uint32_t GetMaxInstancingConstantBufferSize();
bool IsInstancingSupported();
bool UsesRoundedInstancingArrays();

enum InstancingBuiltin : uint8_t
{
    kInstancingBuiltinLODFade = 0,
    kInstancingBuiltinSpriteFlip = 1,
    kInstancingBuiltinSpriteColor = 2,
    kInstancingBuiltinObjectToWorld = 3,
    kInstancingBuiltinWorldToObject = 4,
    kInstancingBuiltinColorAndFlip = 5,
    kInstancingBuiltinBothMatrices = 6,
    kInstancingBuiltinNamedCount = 5,
    kInstancingBuiltinNone = 127,
};
// The property ids of the five named built-ins and of "ondrel_BaseInstanceID" (registered at start-up).
FastPropertyName GetInstancingBuiltinName(int builtin);
FastPropertyName GetBaseInstanceIDName();

enum InstancedValueType : uint8_t
{
    kInstancedFloat = 0,
    kInstancedHalf = 1,
    kInstancedInt = 2,
};
inline int InstancedValueTypeSize(int type)
{
    return type == kInstancedHalf ? 2 : 4;
}

enum InstancedPropertyShape : uint8_t
{
    kInstancedScalar = 0,
    kInstancedVector = 1,
    kInstancedMatrix = 2,
};

struct InstancedProperty
{
    FastPropertyName name; // -1 for the combined built-ins
    uint32_t constantBufferIndex : 8;
    uint32_t builtin : 7;
    uint32_t merged : 1;
    uint32_t valueType : 4;
    uint32_t shape : 4;
    uint32_t components : 8;
    uint16_t offset;
    uint16_t stride;

    uint32_t End() const { return offset + static_cast<uint32_t>(InstancedValueTypeSize(valueType)) * components; }
};
static_assert(sizeof(InstancedProperty) == 12, "an instanced property packs into 12 bytes");

// How a property is read: per instance as a scalar, vector or matrix, or as a plain uniform.
enum InstancingPropertyKindValue : int32_t
{
    kInstancingKindNone = -1,
    kInstancingKindPlainUniform = 3,
};
struct InstancingPropertyKind
{
    FastPropertyName name;
    int32_t kind;
};

class InstancingLayout
{
public:
    static constexpr int kStageCount = 6;

    InstancingLayout();
    void Reset();
    // Rebuilds from the six stages' parameters (null where a stage has no program).
    void BuildFromPrograms(const GpuProgramParameters* const stages[kStageCount]);
    // Whether a renderer's own property block can be drawn instanced with this layout.
    bool CanUsePropertyBlock(const ShaderPropertySheet& sheet) const;
    // The kind of the name (kInstancingKindNone when the layout does not read it).
    int PropertyKind(FastPropertyName name) const;

    bool IsInstanced() const { return m_MaxInstances != -1; }
    bool IsRuntimeSized() const { return m_RuntimeSized; }
    int32_t GetMaxInstances() const { return m_MaxInstances; }
    uint32_t GetBuiltinMask() const { return m_BuiltinMask; }
    const ShaderPropertySheet* GetMaterialSheet() const { return m_MaterialSheet; }
    void SetMaterialSheet(const ShaderPropertySheet* sheet) { m_MaterialSheet = sheet; }
    const dynamic_array<InstancingPropertyKind>& GetPropertyKinds() const { return m_PropertyKinds; }
    const dynamic_array<ConstantBufferKey>& GetConstantBufferKeys() const { return m_ConstantBufferKeys; }
    const dynamic_array<uint32_t>& GetLastEntries() const { return m_LastEntries; }
    const dynamic_array<InstancedProperty>& GetProperties() const { return m_Properties; }

private:
    int FindOrAddKey(ConstantBufferKey key);
    void InsertProperty(FastPropertyName name, int bufferIndex, int dataType, int rows, int columns, int stride, int offset,
        FastPropertyName bufferName);
    void CombineBuiltins(int firstBuiltin, int secondBuiltin, int combined);
    void ComputeLastEntries();
    void ComputeRuntimeSizedMaximum();
    void CollectPlainUniforms(const GpuProgramParameters* const stages[kStageCount]);

    bool m_RuntimeSized = false;
    int32_t m_MaxInstances = -1;
    uint32_t m_BuiltinMask = 0;
    const ShaderPropertySheet* m_MaterialSheet = nullptr;
    dynamic_array<InstancingPropertyKind> m_PropertyKinds;
    dynamic_array<ConstantBufferKey> m_ConstantBufferKeys;
    dynamic_array<uint32_t> m_LastEntries;
    dynamic_array<InstancedProperty> m_Properties;
};
