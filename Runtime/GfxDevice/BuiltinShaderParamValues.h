// The values every shader receives without a material setting them: the built-in vectors,
// matrices and texture bindings, indexed like the built-in name tables. Part of every device;
// follows the device's thread.
#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Matrix4x4.h"

// Vector and matrix indices the device itself maintains or writes.
enum BuiltinShaderVectorParam : int
{
    kShaderVecLightPosition0 = 8,
    kShaderVecWorldSpaceCameraPos = 36,
    kShaderVecProjectionParams = 38,
    kShaderVecScreenParams = 39,
    kShaderVecZBufferParams = 40,
    kShaderVecOrthoParams = 41,
    kShaderVecTime = 74,
    kShaderVecSinTime = 75,
    kShaderVecCosTime = 76,
    kShaderVecPiTime = 77,
    kShaderVecDeltaTime = 78,
    kShaderVecCameraWorldClipPlanes0 = 88, // six: left, right, bottom, top, near, far
    kShaderVecBillboardNormal = 106,
    kShaderVecBillboardTangent = 107,
    kShaderVecBillboardCameraParams = 108,
};
enum BuiltinShaderMatrixParam : int
{
    kShaderMatProj = 0,      // device projection
    kShaderMatView = 1,
    kShaderMatInvView = 2,
    kShaderMatViewProj = 3,
    kShaderMatWorldToCamera = 4,
    kShaderMatCameraToWorld = 5,
    kShaderMatCameraProjection = 16,
    kShaderMatCameraInvProjection = 17,
};

struct BuiltinShaderVector
{
    float x, y, z, w;
};

// One built-in texture: what is bound and what the property declares (1: any dimension).
struct BuiltinTextureBinding
{
    TextureID textureID;
    int32_t textureDimension = 0;
    int32_t declaredDimension = 1;
    int32_t value = 0;
    int32_t flag = 0;
    int32_t samplerIndex = -1;

    bool operator==(const BuiltinTextureBinding& o) const
    {
        return textureID == o.textureID && textureDimension == o.textureDimension && declaredDimension == o.declaredDimension &&
            value == o.value && flag == o.flag && samplerIndex == o.samplerIndex;
    }
};

class BuiltinShaderParamValues
{
public:
    // Every byte zero, except the light positions' x (1.0) and the texture bindings' defaults.
    BuiltinShaderParamValues() { Reset(); }
    void Reset();

    bool IsChanged() const { return m_Changed != 0; }
    void SetChanged(bool changed) { m_Changed = changed ? 1 : 0; }

    const BuiltinShaderVector& GetVectorParam(int index) const { return m_Vectors[index]; }
    BuiltinShaderVector& GetWritableVectorParam(int index) { return m_Vectors[index]; }
    const Matrix4x4f& GetMatrixParam(int index) const { return m_Matrices[index]; }
    Matrix4x4f& GetWritableMatrixParam(int index) { return m_Matrices[index]; }
    const BuiltinTextureBinding& GetTexEnvParam(int index) const { return m_Textures[index]; }
    BuiltinTextureBinding& GetWritableTexEnvParam(int index) { return m_Textures[index]; }

private:
    uint8_t m_Changed;
    BuiltinShaderVector m_Vectors[kBuiltinVectorParamCount];
    Matrix4x4f m_Matrices[kBuiltinMatrixParamCount];
    BuiltinTextureBinding m_Textures[kBuiltinTexEnvParamCount];
};

inline void BuiltinShaderParamValues::Reset()
{
    m_Changed = 0;
    for (BuiltinShaderVector& v : m_Vectors)
        v = BuiltinShaderVector{0.0f, 0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 8; ++i)
        m_Vectors[kShaderVecLightPosition0 + i].x = 1.0f;
    for (Matrix4x4f& m : m_Matrices)
        for (int k = 0; k < 16; ++k)
            m[k] = 0.0f;
    for (BuiltinTextureBinding& t : m_Textures)
        t = BuiltinTextureBinding();
}
