// The texture members of ShaderPropertySheet: texture values, their three companion vectors,
// the texture setters with their dimension check, copying and forgetting textures.
#include <cmath>
#include <cstddef>
#include <cstring>

#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/Format.h"

namespace TexturePropertiesDetail
{
// The order must match CompanionKind and the companion array in FastTexturePropertyName::Init,
// since all are indexed by the same number.
const char* const kCompanionSuffixes[3] = {"_ST", "_TexelSize", "_HDR"};
constexpr float kScaleOffsetSnap = 0.000001f;

enum CompanionKind
{
    kCompanionScaleOffset = 0,
    kCompanionTexelSize = 1,
    kCompanionHDR = 2,
};

// The reference points into the record itself, so it goes stale as soon as the sheet's value
// buffer moves.
int32_t& CompanionIndexField(ShaderTextureValue& record, int which)
{
    return which == kCompanionScaleOffset ? record.stIndex : which == kCompanionTexelSize ? record.texelSizeIndex : record.hdrIndex;
}

FastPropertyName CompanionName(const FastTexturePropertyName& name, int which)
{
    return which == kCompanionScaleOffset ? name.scaleOffsetName : which == kCompanionTexelSize ? name.texelSizeName : name.hdrName;
}

void FillDefaultTextureValue(ShaderTextureValue& record)
{
    record = ShaderTextureValue();
}

// The decode vector for properties without a texture, and for textures given only by id.
Vector4f NoTextureDecodeValues()
{
    return GetTextureDecodeValues(0, false);
}

// Both components of a pair snap together, and only when both are within the tolerance.
void SnapPair(float& a, float& b, float target)
{
    // With a target of 1, (1.0000005, 1) becomes (1, 1), while (1.0000005, 2) is left as it is.
    if (std::fabs(a - target) <= kScaleOffsetSnap && std::fabs(b - target) <= kScaleOffsetSnap)
    {
        a = target;
        b = target;
    }
}
} // namespace TexturePropertiesDetail

// Gives index -1 when there is no registry or no text, so callers that need a real name must test
// IsValid.
FastPropertyName MakePropertyNameNow(const char* name)
{
    PropertyNameRegistry* registry = GetPropertyNameRegistry();
    return FastPropertyName(registry != nullptr && name != nullptr ? registry->Register(name) : -1);
}

void FastTexturePropertyName::Init(const char* texName)
{
    using TexturePropertiesDetail::kCompanionSuffixes;
    name = MakePropertyNameNow(texName);
    FastPropertyName* companions[3] = {&scaleOffsetName, &texelSizeName, &hdrName};
    for (int i = 0; i < 3; ++i)
    {
        // "_MainTex" yields "_MainTex_ST", "_MainTex_TexelSize" and "_MainTex_HDR". Registering
        // them once here spares later setters from building the strings again.
        core::string full(texName != nullptr ? texName : "");
        full += kCompanionSuffixes[i];
        *companions[i] = MakePropertyNameNow(full.c_str());
    }
}

// A value outside the range reads as "NONE", so the result is never null and can go straight into
// a message. The table must keep the order of the dimension constants.
const char* GetTextureDimensionName(int dimension)
{
    static const char* const kNames[] = {"NONE", "any", "2D", "3D", "cubemap", "texarray", "cubearray"};
    return dimension >= 0 && dimension <= kTexDimCubeArray ? kNames[dimension] : kNames[0];
}

void SetTexturePropertyWithDimensionCheck(ShaderTextureValue& record, TextureID texID, int dimension, int auxValue,
    int multisampledValue, FastPropertyName name)
{
    // Stored before the check: a mismatch is reported, but the assignment stands.
    record.texID = texID;
    record.texDim = dimension;
    // Clearing a property (invalid id, dimension none) raises no error whatever was declared, and
    // a property declared as "any" takes every dimension.
    if ((texID.IsValid() || dimension != kTexDimNone) && record.declaredDim != kTexDimAny && record.declaredDim != dimension)
        ErrorString(Format("Error assigning %s texture to %s texture property '%s': Dimensions must match",
            GetTextureDimensionName(dimension), GetTextureDimensionName(record.declaredDim), name.GetName()));
    record.auxValue = auxValue;
    // Any value other than 1 is stored as 0.
    record.multisampled = multisampledValue == 1 ? 1 : 0;
}

// Returns a position among the sheet's vectors, not in m_Descs: with vectors starting at 10,
// descriptor 12 gives 2. Readers must add m_TypeStart back. The result is -1 when the name cannot
// be made or the vector cannot be added.
int ShaderPropertySheet::GetCompanionIndex(FastPropertyName texName, FastPropertyName companion, const char* suffix)
{
    // The prepared name may be missing, so it is built here from the texture's own name and the
    // suffix.
    if (!companion.IsValid())
    {
        core::string full(texName.GetName());
        full += suffix;
        companion = MakePropertyNameNow(full.c_str());
        if (!companion.IsValid())
            return -1;
    }
    const int index = FindOrAddProperty(companion, kShaderPropVector, 1, 0);
    if (index < 0)
        return -1;
    // Set on a vector that already existed as well as on a new one.
    m_Descs[index] |= kShaderPropCompanionFlag;
    return index - m_TypeStart[kShaderPropVector];
}

// Takes the record's offset, not a reference, because adding a companion vector can move the
// buffer under the caller.
void ShaderPropertySheet::SetCompanionValue(int textureOffset, int which, const FastTexturePropertyName& name, const Vector4f& value)
{
    using namespace TexturePropertiesDetail;
    int index = CompanionIndexField(*TextureValueAt(textureOffset), which);
    // The start of the next type is one past the last vector, so the difference is the number of
    // vectors.
    const int vectorCount = m_TypeStart[kShaderPropVector + 1] - m_TypeStart[kShaderPropVector];
    if (index < 0 || index >= vectorCount)
    {
        // Unknown (or not of this sheet, after a record copied in whole): found again by name.
        index = GetCompanionIndex(name.name, CompanionName(name, which), kCompanionSuffixes[which]);
        if (index < 0)
            return;
        // Adding the vector may have moved the value buffer: take the record again.
        CompanionIndexField(*TextureValueAt(textureOffset), which) = index;
    }
    const uint32_t desc = m_Descs[m_TypeStart[kShaderPropVector] + index];
    // The bytes go in exactly as given, without any colour conversion.
    std::memcpy(ValueAt(GetShaderPropOffset(desc)), &value, sizeof(value));
}

// Returns the record's offset in the value buffer, or -1 when the property cannot be added. The
// whole record is reset first, so the declaration has to be applied after that.
int ShaderPropertySheet::AddTextureProperty(const FastTexturePropertyName& name, const SerializedTextureProperty* declaration)
{
    using namespace TexturePropertiesDetail;
    const int index = FindOrAddProperty(name.name, kShaderPropTexture, 1, kShaderPropFlagAppend);
    if (index < 0)
        return -1;
    const int offset = static_cast<int>(GetShaderPropOffset(m_Descs[index]));
    ShaderTextureValue& record = *TextureValueAt(offset);
    FillDefaultTextureValue(record);
    if (declaration != nullptr)
    {
        // Must come before the companions are set: adding them may move the buffer and leave
        // `record` dangling.
        record.declaredDim = declaration->m_TexDim;
        record.defaultName = MakePropertyNameNow(declaration->m_DefaultName.c_str()).index;
    }
    // Scale 1 and offset 0 leave texture coordinates unchanged.
    SetCompanionValue(offset, kCompanionScaleOffset, name, Vector4f(1.0f, 1.0f, 0.0f, 0.0f));
    SetCompanionValue(offset, kCompanionTexelSize, name, Vector4f(1.0f, 1.0f, 1.0f, 1.0f));
    SetCompanionValue(offset, kCompanionHDR, name, NoTextureDecodeValues());
    return offset;
}

// A property made here has no declaration, so it keeps the default declared dimension and default
// name.
int ShaderPropertySheet::GetOrAddTextureProperty(const FastTexturePropertyName& name)
{
    const int offset = FindTexturePropertyOffset(name.name);
    return offset >= 0 ? offset : AddTextureProperty(name, nullptr);
}

void ShaderPropertySheet::AssignTextureObject(const FastTexturePropertyName& name, const Texture* texture, bool dataSize)
{
    using namespace TexturePropertiesDetail;
    // A texture that refuses binding is treated as null, so the property is cleared instead of
    // keeping its previous texture.
    if (texture != nullptr && texture->RefusesBinding())
        texture = nullptr;
    const int offset = GetOrAddTextureProperty(name);
    if (offset < 0)
        return;
    // These defaults are what a null texture leaves in the companions, so no size of the previous
    // texture stays behind.
    Vector4f texelSize(1.0f, 1.0f, 1.0f, 1.0f);
    Vector4f decode = NoTextureDecodeValues();
    // Good only until the first SetCompanionValue below, which may move the buffer; every use of
    // it must stay above those calls.
    ShaderTextureValue& record = *TextureValueAt(offset);
    if (texture != nullptr)
    {
        // `dataSize` selects the id as well as the width and height, so both come from the same
        // view of the texture.
        const TextureID id = dataSize ? texture->GetTextureID() : texture->GetOwnTextureID();
        SetTexturePropertyWithDimensionCheck(record, id, texture->GetDimension(), texture->GetAuxiliaryBindingValue(),
            texture->IsMultisampledBinding() ? 1 : 0, name.name);
        const Vector2f& texel = texture->GetTexelSize();
        const int width = dataSize ? texture->GetDataWidth() : texture->GetGLWidth();
        const int height = dataSize ? texture->GetDataHeight() : texture->GetGLHeight();
        // The texel size goes in x and y, the width and height in z and w.
        texelSize = Vector4f(texel.x, texel.y, static_cast<float>(width), static_cast<float>(height));
        const bool linear = GetActiveColorSpace() == 1 && texture->GetStoredColorSpace() != 0;
        decode = GetTextureDecodeValues(texture->GetUsageMode(), linear);
    }
    else
        SetTexturePropertyWithDimensionCheck(record, TextureID(), kTexDimNone, 0, 0, name.name);
    SetCompanionValue(offset, kCompanionTexelSize, name, texelSize);
    SetCompanionValue(offset, kCompanionHDR, name, decode);
}

// Scale and offset snap as separate pairs, so a scale close to (1, 1) becomes exact whatever the
// offset is. This lets later code compare with the identity exactly.
void ShaderPropertySheet::StoreScaleOffset(const FastTexturePropertyName& name, int textureOffset, Vector4f st)
{
    using namespace TexturePropertiesDetail;
    SnapPair(st.x, st.y, 1.0f);
    SnapPair(st.z, st.w, 0.0f);
    SetCompanionValue(textureOffset, kCompanionScaleOffset, name, st);
}

// Scale and offset stay as they were; on a property added by this call they are the defaults (1,
// 1, 0, 0).
void ShaderPropertySheet::SetTexture(const FastTexturePropertyName& name, const Texture* texture)
{
    AssignTextureObject(name, texture, false);
}

void ShaderPropertySheet::SetTextureWithScaleOffset(const FastTexturePropertyName& name, const Texture* texture, const Vector2f& scale,
    const Vector2f& offset)
{
    AssignTextureObject(name, texture, false);
    SetTextureScaleOffset(name, scale, offset);
}

void ShaderPropertySheet::SetTextureDataSizeWithScaleOffset(const FastTexturePropertyName& name, const Texture* texture,
    const Vector2f& scale, const Vector2f& offset)
{
    AssignTextureObject(name, texture, true);
    SetTextureScaleOffset(name, scale, offset);
}

// Leaves the texture alone, and works before one is assigned, because the property is added when
// missing.
void ShaderPropertySheet::SetTextureScaleOffset(const FastTexturePropertyName& name, const Vector2f& scale, const Vector2f& offset)
{
    const int textureOffset = GetOrAddTextureProperty(name);
    if (textureOffset >= 0)
        StoreScaleOffset(name, textureOffset, Vector4f(scale.x, scale.y, offset.x, offset.y));
}

void ShaderPropertySheet::SetTextureScaleOffsetComponent(const FastTexturePropertyName& name, int component, float value)
{
    // Checked before the lookup, so a bad component does not add a property to the sheet.
    if (component < 0 || component > 3)
    {
        ErrorString(Format("Texture property (%s): scale-offset component %d is out of range (0 to 3).", name.name.GetName(), component));
        return;
    }
    const int textureOffset = GetOrAddTextureProperty(name);
    if (textureOffset < 0)
        return;
    // Stays in use when the record has no valid scale-offset vector, so the three components not
    // being set still hold sensible values.
    Vector4f st(1.0f, 1.0f, 0.0f, 0.0f);
    const int index = TextureValueAt(textureOffset)->stIndex;
    if (index >= 0 && index < m_TypeStart[kShaderPropVector + 1] - m_TypeStart[kShaderPropVector])
        std::memcpy(&st, GetValuePtr(GetShaderPropOffset(m_Descs[m_TypeStart[kShaderPropVector] + index])), sizeof(st));
    // Component 2 set to 0.5 on a stored (2, 2, 0, 0) gives (2, 2, 0.5, 0).
    st[component] = value;
    // The whole vector goes through snapping again, so the new component may snap together with
    // its partner.
    StoreScaleOffset(name, textureOffset, st);
}

// There is no texture object to ask, so the dimension is taken as 2D and the sizes come from the
// caller.
void ShaderPropertySheet::SetTexture2DByID(const FastTexturePropertyName& name, TextureID texID, float width, float height,
    float texelWidth, float texelHeight)
{
    using namespace TexturePropertiesDetail;
    const int offset = GetOrAddTextureProperty(name);
    if (offset < 0)
        return;
    Vector4f texelSize(1.0f, 1.0f, 1.0f, 1.0f);
    if (texID.IsValid())
    {
        SetTexturePropertyWithDimensionCheck(*TextureValueAt(offset), texID, kTexDim2D, 0, 0, name.name);
        // The order differs from the parameters: a 256 by 128 texture with texel sizes 1/256 and
        // 1/128 is stored as (1/256, 1/128, 256, 128).
        texelSize = Vector4f(texelWidth, texelHeight, width, height);
    }
    else
        SetTexturePropertyWithDimensionCheck(*TextureValueAt(offset), TextureID(), kTexDimNone, 0, 0, name.name);
    SetCompanionValue(offset, kCompanionTexelSize, name, texelSize);
    SetCompanionValue(offset, kCompanionHDR, name, NoTextureDecodeValues());
}

// Takes the texel size and decode values ready-made from the binding. A null binding or an invalid
// id clears the texture and resets both companions; scale and offset are not touched in either
// case.
void ShaderPropertySheet::SetTextureFromBinding(const FastTexturePropertyName& name, const TextureBindingValues* binding)
{
    using namespace TexturePropertiesDetail;
    const int offset = GetOrAddTextureProperty(name);
    if (offset < 0)
        return;
    if (binding != nullptr && binding->texID.IsValid())
    {
        SetTexturePropertyWithDimensionCheck(*TextureValueAt(offset), binding->texID, binding->texDim, binding->auxValue,
            binding->multisampled, name.name);
        SetCompanionValue(offset, kCompanionTexelSize, name, binding->texelSize);
        SetCompanionValue(offset, kCompanionHDR, name, binding->hdrDecode);
        return;
    }
    SetTexturePropertyWithDimensionCheck(*TextureValueAt(offset), TextureID(), kTexDimNone, 0, 0, name.name);
    SetCompanionValue(offset, kCompanionTexelSize, name, Vector4f(1.0f, 1.0f, 1.0f, 1.0f));
    SetCompanionValue(offset, kCompanionHDR, name, NoTextureDecodeValues());
}

// Sets only the record. The plain name carries no companion names, so the companion vectors are
// neither added nor updated here.
void ShaderPropertySheet::SetTextureID(FastPropertyName name, TextureID texID, int dimension, int auxValue)
{
    int offset = FindTexturePropertyOffset(name);
    if (offset < 0)
    {
        const int index = FindOrAddProperty(name, kShaderPropTexture, 1, kShaderPropFlagAppend);
        if (index < 0)
            return;
        offset = static_cast<int>(GetShaderPropOffset(m_Descs[index]));
        // A fresh record is filled before the dimension check, which reads its declared dimension.
        TexturePropertiesDetail::FillDefaultTextureValue(*TextureValueAt(offset));
    }
    SetTexturePropertyWithDimensionCheck(*TextureValueAt(offset), texID, dimension, auxValue, 0, name);
}

// Replaces the whole record, declared dimension included, and makes no dimension check.
void ShaderPropertySheet::SetTextureRecord(FastPropertyName name, const ShaderTextureValue& record)
{
    const ShaderTextureValue copy = record; // the record may lie in this sheet's own buffer
    const int index = FindOrAddProperty(name, kShaderPropTexture, 1, 0);
    if (index >= 0)
        std::memcpy(ValueAt(GetShaderPropOffset(m_Descs[index])), &copy, sizeof(copy));
}

// Works in two steps: the record first, then each companion vector the source has. A missing
// source property is reported before this sheet is touched.
void ShaderPropertySheet::CopyTexturePropertyFrom(const FastTexturePropertyName& name, const ShaderPropertySheet& source)
{
    const int sourceOffset = source.FindTexturePropertyOffset(name.name);
    if (sourceOffset < 0)
    {
        ErrorString(Format("Texture property (%s) cannot be copied: the source sheet does not hold it.", name.name.GetName()));
        return;
    }
    const ShaderTextureValue sourceRecord = source.GetTextureValue(sourceOffset);
    const int sourceVectorStart = source.GetTypeStart(kShaderPropVector);
    const int sourceVectorCount = source.GetTypeStart(kShaderPropVector + 1) - sourceVectorStart;
    const int offset = GetOrAddTextureProperty(name);
    if (offset < 0)
        return;
    ShaderTextureValue& record = *TextureValueAt(offset);
    // Copies everything up to and including defaultName; whatever follows keeps this sheet's
    // values, apart from the indices reset next.
    std::memcpy(static_cast<void*>(&record), &sourceRecord, offsetof(ShaderTextureValue, defaultName) + sizeof(int32_t));
    // The source's indices count its own vectors and mean nothing in this sheet. With -1, the next
    // SetCompanionValue finds the vector again by name.
    record.stIndex = -1;
    record.texelSizeIndex = -1;
    record.hdrIndex = -1;
    // A stored index of 2 with the source's vectors starting at 10 copies descriptor 12. A
    // companion the source lacks is skipped, so this sheet's own vector keeps its value.
    for (int32_t index : {sourceRecord.stIndex, sourceRecord.texelSizeIndex, sourceRecord.hdrIndex})
        if (index >= 0 && index < sourceVectorCount)
            CopyVectorFrom(source, sourceVectorStart + index);
}

// `index` is a descriptor index of the source, not a position among its vectors, and is checked
// against the source's vector range.
void ShaderPropertySheet::CopyVectorFrom(const ShaderPropertySheet& source, int index)
{
    if (index < source.GetTypeStart(kShaderPropVector) || index >= source.GetTypeStart(kShaderPropVector + 1))
    {
        ErrorString(Format("Vector property %d cannot be copied: the source sheet has no vector there.", index));
        return;
    }
    const uint32_t sourceDesc = source.m_Descs[index];
    Vector4f stored;
    // Read into a local before the add, because the source may be this sheet and adding a property
    // can move its buffer.
    std::memcpy(&stored, source.GetValuePtr(GetShaderPropOffset(sourceDesc)), sizeof(stored));
    const int destination = FindOrAddProperty(FastPropertyName(source.m_Names[index]), kShaderPropVector, 1, 0);
    if (destination < 0)
        return;
    // The stored bytes are already in the sheet's space: copied as they are, never converted twice.
    std::memcpy(ValueAt(GetShaderPropOffset(m_Descs[destination])), &stored, sizeof(stored));
    // The flags are only added, so one already set on the destination stays even when the source
    // lacks it.
    m_Descs[destination] |= sourceDesc & (kShaderPropColorFlag | kShaderPropCompanionFlag);
}

// Several properties may hold the same texture, so the whole texture range is scanned. Only the id
// is reset: the dimension and companion vectors stay, and no property is removed, so offsets and
// indices held elsewhere remain valid.
void ShaderPropertySheet::ForgetTexture(TextureID texID)
{
    for (int i = m_TypeStart[kShaderPropTexture]; i < m_TypeStart[kShaderPropTexture + 1]; ++i)
    {
        ShaderTextureValue& record = *TextureValueAt(static_cast<int>(GetShaderPropOffset(m_Descs[i])));
        if (record.texID == texID)
            record.texID = TextureID();
    }
}
