// ShaderPropertySheet: the values shader programs read when a pass is drawn (floats, vectors,
// matrices, textures with their companion vectors, buffer handles), keyed by property id and
// grouped into one run per type, so that lookups scan one run and the whole sheet copies,
// hashes and serializes as three flat blocks. DynamicPropertySheet adds values collected per
// draw; ShaderPassContext pairs a sheet with keywords, and one shared context holds the global
// values. A sheet has no lock: one thread writes it at a time, and a sheet shared by reference
// is read only (holders copy before writing). The shared pass context belongs to the main thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/FastTexturePropertyName.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Threads/ThreadSharedObject.h"

class Texture;
struct SerializedTextureProperty;

enum ShaderPropertyType : int
{
    kShaderPropFloat = 0,
    kShaderPropVector = 1,
    kShaderPropMatrix = 2,
    kShaderPropTexture = 3,
    kShaderPropBuffer = 4,
    kShaderPropTypeCount = 5,
};

// Descriptor: value offset (bits 0-19), array size (20-29), colour flag (30), companion flag (31).
inline constexpr uint32_t kShaderPropOffsetMask = 0x000FFFFFu;
inline constexpr int kShaderPropArraySizeShift = 20;
inline constexpr uint32_t kShaderPropArraySizeMask = 0x3FFu;
inline constexpr uint32_t kShaderPropColorFlag = 1u << 30;
inline constexpr uint32_t kShaderPropCompanionFlag = 1u << 31;
inline constexpr int kShaderPropMaxArraySize = 1023;
// Offsets have 20 bits: the value bytes of one sheet stay below this.
inline constexpr size_t kShaderPropMaxValueBytes = size_t(1) << 20;

// Setter flags: bit 0 marks a colour (stays set on the property), bit 1 tells that the property
// is known to be absent (appended without a lookup).
enum ShaderPropertyFlags : uint32_t
{
    kShaderPropFlagColor = 1,
    kShaderPropFlagAppend = 2,
};

inline uint32_t GetShaderPropOffset(uint32_t desc) { return desc & kShaderPropOffsetMask; }
inline int GetShaderPropArraySize(uint32_t desc) { return static_cast<int>((desc >> kShaderPropArraySizeShift) & kShaderPropArraySizeMask); }

// Element sizes per type: 4, 16, 64, 36, 4 bytes.
int GetShaderPropertyTypeSize(int type);

// The value of a texture property (36 bytes at its offset). The first five fields have the
// layout of the device's built-in texture entries.
struct ShaderTextureValue
{
    TextureID texID;               // 0: no texture
    int32_t texDim = 0;            // dimension of the assigned texture; 0 when none
    int32_t declaredDim = 1;       // dimension the shader declared (1: any)
    int32_t auxValue = 0;          // what the texture reports beside its id for binding
    int32_t multisampled = 0;      // 1: bound as a multisampled texture
    int32_t defaultName = -1;      // property id of the declared default texture name
    int32_t stIndex = -1;          // companion vector indices relative to the vector run
    int32_t texelSizeIndex = -1;
    int32_t hdrIndex = -1;
};
static_assert(sizeof(ShaderTextureValue) == 36, "a texture value is 36 bytes");

// A texture binding prepared by rendering code that binds textures it manages itself.
struct TextureBindingValues
{
    TextureID texID;
    int32_t texDim = 0;
    int32_t auxValue = 0;
    uint8_t multisampled = 0;
    Vector4f texelSize{1.0f, 1.0f, 1.0f, 1.0f};
    Vector4f hdrDecode{1.0f, 1.0f, 0.0f, 0.0f};
};

// The id of a name, registered now; -1 before the name registry exists (nothing is queued, so
// temporary names are safe).
FastPropertyName MakePropertyNameNow(const char* name);

// The name of a texture dimension as messages print it; "NONE" outside 0 to 6.
const char* GetTextureDimensionName(int dimension);

// Writes fields 0 to 16 of a texture value (id, dimension, auxiliary value, multisampled flag
// from multisampledValue == 1) and logs an error when the dimension differs from a declared one
// other than "any"; the assignment stands.
void SetTexturePropertyWithDimensionCheck(ShaderTextureValue& record, TextureID texID, int dimension, int auxValue,
    int multisampledValue, FastPropertyName name);

class ShaderPropertySheet : public ThreadSharedObject<ShaderPropertySheet>
{
public:
    explicit ShaderPropertySheet(MemLabelId label);
    /// A copy of the source with its arrays under `label`; reference count 1.
    ShaderPropertySheet(MemLabelId label, const ShaderPropertySheet& source);
    ~ShaderPropertySheet() override;

    /// Whether records wait to be committed (only a DynamicPropertySheet has them).
    virtual bool HasAdditionalData() const { return false; }

    /// Makes this sheet equal to the source; keeps its own labels and reference count.
    void CopyFrom(const ShaderPropertySheet& source);
    /// Empties the sheet; keepMemory keeps the arrays' memory, else it is freed.
    void Clear(bool keepMemory);
    void Reserve(size_t propertyCount);
    void ReserveValueBuffer(size_t bytes);
    /// Computes and stores the layout hash and the hash; returns the hash (0 when empty).
    uint32_t ComputeHash();
    bool HasProperty(FastPropertyName name) const;

    // Lookups. Indices are positions in the id array; offsets are value-buffer byte offsets.
    int FindPropertyIndex(FastPropertyName name, int type) const;
    int FindVectorPropertyIndex(FastPropertyName name) const { return FindPropertyIndex(name, kShaderPropVector); }
    int FindFloatPropertyOffset(FastPropertyName name) const { return FindPropertyOffset(name, kShaderPropFloat); }
    int FindVectorPropertyOffset(FastPropertyName name) const { return FindPropertyOffset(name, kShaderPropVector); }
    int FindTexturePropertyOffset(FastPropertyName name) const { return FindPropertyOffset(name, kShaderPropTexture); }
    int FindBufferPropertyOffset(FastPropertyName name) const { return FindPropertyOffset(name, kShaderPropBuffer); }
    int FindPropertyOffset(FastPropertyName name, int type) const;
    /// The float or vector at the index, converted back to gamma space for colours in a linear
    /// project; 0 / zero vector for an index that is not a float / vector.
    float GetFloat(int index) const;
    Vector4f GetVector(int index) const;

    // Setters; each returns after doing nothing when the sheet cannot take the property.
    /// Index of the existing property of the type (array size kept) or of a new one; -1 when
    /// the sheet refuses it (type out of range, array size outside 1 to 1023, value bytes full).
    int FindOrAddProperty(FastPropertyName name, int type, int arraySize, uint32_t flags);
    void SetFloat(FastPropertyName name, float value, uint32_t flags);
    void SetVector(FastPropertyName name, const Vector4f& value, uint32_t flags);
    /// Changes component 0 to 3 of a vector, starting from `defaultValue` when it is absent.
    void SetVectorComponent(FastPropertyName name, int component, const Vector4f& defaultValue, uint32_t flags, float value);
    void SetMatrix(FastPropertyName name, const Matrix4x4f& value, uint32_t flags);
    void SetBuffer(FastPropertyName name, ComputeBufferID buffer, uint32_t flags);
    /// Copies `count` elements (or zeros without a source) into an array property, capped at
    /// 1023 and at an existing property's size (both warned); -1 for a count of 0.
    int SetArrayProperty(FastPropertyName name, int type, const void* source, int count);

    // Texture properties (TextureProperties.cpp).
    /// Offset of the texture's value, adding it without declaration when absent; -1 when refused.
    int GetOrAddTextureProperty(const FastTexturePropertyName& name);
    /// Appends a texture with default values and its "_ST", "_TexelSize" and "_HDR" companions.
    int AddTextureProperty(const FastTexturePropertyName& name, const SerializedTextureProperty* declaration);
    void SetTexture(const FastTexturePropertyName& name, const Texture* texture);
    void SetTextureWithScaleOffset(const FastTexturePropertyName& name, const Texture* texture, const Vector2f& scale, const Vector2f& offset);
    /// As SetTextureWithScaleOffset with the texture's bind id and data size (texture drawing).
    void SetTextureDataSizeWithScaleOffset(const FastTexturePropertyName& name, const Texture* texture, const Vector2f& scale, const Vector2f& offset);
    void SetTextureScaleOffset(const FastTexturePropertyName& name, const Vector2f& scale, const Vector2f& offset);
    /// Component 0 to 3: scale x, scale y, offset x, offset y.
    void SetTextureScaleOffsetComponent(const FastTexturePropertyName& name, int component, float value);
    void SetTexture2DByID(const FastTexturePropertyName& name, TextureID texID, float width, float height, float texelWidth, float texelHeight);
    void SetTextureFromBinding(const FastTexturePropertyName& name, const TextureBindingValues* binding);
    /// Assigns a raw id; creates and changes no companion.
    void SetTextureID(FastPropertyName name, TextureID texID, int dimension, int auxValue);
    /// Overwrites the whole value (companion indices included: keeping them right is the caller's).
    void SetTextureRecord(FastPropertyName name, const ShaderTextureValue& record);
    /// Copies a texture property and its companions from a sheet that holds it.
    void CopyTexturePropertyFrom(const FastTexturePropertyName& name, const ShaderPropertySheet& source);
    /// Copies vector `index` of the source with its colour and companion flags.
    void CopyVectorFrom(const ShaderPropertySheet& source, int index);
    /// Every texture value holding the id gets id 0 (texture about to be deleted).
    void ForgetTexture(TextureID texID);
    /// The companion vector's index relative to the vector run, added when absent; -1 when refused.
    int GetCompanionIndex(FastPropertyName texName, FastPropertyName companion, const char* suffix);

    // Threaded device transport: 24 bytes of type starts, ids, descriptors, values, hash, layout hash.
    size_t GetSerializedSize() const;
    void Serialize(void* destination) const;
    /// Describes the block in place (nothing copied; the block must outlive the sheet). A block
    /// that does not hold a consistent sheet is refused with an error: the sheet stays empty.
    bool InitFromSerialized(void* block, size_t blockSize);

    // Raw access for program parameter binding and the lookups.
    int GetTypeStart(int type) const { return m_TypeStart[type]; }
    int GetPropertyCount() const { return m_TypeStart[kShaderPropTypeCount]; }
    const dynamic_array<int32_t>& GetNames() const { return m_Names; }
    const dynamic_array<uint32_t>& GetDescs() const { return m_Descs; }
    const uint8_t* GetValueBuffer() const { return m_ValueBuffer.data(); }
    size_t GetValueBufferSize() const { return m_ValueBuffer.size(); }
    const void* GetValuePtr(uint32_t offset) const { return m_ValueBuffer.data() + offset; }
    /// The texture value at a texture property's offset (the offset must come from a lookup).
    const ShaderTextureValue& GetTextureValue(int offset) const;
    uint32_t GetHash() const { return m_Hash; }
    uint32_t GetLayoutHash() const { return m_LayoutHash; }
    uint8_t GetFlag() const { return m_Flag; }
    void SetFlag(uint8_t flag) { m_Flag = flag; }

protected:
    // Appends a property at the end of its type's run; -1 when its values do not fit.
    int AddProperty(FastPropertyName name, int type, int arraySize);
    void SetCompanionValue(int textureOffset, int which, const FastTexturePropertyName& name, const Vector4f& value);
    void AssignTextureObject(const FastTexturePropertyName& name, const Texture* texture, bool dataSize);
    void StoreScaleOffset(const FastTexturePropertyName& name, int textureOffset, Vector4f st);
    ShaderTextureValue* TextureValueAt(int offset);
    uint8_t* ValueAt(uint32_t offset) { return m_ValueBuffer.data() + offset; }
    void FreeOwnedBlock();

    int32_t m_TypeStart[kShaderPropTypeCount + 1];
    dynamic_array<int32_t> m_Names;
    dynamic_array<uint32_t> m_Descs;
    dynamic_array<uint8_t, 16> m_ValueBuffer;
    uint32_t m_Hash;
    uint32_t m_LayoutHash;
    uint8_t m_Flag;
    void* m_OwnedBlock = nullptr; // the memory a copy's arrays borrow, freed with the sheet
};

// A sheet that also collects float, vector and matrix records per draw, whose values already
// lie in the value buffer, and commits them into their runs before the device reads the sheet.
class DynamicPropertySheet : public ShaderPropertySheet
{
public:
    struct PendingProperty
    {
        int32_t type; // 0 float, 1 vector, 2 matrix
        int32_t name;
        uint32_t desc;
    };

    explicit DynamicPropertySheet(MemLabelId label);
    ~DynamicPropertySheet() override;

    bool HasAdditionalData() const override { return !m_Pending.empty(); }

    /// Queues a record; its descriptor's offset must point at its bytes in the value buffer.
    /// Records of other types are refused with an error.
    void AddPendingProperty(int type, FastPropertyName name, uint32_t desc);
    /// Appends room for `bytes` of values and returns their offset (-1 when they do not fit).
    int AppendPendingValueBytes(size_t bytes);
    /// Inserts the pending records into their runs in pending order and empties the queue.
    void CommitPendingProperties();

private:
    dynamic_array<PendingProperty> m_Pending;
};

// The keywords and values in force for one pass.
struct ShaderPassContext
{
    explicit ShaderPassContext(MemLabelId label) : properties(label) {}

    uint32_t headWord = 0;
    ShaderKeywordSet keywords;
    ShaderPropertySheet properties;
    uint8_t applyStencilState = 1;

    void CopyFrom(const ShaderPassContext& other);
};

/// The shared pass context of the global values: created at graphics start-up, destroyed at
/// graphics shutdown; null outside that time.
void InitSharedPassContext();
void CleanupSharedPassContext();
ShaderPassContext* GetSharedPassContext();
