/*
 * Turns a property id into a pointer to the value's bytes, with the place it was found and its
 * array size. The value is not copied: the pointer leads into a property sheet, the device's
 * built-in values or a default, so a miss still gives readable bytes and shows in the source
 * field. Float, vector and matrix lookups share one path, while textures and buffers have their
 * own rules for what counts as usable. A texture result can go on to MakeTextureBinding, and the
 * time functions write built-in vectors that later lookups can read.
 */
#include "Runtime/Shaders/ShaderValueLookup.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/SerializedShader.h"

namespace ShaderValueLookupDetail
{
// The layout a texture value shares with the device's built-in texture entries.
struct TextureValueHead
{
    TextureID texID;
    int32_t texDim;
    int32_t declaredDim;
    int32_t auxValue;
    int32_t multisampled;
};
// A reader given a plain pointer cannot tell which of the two texture types it has, so the shared
// fields must sit at equal offsets in both. Moving one of the checked fields stops the build here.
static_assert(offsetof(ShaderTextureValue, multisampled) == offsetof(TextureValueHead, multisampled));
static_assert(offsetof(BuiltinTextureBinding, textureDimension) == offsetof(TextureValueHead, texDim));
static_assert(offsetof(BuiltinTextureBinding, flag) == offsetof(TextureValueHead, multisampled));

TextureValueHead ReadTextureValueHead(const void* value)
{
    TextureValueHead head;
    // Copying the bytes avoids reading the source through a type it was not created as. The source
    // must hold at least sizeof(head) readable bytes.
    std::memcpy(&head, value, sizeof(head));
    return head;
}

struct StaticDefaults
{
    float floatValue = 0.0f;
    Vector4f vectorValue;
    Matrix4x4f matrixValue;
    ComputeBufferID bufferValue = 0;

    // The matrix default is identity, so a matrix nobody set leaves what it multiplies unchanged.
    StaticDefaults() { matrixValue.SetIdentity(); }
};

const StaticDefaults& GetStaticDefaults()
{
    // Built on the first call and kept until the program exits, so references that point into it
    // do not dangle after a lookup returns.
    static const StaticDefaults defaults;
    return defaults;
}

const void* DefaultValueOfType(int type)
{
    const StaticDefaults& d = GetStaticDefaults();
    switch (type)
    {
        case kShaderPropFloat: return &d.floatValue;
        case kShaderPropVector: return &d.vectorValue;
        case kShaderPropMatrix: return &d.matrixValue;
        // Buffers land here, and so would a newly added type. A type wider than a buffer handle
        // needs its own case, or readers would run past the field.
        default: return &d.bufferValue;
    }
}

ShaderValueRef MakeRef(const void* value, int32_t location, int32_t arraySize, int32_t source)
{
    ShaderValueRef ref;
    ref.value = value;
    ref.location = location;
    ref.arraySize = arraySize;
    ref.source = source;
    return ref;
}

// The property of the type in one sheet, or false.
bool FindInSheet(const ShaderPropertySheet* sheet, FastPropertyName name, int type, int32_t source, ShaderValueRef& out)
{
    // On failure `out` is left untouched, which lets callers try one sheet after another with the
    // same ref.
    if (sheet == nullptr || sheet->GetPropertyCount() == 0)
        return false;
    // The search takes the type as well as the name, so a property stored under another type does
    // not answer this request.
    const int index = sheet->FindPropertyIndex(name, type);
    if (index < 0)
        return false;
    const uint32_t desc = sheet->GetDescs()[index];
    // The location is the byte offset of the value; FindTextureInSheet uses it to get back to the
    // full record.
    out = MakeRef(sheet->GetValuePtr(GetShaderPropOffset(desc)), static_cast<int32_t>(GetShaderPropOffset(desc)),
        GetShaderPropArraySize(desc), source);
    return true;
}

const BuiltinShaderParamValues* GetDeviceBuiltinValues()
{
    const GfxDevice* device = GetGfxDevice();
    return device != nullptr ? &device->GetBuiltinParamValues() : nullptr;
}

// A built-in id's value from the device; an index outside its table (or no device) is not found.
bool FindBuiltin(FastPropertyName name, ShaderValueRef& out)
{
    const BuiltinShaderParamValues* values = GetDeviceBuiltinValues();
    if (values == nullptr)
        return false;
    const int index = name.BuiltinIndex();
    // The kind of the id, not the type the caller asked for, decides what the result points to. A
    // float lookup with a built-in vector id therefore gets the address of the whole vector.
    if (name.IsBuiltinVector())
    {
        if (index >= kBuiltinVectorParamCount)
            return false;
        out = MakeRef(&values->GetVectorParam(index), index, GetBuiltinVectorParamArraySize(index), kShaderValueBuiltin);
        return true;
    }
    if (name.IsBuiltinMatrix())
    {
        if (index >= kBuiltinMatrixParamCount)
            return false;
        out = MakeRef(&values->GetMatrixParam(index), index, GetBuiltinMatrixParamArraySize(index), kShaderValueBuiltin);
        return true;
    }
    // Ids that are neither vectors nor matrices are taken as indices into the texture table.
    if (index >= kBuiltinTexEnvParamCount)
        return false;
    out = MakeRef(&values->GetTexEnvParam(index), index, 1, kShaderValueBuiltin);
    return true;
}

ShaderValueRef LookupValue(const ShaderPropertySheet* first, const ShaderPropertySheet* second, FastPropertyName name, int type)
{
    // Tested before the id is classified, so that -1 is reported as no property and not as a
    // failed search.
    if (name.index == -1)
        return MakeRef(DefaultValueOfType(type), -1, 1, kShaderValueNoProperty);
    ShaderValueRef ref;
    if (name.IsRegistered())
    {
        // Registered ids are searched in the sheets alone and other ids in the device alone. If
        // both sheets hold the property, the first one wins and the second is not searched.
        if (FindInSheet(first, name, type, kShaderValueFirstSheet, ref) || FindInSheet(second, name, type, kShaderValueSecondSheet, ref))
            return ref;
    }
    else if (FindBuiltin(name, ref))
        return ref;
    return MakeRef(DefaultValueOfType(type), -1, 1, kShaderValueNotFound);
}

bool DimensionMatches(int recordDimension, int requested)
{
    // Only the request can be a wildcard: a record whose own dimension is kTexDimAny matches no
    // request for a specific dimension.
    return requested == kTexDimAny || recordDimension == requested;
}

// The device's entry of a built-in texture id when it holds a texture of the asked dimension.
bool FindBuiltinTexture(int32_t id, int dimension, ShaderValueRef& out)
{
    const FastPropertyName name(id);
    // Rejecting other ids here lets callers pass any property id or default name without checking
    // its kind first.
    if (!name.IsBuiltinTexEnv() || name.BuiltinIndex() >= kBuiltinTexEnvParamCount)
        return false;
    const BuiltinShaderParamValues* values = GetDeviceBuiltinValues();
    if (values == nullptr)
        return false;
    const BuiltinTextureBinding& entry = values->GetTexEnvParam(name.BuiltinIndex());
    if (!entry.textureID.IsValid() || !DimensionMatches(entry.textureDimension, dimension))
        return false;
    out = MakeRef(&entry, name.BuiltinIndex(), 1, kShaderValueBuiltin);
    return true;
}

// A sheet's usable texture, or the built-in its unusable record names as default.
bool FindTextureInSheet(const ShaderPropertySheet* sheet, FastPropertyName name, int dimension, int32_t source, ShaderValueRef& out)
{
    if (!FindInSheet(sheet, name, kShaderPropTexture, source, out))
        return false;
    // From here `out` already describes the sheet's record, even if that record turns out
    // unusable, so callers must not read it when the result is false.
    const ShaderTextureValue& record = sheet->GetTextureValue(out.location);
    if (record.texID.IsValid() && DimensionMatches(record.texDim, dimension))
    {
        out.arraySize = 1;
        return true;
    }
    // On success the source becomes kShaderValueBuiltin instead of the sheet's. A first sheet
    // whose record has no valid texture but names a matching built-in thus ends the search, even
    // if the second sheet holds a real texture.
    return FindBuiltinTexture(record.defaultName, dimension, out);
}

float ClampDeltaTime(float dt)
{
    // The negated test also catches NaN, which fails every comparison. The lower bound keeps 1 /
    // dt finite: a delta of 0 becomes 0.005 and its reciprocal 200, while 0.5 comes back as 0.2.
    if (!(dt >= 0.005f))
        return 0.005f;
    return dt > 0.2f ? 0.2f : dt;
}
} // namespace ShaderValueLookupDetail

ShaderValueRef GetShaderFloatValue(const ShaderPropertySheet* first, const ShaderPropertySheet* second, FastPropertyName name)
{
    return ShaderValueLookupDetail::LookupValue(first, second, name, kShaderPropFloat);
}

ShaderValueRef GetShaderVectorValue(const ShaderPropertySheet* first, const ShaderPropertySheet* second, FastPropertyName name)
{
    return ShaderValueLookupDetail::LookupValue(first, second, name, kShaderPropVector);
}

ShaderValueRef GetShaderMatrixValue(const ShaderPropertySheet* first, const ShaderPropertySheet* second, FastPropertyName name)
{
    return ShaderValueLookupDetail::LookupValue(first, second, name, kShaderPropMatrix);
}

ShaderValueRef GetShaderTextureValue(const ShaderPropertySheet* first, const ShaderPropertySheet* second, FastPropertyName name,
    int dimension, bool flag)
{
    using namespace ShaderValueLookupDetail;
    // Held by reference because its address is returned to the caller; a local copy would dangle.
    const BuiltinTextureBinding& fallback = GetBuiltinDefaultTextureBinding(dimension, flag);
    if (name.index == -1)
        return MakeRef(&fallback, -1, 1, kShaderValueNoProperty);
    // A dimension outside 1 to 6 matches no texture.
    if (dimension >= kTexDimAny && dimension <= kTexDimCubeArray)
    {
        ShaderValueRef ref;
        // Built-in textures come first here. A built-in id whose entry is empty or of another
        // dimension still falls through to the sheets, unlike in LookupValue.
        if (FindBuiltinTexture(name.index, dimension, ref) ||
            FindTextureInSheet(first, name, dimension, kShaderValueFirstSheet, ref) ||
            FindTextureInSheet(second, name, dimension, kShaderValueSecondSheet, ref))
            return ref;
    }
    return MakeRef(&fallback, -1, 1, kShaderValueNotFound);
}

ShaderValueRef GetShaderBufferValue(const ShaderPropertySheet* first, const ShaderPropertySheet* second, FastPropertyName name)
{
    using namespace ShaderValueLookupDetail;
    if (name.index == -1)
        return MakeRef(DefaultValueOfType(kShaderPropBuffer), -1, 1, kShaderValueNoProperty);
    // The array is indexed by the source value itself, so kShaderValueFirstSheet and
    // kShaderValueSecondSheet must stay 0 and 1.
    const ShaderPropertySheet* sheets[2] = {first, second};
    for (int32_t source = kShaderValueFirstSheet; source <= kShaderValueSecondSheet; ++source)
    {
        ShaderValueRef ref;
        if (!FindInSheet(sheets[source], name, kShaderPropBuffer, source, ref))
            continue;
        ComputeBufferID handle;
        std::memcpy(&handle, ref.value, sizeof(handle));
        // A zero handle in the first sheet does not hide the second: with 0 in the first and 7 in
        // the second, the result is the 7 with source 1.
        if (handle != 0)
            return ref;
    }
    return MakeRef(DefaultValueOfType(kShaderPropBuffer), -1, 1, kShaderValueNotFound);
}

ShaderTextureValue MakeDeclaredTextureValue(const SerializedTextureProperty& declaration)
{
    ShaderTextureValue value;
    value.declaredDim = declaration.m_TexDim;
    // The name is stored as an id. FindTextureInSheet later passes it to FindBuiltinTexture when
    // the property has no usable texture, so a name that is not a built-in texture leads to no
    // default there.
    value.defaultName = MakePropertyNameNow(declaration.m_DefaultName.c_str()).index;
    return value;
}

void MakeTextureBinding(const void* textureValue, int textureUnit, int samplerIndex, bool samplerMultisampled,
    ShaderTextureBinding& binding)
{
    // Works for both a sheet's texture value and a device entry, since just the shared head is
    // read.
    const ShaderValueLookupDetail::TextureValueHead head = ShaderValueLookupDetail::ReadTextureValueHead(textureValue);
    binding.textureUnit = textureUnit;
    binding.samplerIndex = samplerIndex;
    const bool textureMultisampled = head.multisampled != 0;
    if (textureMultisampled != samplerMultisampled)
    {
        ErrorString(textureMultisampled
                ? "A multisampled texture being bound to a non-multisampled sampler. Disabling in order to avoid undefined behavior. Please use Texture2DMS in the shader."
                : "A non-multisampled texture being bound to a multisampled sampler. Disabling in order to avoid undefined behavior. Please enable the bindMS flag on the texture.");
        binding.multisampled = textureMultisampled ? 1 : 0;
        // The rejected texture's dimension still chooses the default, so the unit gets a default
        // made for that dimension.
        binding.texID = GetBuiltinDefaultTextureID(head.texDim);
        return;
    }
    binding.multisampled = samplerMultisampled ? 1 : 0;
    // An invalid id is not an error: it silently binds the default for the value's dimension.
    binding.texID = head.texID.IsValid() ? head.texID : GetBuiltinDefaultTextureID(head.texDim);
}

void WriteShaderTimeValues(BuiltinShaderParamValues& values, float time, float deltaTime, float smoothDeltaTime)
{
    const float t = time;
    const float dt = ShaderValueLookupDetail::ClampDeltaTime(deltaTime);
    const float sdt = ShaderValueLookupDetail::ClampDeltaTime(smoothDeltaTime);
    const float kPi = 3.1415927f;
    // A time of 10 gives 0.5, 10, 20 and 30.
    values.GetWritableVectorParam(kShaderVecTime) = BuiltinShaderVector{t / 20.0f, t, t * 2.0f, t * 3.0f};
    values.GetWritableVectorParam(kShaderVecSinTime) =
        BuiltinShaderVector{std::sin(t / 8.0f), std::sin(t / 4.0f), std::sin(t / 2.0f), std::sin(t)};
    values.GetWritableVectorParam(kShaderVecCosTime) =
        BuiltinShaderVector{std::cos(t / 8.0f), std::cos(t / 4.0f), std::cos(t / 2.0f), std::cos(t)};
    // Wrapping at pi keeps the values small however long the time runs. A time of 4 gives about
    // 0.858, 1.717, 2.575 and 0.292; a negative time gives results of zero or below, as fmod keeps
    // the sign.
    values.GetWritableVectorParam(kShaderVecPiTime) =
        BuiltinShaderVector{std::fmod(t, kPi), std::fmod(t * 2.0f, kPi), std::fmod(t * 3.0f, kPi), std::fmod(t * 4.0f, kPi)};
    // Each delta is followed by its reciprocal, so 0.02 is stored as 0.02 and 50. The divisions
    // rely on the clamping above.
    values.GetWritableVectorParam(kShaderVecDeltaTime) = BuiltinShaderVector{dt, 1.0f / dt, sdt, 1.0f / sdt};
    values.SetChanged(true);
}

void SetShaderTimeValues(float time)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    TimeManager* timeManager = GetTimeManagerIfExists();
    // A negative argument asks for the time manager's clock, so a negative time cannot be passed
    // through here; WriteShaderTimeValues accepts one.
    if (time < 0.0f)
        time = timeManager != nullptr ? static_cast<float>(timeManager->GetTimeSinceLevelLoad()) : 0.0f;
    // Without a time manager the zero deltas are raised to 0.005 by the clamp in
    // WriteShaderTimeValues.
    const float deltaTime = timeManager != nullptr ? timeManager->GetDeltaTime() : 0.0f;
    const float smoothDeltaTime = timeManager != nullptr ? timeManager->GetSmoothDeltaTime() : 0.0f;
    WriteShaderTimeValues(device->GetBuiltinParamValues(), time, deltaTime, smoothDeltaTime);
}
