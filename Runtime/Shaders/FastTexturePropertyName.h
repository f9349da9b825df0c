// The id of a texture property with the ids of its three companion vectors ("_ST",
// "_TexelSize", "_HDR"), kept by callers that set the same texture property repeatedly so the
// companion names are not built again. A plain value: any thread.
#pragma once

#include "Runtime/Shaders/FastPropertyName.h"

struct FastTexturePropertyName
{
    FastPropertyName name;
    FastPropertyName scaleOffsetName; // name + "_ST"; -1 until known
    FastPropertyName texelSizeName;   // name + "_TexelSize"
    FastPropertyName hdrName;         // name + "_HDR"

    FastTexturePropertyName() = default;
    explicit FastTexturePropertyName(FastPropertyName texName) : name(texName) {}

    /// Sets all four ids from the texture's name.
    void Init(const char* texName);
};
