/*
 * Derives upright billboard axes from a view matrix and writes them, with the viewer position and
 * an angle, to three built-in shader vectors; a keyword selects facing the camera position.
 * BillboardParametersScope saves that state when constructed, Set overwrites it, and the
 * destructor puts it back if Set ran. The keyword index is cached in globals shared by all
 * callers.
 */
#include "Runtime/Camera/BillboardParameters.h"

#include <cmath>
#include <cstring>

#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace BillboardParametersDetail
{
constexpr float kTwoPi = 6.2831855f;

// The keyword's index, looked up again only when the run's keyword table was replaced.
const ShaderKeywordTable* g_KeywordTable = nullptr;
int g_FaceCameraPosKeyword = -1;

void StoreVector(BuiltinShaderParamValues& block, int index, float x, float y, float z, float w)
{
    block.GetWritableVectorParam(index) = BuiltinShaderVector{x, y, z, w};
}

void SaveVector(const BuiltinShaderParamValues& block, int index, float out[4])
{
    std::memcpy(out, &block.GetVectorParam(index), sizeof(float) * 4);
}

void RestoreVector(BuiltinShaderParamValues& block, int index, const float in[4])
{
    std::memcpy(&block.GetWritableVectorParam(index), in, sizeof(float) * 4);
}
} // namespace BillboardParametersDetail

using namespace BillboardParametersDetail;

// Without a table the result is -1 and the cache is left alone. Tables are told apart by address,
// so the lookup by name runs once per table and not on each call.
int GetBillboardFaceCameraPosKeyword()
{
    const ShaderKeywordTable* table = GetShaderKeywordTable();
    if (table == nullptr)
        return -1;
    if (table != g_KeywordTable)
    {
        g_FaceCameraPosKeyword = GetShaderKeywordIndex("BILLBOARD_FACE_CAMERA_POS");
        g_KeywordTable = table;
    }
    return g_FaceCameraPosKeyword;
}

// Both axes are horizontal in the usual case. For an identity view, z is (0, 0, 1), so the tangent
// is (-1, 0, 0), the normal (0, 0, 1) and the angle atan2(1, 0), about 1.571.
float CalculateBillboardAxes(const Matrix4x4f& view, Vector3f& tangent, Vector3f& normal, float& angle)
{
    // Rows of the rotation part: the viewer's right and back axes in world space.
    const Vector3f x(view.Get(0, 0), view.Get(0, 1), view.Get(0, 2));
    const Vector3f z(view.Get(2, 0), view.Get(2, 1), view.Get(2, 2));
    // z × up; degenerate when looking straight up or down, where the right axis serves.
    const Vector3f c(-z.z, 0.0f, z.x);
    const float lengthSquared = c.x * c.x + c.z * c.z;
    // For a unit z this length squared is 1 - z.y², so the fallback applies within about 0.001
    // radians of vertical.
    if (lengthSquared <= 1e-6f)
        tangent = x;
    else
    {
        const float inverse = 1.0f / std::sqrt(lengthSquared);
        tangent = Vector3f(c.x * inverse, 0.0f, c.z * inverse);
    }
    // up × tangent, normalised.
    normal = Vector3f(tangent.z, 0.0f, -tangent.x);
    // Matters for the fallback tangent, which comes from the matrix unnormalised; the test below
    // avoids dividing by zero.
    const float normalLength = std::sqrt(normal.x * normal.x + normal.z * normal.z);
    if (normalLength > 0.0f)
        normal = Vector3f(normal.x / normalLength, 0.0f, normal.z / normalLength);
    angle = std::atan2(-tangent.x, tangent.z);
    // atan2 can be negative, so a full turn is added: a tangent of (1, 0, 0) gives -1.571, which
    // becomes 4.712.
    if (angle < 0.0f)
        angle += kTwoPi;
    return angle;
}

float SetBillboardParameters(ShaderKeywordSet* keywords, BuiltinShaderParamValues& block, bool faceCameraPosition, const Matrix4x4f& view,
    const Vector3f& viewerPosition)
{
    if (keywords != nullptr)
    {
        const int keyword = GetBillboardFaceCameraPosKeyword();
        if (faceCameraPosition)
            keywords->Enable(keyword);
        else
            keywords->Disable(keyword);
    }
    Vector3f tangent, normal;
    float angle = 0.0f;
    CalculateBillboardAxes(view, tangent, normal, angle);
    StoreVector(block, kShaderVecBillboardTangent, tangent.x, tangent.y, tangent.z, 0.0f);
    StoreVector(block, kShaderVecBillboardNormal, normal.x, normal.y, normal.z, 0.0f);
    StoreVector(block, kShaderVecBillboardCameraParams, viewerPosition.x, viewerPosition.y, viewerPosition.z, angle);
    block.SetChanged(true);
    return angle;
}

// Keeps pointers to the keyword set and the block, so both must outlive the scope.
BillboardParametersScope::BillboardParametersScope(ShaderKeywordSet* keywords, BuiltinShaderParamValues& block)
    : m_Keywords(keywords), m_Block(&block)
{
    SaveVector(block, kShaderVecBillboardNormal, m_SavedNormal);
    SaveVector(block, kShaderVecBillboardTangent, m_SavedTangent);
    SaveVector(block, kShaderVecBillboardCameraParams, m_SavedCameraParams);
    m_SavedKeyword = keywords != nullptr && keywords->IsEnabled(GetBillboardFaceCameraPosKeyword());
}

BillboardParametersScope::~BillboardParametersScope()
{
    // If Set was not called nothing is restored, and changes made by other code during the scope
    // remain.
    if (!m_Modified)
        return;
    if (m_Keywords != nullptr)
    {
        // The index is fetched again instead of stored, so it follows a keyword table replaced
        // during the scope.
        const int keyword = GetBillboardFaceCameraPosKeyword();
        if (m_SavedKeyword)
            m_Keywords->Enable(keyword);
        else
            m_Keywords->Disable(keyword);
    }
    RestoreVector(*m_Block, kShaderVecBillboardNormal, m_SavedNormal);
    RestoreVector(*m_Block, kShaderVecBillboardTangent, m_SavedTangent);
    RestoreVector(*m_Block, kShaderVecBillboardCameraParams, m_SavedCameraParams);
    m_Block->SetChanged(true);
}

// May be called repeatedly; the destructor still restores the values saved at construction.
void BillboardParametersScope::Set(bool faceCameraPosition, const Matrix4x4f& view, const Vector3f& viewerPosition)
{
    SetBillboardParameters(m_Keywords, *m_Block, faceCameraPosition, view, viewerPosition);
    m_Modified = true;
}
