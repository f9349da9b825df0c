// ComputeShader: the run-time side of a compute shader: per graphics API a platform variant with
// its kernel descriptions and constant-buffer layouts; per kernel a run-time record with its
// compute program and the textures and buffers bound to it; one CPU block holding every constant
// buffer's values with a dirty bit per buffer. Values, textures and buffers are set by property
// name; a dispatch uploads the constant buffers, binds the kernel's resources and runs it.
//
// There is no asset loader yet: whoever fills a compute shader (tests, the built-in skinning
// shader's owner, the asset loader to come) appends variants, sets each kernel's program and
// constant-buffer bind points and hands over the constant-buffer objects the device made. The
// shader creates none of them and frees none of them.
//
// Built-in compute shaders are found by name (FindBuiltinComputeShader). Main thread (or the
// device's thread), like the device calls a dispatch makes.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/ComputeShaderTypes.h"
#include "Runtime/Shaders/FastPropertyName.h"

class GfxBuffer;
class Texture;

/// A member of a constant buffer: its property name id, component type, byte offset in the
/// buffer, array size (0 for a single value), rows and columns.
struct ComputeShaderValueParam
{
    int32_t nameId = -1;
    int32_t type = 0;
    int32_t offset = 0;
    int32_t arraySize = 0;
    int32_t rows = 1;
    int32_t columns = 1;
};

struct ComputeShaderConstantBuffer
{
    int32_t nameId = -1;
    uint32_t byteSize = 0;
    std::vector<ComputeShaderValueParam> params;
};

/// A texture, input-buffer or random-write parameter of a kernel: its property name id, the
/// device binding (texture unit, buffer binding or image unit) and, for textures, the sampler bits.
struct ComputeShaderResourceParam
{
    int32_t nameId = -1;
    int32_t binding = 0;
    int32_t samplerBits = -1;
};

struct ComputeShaderKernelDesc
{
    int32_t nameId = -1;
    std::vector<ComputeShaderResourceParam> textures;
    std::vector<ComputeShaderResourceParam> inputBuffers;
    std::vector<ComputeShaderResourceParam> randomWrites;
};

/// The kernels and constant buffers of one graphics API (renderer id) and level.
struct ComputeShaderVariant
{
    int32_t api = 0;
    int32_t level = 0;
    std::vector<ComputeShaderKernelDesc> kernels;
    std::vector<ComputeShaderConstantBuffer> constantBuffers;
    uint8_t flag = 0;
};

/// The run-time record of one kernel. Table entries are indexed by the parameter's position in the
/// kernel description; positions from 16 on are ignored (with one error per shader).
struct ComputeShaderKernelState
{
    static constexpr int kTableSize = 16;
    static constexpr int32_t kTextureBindPointBit = int32_t(0x80000000u);

    ComputeShaderKernelState();

    ComputeProgramHandle program = nullptr; // null: the kernel is invalid
    int32_t constantBufferBindPoints[kTableSize];  // per constant buffer; negative: not used
    TextureID textures[kTableSize];
    int32_t textureDimensions[kTableSize];
    GfxBuffer* inputBuffers[kTableSize];
    int32_t randomWriteBindPoints[kTableSize]; // bit 31 set: a texture is bound there
    GfxBuffer* randomWriteBuffers[kTableSize];
    TextureID randomWriteTextures[kTableSize];
    int32_t randomWriteDimensions[kTableSize];
    std::vector<ComputeUniformParam> looseUniforms;
};

class ComputeShader
{
public:
    static constexpr int32_t kRunningDeviceApi = 24;
    static constexpr int kMaxConstantBuffers = 32; // the dirty mask's bits

    ComputeShader();
    virtual ~ComputeShader();
    ComputeShader(const ComputeShader&) = delete;
    ComputeShader& operator=(const ComputeShader&) = delete;

    /// The instance id messages name (0: none).
    void SetInstanceID(int32_t id) { m_InstanceID = id; }
    int32_t GetInstanceID() const { return m_InstanceID; }

    // ---- filling (the loader, tests) ----
    /// Appends a variant; its random-write bind points start at the parameters' bindings.
    void AddVariant(const ComputeShaderVariant& variant);
    std::vector<ComputeShaderVariant>& GetVariants() { return m_Variants; }
    /// The kernels' run-time records (sized by SetKernelCount, or by AddVariant to the largest
    /// kernel count).
    void SetKernelCount(int count);
    int GetKernelCount() const { return static_cast<int>(m_Kernels.size()); }
    ComputeShaderKernelState* GetKernelState(int kernel);
    /// Marks constant buffer `buffer` as used by the kernel at a bind point (negative: not used);
    /// buffers from 16 on are ignored with the one error of the shader.
    void SetKernelConstantBufferBindPoint(int kernel, int buffer, int32_t bindPoint);
    /// The device's constant-buffer objects, one per constant buffer of the variant in use (not
    /// owned).
    void SetConstantBufferHandles(const dynamic_array<ComputeConstantBufferHandle>& handles);

    // ---- operations (1 on success, 0 on failure) ----
    /// The variant of the API and level; 24 is the running device with near matches. Never fails:
    /// a new empty variant is appended when none fits.
    ComputeShaderVariant& FindVariant(int32_t api, int32_t level);
    /// Copies a value parameter into the constant-buffer block (the first buffer parameter of the
    /// name), else hands it to every kernel's loose uniform of the name. Always 1.
    int SetValueParam(FastPropertyName name, int byteCount, const void* data);
    /// Values are shader-wide: the kernel is not used (the device's built-in passes call this).
    virtual int SetValueParam(int kernel, FastPropertyName name, int byteCount, const void* data);
    /// 0 for a kernel out of range (no message). A texture that refuses binding is not bound.
    int SetTextureParam(int kernel, FastPropertyName name, TextureID texture, int dimension, const Texture* object = nullptr);
    /// 0 with "Kernel index (%i) out of range" for a kernel out of range.
    virtual int SetBufferParam(int kernel, FastPropertyName name, GfxBuffer* buffer);
    virtual int Dispatch(int kernel, uint32_t groupsX, uint32_t groupsY, uint32_t groupsZ);
    int DispatchIndirect(int kernel, GfxBuffer* argumentBuffer, uint32_t argumentOffset);

    // ---- inspection (tests, diagnostics) ----
    uint32_t GetDirtyMask() const { return m_DirtyMask; }
    const dynamic_array<uint8_t>& GetConstantBufferData() const { return m_ConstantBufferData; }
    /// Byte offset of each constant buffer of the variant in use within the block.
    const dynamic_array<uint32_t>& GetConstantBufferOffsets() const { return m_ConstantBufferOffsets; }

private:
    ComputeShaderVariant& RunningVariant();
    // Lays the block out for the variant when it is not laid out for it yet.
    void LayOutConstantBuffers(int variantIndex);
    int FindVariantIndex(int32_t api, int32_t level);
    bool PrepareDispatch(int kernel, ComputeShaderVariant*& variant);
    void ClearKernelDirtyBits(int kernel, const ComputeShaderVariant& variant);
    // Reports the ignored table position once per shader; true when the position fits.
    bool CheckPosition(size_t position);

    std::vector<ComputeShaderVariant> m_Variants;
    std::vector<ComputeShaderKernelState> m_Kernels;
    dynamic_array<uint8_t> m_ConstantBufferData;
    dynamic_array<uint32_t> m_ConstantBufferOffsets;
    dynamic_array<uint32_t> m_ConstantBufferSizes;
    dynamic_array<ComputeConstantBufferHandle> m_ConstantBufferHandles;
    int m_LaidOutVariant = -1;
    uint32_t m_DirtyMask = 0;
    int32_t m_InstanceID = 0;
    bool m_ReportedPosition = false;
    bool m_ReportedBufferCount = false;
};

/// Sets an append or counter buffer's counter (nothing for other buffers or uncreated ones).
/// `typeFlags` 2 append, 4 counter; `buffer` null when not created.
void SetComputeBufferCounterValue(uint8_t typeFlags, GfxBuffer* buffer, uint32_t value);
/// Copies the source's counter to the destination at a byte offset; warns for an unaligned
/// offset and copies anyway.
void CopyComputeBufferCount(uint8_t sourceTypeFlags, GfxBuffer* source, GfxBuffer* destination, uint32_t offset);

// The built-in compute shader of this name, or null when the built-in resources have none.
ComputeShader* FindBuiltinComputeShader(const char* name);
// Publishes a built-in compute shader under a name (neither owned; the name must outlive the
// entry; null removes it). Eight names at most.
void RegisterBuiltinComputeShader(const char* name, ComputeShader* shader);
