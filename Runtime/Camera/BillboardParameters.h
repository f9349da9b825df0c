// The billboard values shaders read to turn flat geometry towards the viewer: a horizontal
// tangent and normal and the viewer's position with its heading, plus the keyword that makes
// billboards face the viewer's position instead of its plane. Cameras set them in their render
// set-up; shadow-caster renders set them per light view inside a scope that puts the camera's
// back. Main thread, while the render set-up writes the device's built-in block.
#pragma once

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

class BuiltinShaderParamValues;
struct ShaderKeywordSet;

/// The viewer's horizontal tangent and normal from a view matrix, and the heading angle (radians,
/// 0 to 2π) that is also returned. Looking straight up or down the tangent is the view's right
/// axis as it stands (not normalised).
float CalculateBillboardAxes(const Matrix4x4f& view, Vector3f& tangent, Vector3f& normal, float& angle);

/// Writes the three billboard vectors into `block` (marked changed) and sets or clears
/// "BILLBOARD_FACE_CAMERA_POS" in `keywords` (may be null); returns the heading angle.
float SetBillboardParameters(ShaderKeywordSet* keywords, BuiltinShaderParamValues& block, bool faceCameraPosition, const Matrix4x4f& view,
    const Vector3f& viewerPosition);

/// The index of "BILLBOARD_FACE_CAMERA_POS" in the run's keyword table (-1 without a table).
int GetBillboardFaceCameraPosKeyword();

/// Saves the billboard values and keyword at construction; restores them at destruction only
/// when Set was called in between.
class BillboardParametersScope
{
public:
    BillboardParametersScope(ShaderKeywordSet* keywords, BuiltinShaderParamValues& block);
    ~BillboardParametersScope();
    BillboardParametersScope(const BillboardParametersScope&) = delete;
    BillboardParametersScope& operator=(const BillboardParametersScope&) = delete;

    void Set(bool faceCameraPosition, const Matrix4x4f& view, const Vector3f& viewerPosition);

private:
    ShaderKeywordSet* m_Keywords;
    BuiltinShaderParamValues* m_Block;
    float m_SavedNormal[4];
    float m_SavedTangent[4];
    float m_SavedCameraParams[4];
    bool m_SavedKeyword = false;
    bool m_Modified = false;
};
