// The vertex the camera's screen-space drawing writes (GUI textures, halos, lens flares):
// position, 8-bit colour and one texture coordinate, 24 bytes, with its static vertex format.
// Main thread (the format resolves at graphics start).
#pragma once

#include <cstdint>

#include "Runtime/Math/Color.h"

struct ScreenSpaceVertex
{
    float x, y, z;
    ColorRGBA32 color;
    float u, v;
};
static_assert(sizeof(ScreenSpaceVertex) == 24, "screen-space vertices are 24 bytes");

// Position, colour and the first texture coordinate.
inline constexpr uint32_t kScreenSpaceVertexChannels = 13;

class MeshVertexFormat;
/// The format of ScreenSpaceVertex; null while graphics is not running.
MeshVertexFormat* GetScreenSpaceVertexFormat();

class Material;
/// The material over the graphics settings' built-in shader of that type (a
/// GraphicsSettings::BuiltinShaderType), kept by instance id in `materialID` and re-targeted when
/// the setting names another shader; null while the shader is missing or has no pass.
Material* GetBuiltinEffectMaterial(int builtinType, int32_t& materialID);
/// Destroys a material GetBuiltinEffectMaterial made (nothing for 0) and clears the id.
void DestroyBuiltinEffectMaterial(int32_t& materialID);
