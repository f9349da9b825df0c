// Finding the value a pass reads for a property id: first in the per-draw sheet, then in the
// pass context's sheet, and for built-in ids in the device's built-in values; the check that
// keeps multisampled textures and samplers apart when binding; and the built-in time values.
// The lookups only read and may run wherever passes are applied; SetShaderTimeValues runs on
// the main thread.
#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

class BuiltinShaderParamValues;
struct SerializedTextureProperty;

// Where a looked-up value came from.
enum ShaderValueSource : int32_t
{
    kShaderValueFirstSheet = 0,
    kShaderValueSecondSheet = 1,
    kShaderValueBuiltin = 2,
    kShaderValueNoProperty = 3, // id -1
    kShaderValueNotFound = 4,   // a static default
};

struct ShaderValueRef
{
    /// The value's bytes: a float, 4 floats, 16 floats, a texture value (its first five fields
    /// as in ShaderTextureValue) or a 32-bit buffer handle. Valid while the source is unchanged.
    const void* value = nullptr;
    int32_t location = -1;  // byte offset in the sheet's values, the built-in index, or -1
    int32_t arraySize = 1;
    int32_t source = kShaderValueNotFound;
};

/// The sheets may be null. Built-in ids read the main device's values (none without a device).
ShaderValueRef GetShaderFloatValue(const ShaderPropertySheet* first, const ShaderPropertySheet* second, FastPropertyName name);
ShaderValueRef GetShaderVectorValue(const ShaderPropertySheet* first, const ShaderPropertySheet* second, FastPropertyName name);
ShaderValueRef GetShaderMatrixValue(const ShaderPropertySheet* first, const ShaderPropertySheet* second, FastPropertyName name);
/// `dimension` is the dimension asked for (1: any); `flag` goes to the default binding.
ShaderValueRef GetShaderTextureValue(const ShaderPropertySheet* first, const ShaderPropertySheet* second, FastPropertyName name,
    int dimension, bool flag);
/// Built-in ids are not looked up; a handle of 0 counts as not found.
ShaderValueRef GetShaderBufferValue(const ShaderPropertySheet* first, const ShaderPropertySheet* second, FastPropertyName name);

/// The starting value of a texture property a shader declares.
ShaderTextureValue MakeDeclaredTextureValue(const SerializedTextureProperty& declaration);

// What a texture parameter of a program binds.
struct ShaderTextureBinding
{
    TextureID texID;
    int32_t textureUnit = 0;
    int32_t samplerIndex = -1;
    uint8_t multisampled = 0;
};

/// Fills the binding of a texture value (see ShaderValueRef::value) for a sampler; a texture
/// and a sampler that disagree about multisampling are reported and bind the default texture.
void MakeTextureBinding(const void* textureValue, int textureUnit, int samplerIndex, bool samplerMultisampled,
    ShaderTextureBinding& binding);

/// Writes "_Time", "_SinTime", "_CosTime", "_PiTime" and "ondrel_DeltaTime" into the main
/// device's built-in values and marks them changed. A negative time takes the time manager's
/// time since the last scene load; the deltas come from the time manager (0 without one).
void SetShaderTimeValues(float time);
/// The same for given values; the deltas are clamped to [0.005, 0.2].
void WriteShaderTimeValues(BuiltinShaderParamValues& values, float time, float deltaTime, float smoothDeltaTime);
