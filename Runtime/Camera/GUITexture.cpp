/*
 * Turns a screen rectangle, a texture and border sizes into a small triangle mesh and draws it
 * with the passes of a material. The two short DrawGUITexture forms fill in defaults and call the
 * long one, which writes the shader values into the material, builds the geometry, copies it into
 * a chunk of the dynamic buffer and draws that chunk for the chosen passes. Snapping reads the
 * shared GUI transform, so SetGUITransform has to run before the draw it is meant to affect. The
 * two built-in materials are shared too: they are found by instance id, made when first asked for
 * and kept until the clean-up.
 */
#include "Runtime/Camera/GUITexture.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/Format.h"

namespace GUITextureDetail
{
constexpr const char* kGUITextureShader = "Hidden/Internal-GUITexture";
constexpr const char* kGUIRoundedRectShader = "Hidden/Internal-GUIRoundedRect";
// Textures whose usage mode keeps their content unscaled even when padded.
constexpr int kUsageModeAlwaysPadded = 6;

// The three members change together in SetGUITransform. The flag lets snapping skip both matrix
// products in the common untransformed case.
struct GUITransformState
{
    Matrix4x4f matrix = MathConstants::Identity4x4();
    Matrix4x4f inverse = MathConstants::Identity4x4();
    bool identity = true;
};
GUITransformState g_Transform;

// The materials by instance id: a material destroyed behind our back (a test's clean-up, a
// scene unload that swept it) is made again rather than used after it went.
int32_t g_TextureMaterialID = 0;
// Initialised for its side effect: the address of the id is registered during static
// initialisation, before a draw can store anything in it.
[[maybe_unused]] const bool g_TextureMaterialIDForgotten = RegisterRunTimeIDCache(&g_TextureMaterialID);
int32_t g_RoundedRectMaterialID = 0;
[[maybe_unused]] const bool g_RoundedRectMaterialIDForgotten = RegisterRunTimeIDCache(&g_RoundedRectMaterialID);

// Gives null for id 0, for an id that no longer resolves and for one that resolves to another
// class. The class check is what makes the static_cast valid.
Material* GUIMaterialFromID(int32_t id)
{
    Object* object = id != 0 ? Object::IDToPointer(id) : nullptr;
    return object != nullptr && object->IsDerivedFrom(&ClassType::Material) ? static_cast<Material*>(object) : nullptr;
}

// Returns the cached material or makes one and stores its id in the caller's slot.
Material* GetOrCreateGUIMaterial(int32_t& id, const char* shaderName)
{
    if (Material* existing = GUIMaterialFromID(id))
        return existing;
    // Cleared before the attempt, so a missing shader or a failed creation leaves the slot empty
    // and the next call tries again.
    id = 0;
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader(shaderName) : nullptr;
    if (shader == nullptr)
        return nullptr;
    Material* material = Material::CreateMaterial(shader, kBuiltinMaterialHideFlags);
    if (material != nullptr)
        id = material->GetInstanceID();
    return material;
}

// Looked up at each draw: the run's name registry may be replaced (tests do), and a lookup of
// an existing name is cheap.
struct GUIPropertyNames
{
    FastPropertyName mainTex, rect, borderWidths, cornerRadiuses;
    GUIPropertyNames()
    {
        mainTex.index = GetPropertyNameId("_MainTex");
        rect.index = GetPropertyNameId("_Rect");
        borderWidths.index = GetPropertyNameId("_BorderWidths");
        cornerRadiuses.index = GetPropertyNameId("_CornerRadiuses");
    }
};

// m × (x, y, 1, 1), x and y taken.
Vector2f TransformGUIPoint(const Matrix4x4f& m, float x, float y)
{
    // With z fixed at 1, column 2 adds to the result just as the translation in column 3 does.
    // Rows 2 and 3 are not evaluated, so there is no perspective divide.
    return Vector2f(m.Get(0, 0) * x + m.Get(0, 1) * y + m.Get(0, 2) + m.Get(0, 3), m.Get(1, 0) * x + m.Get(1, 1) * y + m.Get(1, 2) + m.Get(1, 3));
}

bool IsGUIIdentity(const Matrix4x4f& m)
{
    // Compares bits, not values: a matrix holding -0.0 where the identity has 0.0 counts as a
    // transform and takes the general path.
    return std::memcmp(m.GetPtr(), MathConstants::Identity4x4().GetPtr(), sizeof(float) * 16) == 0;
}

float RoundGUIPixel(float v)
{
    // Halves go up on both sides of zero: 2.5 gives 3 and -2.5 gives -2. std::round would give -3
    // for the latter, making the step around zero uneven.
    return std::floor(v + 0.5f);
}

float ClampGUIValue(float value, float low, float high)
{
    // The low bound wins when the bounds cross: a value of 4 between 0 and -5 gives 0. The callers
    // below rely on this for rectangles of negative size, where std::clamp would be undefined.
    return std::max(low, std::min(value, high));
}

bool IsGUIPowerOfTwo(int value)
{
    // The sign test comes first because the lowest int, cast to unsigned, also has a single bit
    // set.
    return value > 0 && std::has_single_bit(static_cast<unsigned>(value));
}

// Two triangles for each of the nine cells of a 4 by 4 vertex grid, numbered 4 * row + column. The
// first cell uses 0, 4, 1 and 1, 4, 5. The vertex loop in BuildGUITextureGeometry must keep this
// numbering.
constexpr uint16_t kNineSliceIndices[54] = {0, 4, 1, 1, 4, 5, 1, 5, 2, 2, 5, 6, 2, 6, 3, 3, 6, 7, 4, 8, 5, 5, 8, 9, 5, 9, 6, 6, 9, 10, 6, 10, 7,
    7, 10, 11, 8, 12, 9, 9, 12, 13, 9, 13, 10, 10, 13, 14, 10, 14, 11, 11, 14, 15};
// The same winding as a cell of the grid above, with vertices 2 and 3 standing where 4 and 5 stand
// there.
constexpr uint16_t kQuadIndices[6] = {0, 2, 1, 1, 2, 3};

// The main texture's scale: a padded non-power-of-two texture samples only its content.
Vector2f MainTextureScale(const Texture& texture)
{
    const int contentW = texture.GetDataWidth(), contentH = texture.GetDataHeight();
    const int allocatedW = texture.GetGLWidth(), allocatedH = texture.GetGLHeight();
    // One of these is enough for an unscaled texture: both content sides a power of two, a
    // dimension other than 2D, support for other sizes, or the always-padded usage mode.
    if ((IsGUIPowerOfTwo(contentW) && IsGUIPowerOfTwo(contentH)) || texture.GetDimension() != kTexDim2D || texture.IsNPOTSupported() ||
        texture.GetUsageMode() == kUsageModeAlwaysPadded)
        return Vector2f(1.0f, 1.0f);
    // The number of halvings applied to both sizes. It stays 0 without mipmaps or quality
    // settings, and the clamp to 30 keeps the shifts below defined for an int.
    int limit = 0;
    if (texture.HasMipMap())
        if (const QualitySettings* quality = GetQualitySettingsIfExists())
            limit = std::clamp(quality->GetCurrent().textureQuality, 0, 30);
    const auto ratio = [limit](int content, int allocated) {
        // Both sizes are shifted before the division, because the truncation matters: content 100
        // in 128 gives 0.78125 with limit 0, but 12 / 16 = 0.75 with limit 3. An allocation
        // shifted down to 0 gives 1 instead of a division by zero.
        const int a = allocated >> limit;
        return a < 1 ? 1.0f : static_cast<float>(content >> limit) / static_cast<float>(a);
    };
    return Vector2f(ratio(contentW, allocatedW), ratio(contentH, allocatedH));
}
} // namespace GUITextureDetail

using namespace GUITextureDetail;

// ---- the GUI transform and pixel snapping ----

void SetGUITransform(const Matrix4x4f& matrix)
{
    g_Transform.matrix = matrix;
    g_Transform.identity = IsGUIIdentity(matrix);
    // The identity needs no inversion. A matrix that cannot be inverted also gets the identity as
    // its inverse, while the flag stays false, so a snapped point is then the rounded transformed
    // point itself.
    if (g_Transform.identity || !InvertMatrix4x4Full(matrix, g_Transform.inverse))
        g_Transform.inverse = MathConstants::Identity4x4();
}

const Matrix4x4f& GetGUITransform()
{
    // A reference to the shared state: a later SetGUITransform changes what the caller sees
    // through it, so copy the matrix to restore it afterwards.
    return g_Transform.matrix;
}

bool IsGUITransformIdentity()
{
    return g_Transform.identity;
}

Vector2f SnapPointToPixels(const Vector2f& p)
{
    if (g_Transform.identity)
        return Vector2f(RoundGUIPixel(p.x), RoundGUIPixel(p.y));
    // Rounds where the point lands on screen and maps it back, so the result need not be whole.
    // Under a plain scale of 2, x = 10.3 becomes 20.6, rounds to 21 and returns as 10.5.
    const Vector2f q = TransformGUIPoint(g_Transform.matrix, p.x, p.y);
    return TransformGUIPoint(g_Transform.inverse, RoundGUIPixel(q.x), RoundGUIPixel(q.y));
}

Rectf SnapRectToPixels(const Rectf& r)
{
    if (g_Transform.identity)
    {
        // The edges are rounded, not the width, so rectangles that share an edge still share it
        // afterwards. With x = 0.4 and width 1.2 the edges go to 0 and 2, giving width 2, where
        // rounding the width alone would give 1.
        const float x0 = RoundGUIPixel(r.x), y0 = RoundGUIPixel(r.y);
        return Rectf{x0, y0, RoundGUIPixel(r.x + r.width) - x0, RoundGUIPixel(r.y + r.height) - y0};
    }
    const Vector2f a = SnapPointToPixels(Vector2f(r.x, r.y));
    const Vector2f b = SnapPointToPixels(Vector2f(r.x + r.width, r.y + r.height));
    return Rectf{a.x, a.y, b.x - a.x, b.y - a.y};
}

// ---- geometry and shader values ----

void BuildGUITextureGeometry(const Rectf& screenRect, const Vector2f& texelSize, const Vector2f& contentSize, const Rectf& source, int left,
    int right, int top, int bottom, ColorRGBA32 color, float borderScale, GUITextureGeometry& out)
{
    // The share of the allocated texture that the content fills, for example 100 / 128 = 0.78125.
    // The source rectangle is a fraction of the content, so it is multiplied by this share to get
    // texture coordinates.
    const float uScale = texelSize.x * contentSize.x, tScale = texelSize.y * contentSize.y;
    const float u0 = uScale * source.x, u1 = uScale * (source.x + source.width);
    const float t0 = tScale * source.y, t1 = tScale * (source.y + source.height);
    // Only positions are snapped. The texture coordinates keep their exact values, so the image
    // stretches slightly to fit the snapped rectangle.
    const Rectf snapped = SnapRectToPixels(screenRect);
    const float x0 = snapped.x, y0 = snapped.y, x1 = x0 + snapped.width, y1 = y0 + snapped.height;
    if (left == 0 && right == 0 && top == 0 && bottom == 0)
    {
        out.vertexCount = 4;
        out.indexCount = 6;
        // The larger screen y is paired with the smaller texture coordinate t0, so source y = 0
        // lies on the rectangle's y + height edge. The nine-slice path pairs Y and V the same way.
        out.vertices[0] = {x0, y1, 0.0f, color, u0, t0};
        out.vertices[1] = {x1, y1, 0.0f, color, u1, t0};
        out.vertices[2] = {x0, y0, 0.0f, color, u0, t1};
        out.vertices[3] = {x1, y0, 0.0f, color, u1, t1};
        std::memcpy(out.indices, kQuadIndices, sizeof(kQuadIndices));
        return;
    }
    // The inner border lines need their own snapping, since whole border sizes added to a snapped
    // edge can still fall between pixels under a transform. With scale 1.5, x0 = 0 and left = 1,
    // the line lands at 1.5, rounds to 2 and returns as about 1.33.
    const Vector2f a = SnapPointToPixels(Vector2f(x0 + static_cast<float>(left), y1 - static_cast<float>(bottom)));
    const Vector2f b = SnapPointToPixels(Vector2f(x1 - static_cast<float>(right), y0 + static_cast<float>(top)));
    const float X[4] = {x0, a.x, b.x, x1};
    const float Y[4] = {y1, a.y, b.y, y0};
    const float s = borderScale;
    // Borders are measured in texels, so they are scaled by the texel size and not by the content
    // share. borderScale changes only how much texture a border samples: 8 texels of 64 cover
    // 0.125 at scale 1 and 0.25 at scale 2, while the border's screen size stays at 8 units.
    const float U[4] = {u0, u0 + static_cast<float>(left) * texelSize.x * s, u1 - static_cast<float>(right) * texelSize.x * s, u1};
    const float V[4] = {t0, t0 + static_cast<float>(bottom) * texelSize.y * s, t1 - static_cast<float>(top) * texelSize.y * s, t1};
    out.vertexCount = 16;
    out.indexCount = 54;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            out.vertices[4 * row + column] = {X[column], Y[row], 0.0f, color, U[column], V[row]};
    std::memcpy(out.indices, kNineSliceIndices, sizeof(kNineSliceIndices));
}

GUITextureShaderValues ComputeGUITextureShaderValues(const Rectf& r, const Vector4f& widths, const Vector4f& radii)
{
    GUITextureShaderValues values;
    values.rect = Vector4f(r.x, r.y, std::max(r.width, 0.0f), std::max(r.height, 0.0f));
    // A radius may reach half the shorter side, where two corners meet: in a 100 by 40 rectangle a
    // radius of 30 becomes 20. A negative size makes the limit negative, and the clamp then gives
    // 0.
    const float limit = std::min(r.width * 0.5f, r.height * 0.5f);
    values.cornerRadiuses = Vector4f(ClampGUIValue(radii.x, 0.0f, limit), ClampGUIValue(radii.y, 0.0f, limit), ClampGUIValue(radii.z, 0.0f, limit), ClampGUIValue(radii.w, 0.0f, limit));
    // Four zero widths mean a filled rectangle, so the border is made as large as the rectangle
    // itself. As soon as one width is set, the zeros among the others stay zero.
    if (widths.x == 0.0f && widths.y == 0.0f && widths.z == 0.0f && widths.w == 0.0f)
        values.borderWidths = Vector4f(r.width, r.height, r.width, r.height);
    else
    {
        // The clamped radii must be used here. With width 100 and a radius of 150 cut to 20, a
        // border may be up to 80 wide, while the raw radius would give a limit of -50 and remove
        // the border.
        const Vector4f& c = values.cornerRadiuses;
        values.borderWidths = Vector4f(ClampGUIValue(widths.x, 0.0f, r.width - c.x), ClampGUIValue(widths.y, 0.0f, r.height - c.y),
            ClampGUIValue(widths.z, 0.0f, r.width - c.z), ClampGUIValue(widths.w, 0.0f, r.height - c.w));
    }
    return values;
}

// ---- drawing ----

Material* GetGUITextureMaterial()
{
    return GetOrCreateGUIMaterial(g_TextureMaterialID, kGUITextureShader);
}

Material* GetGUIRoundedRectMaterial()
{
    return GetOrCreateGUIMaterial(g_RoundedRectMaterialID, kGUIRoundedRectShader);
}

void CleanupGUITextureMaterials()
{
    // Each id goes back to 0 even if its material is already gone, so the next getter call makes a
    // new one.
    for (int32_t* id : {&g_TextureMaterialID, &g_RoundedRectMaterialID})
    {
        if (Material* material = GUIMaterialFromID(*id))
            DestroyObjectHighLevel(material, true);
        *id = 0;
    }
}

void DrawGUITexture(const Rectf& screenRect, Texture* texture, const Rectf& sourceRect, int left, int right, int top, int bottom,
    ColorRGBA32 color, float borderScale, const Vector4f& borderWidths, const Vector4f& cornerRadiuses, Material* material, int pass)
{
    // Both materials are requested before the argument checks, so even a call that fails on a null
    // texture creates them when their shaders are found.
    Material* textureMaterial = GetGUITextureMaterial();
    GetGUIRoundedRectMaterial();
    if (texture == nullptr)
    {
        ErrorString("DrawGUITexture: texture is null");
        return;
    }
    if (material == nullptr)
        material = textureMaterial;
    if (material == nullptr)
    {
        ErrorString(Format("DrawGUITexture: the shader \"%s\" is missing", kGUITextureShader));
        return;
    }
    // Checked before any property is written, so a call with a bad pass number leaves the material
    // untouched.
    const int passCount = material->GetPassCount();
    if (pass >= passCount)
    {
        ErrorString(Format("Invalid pass number (%d) for Graphics.DrawTexture. Material=%s, npasses=%d", pass, material->GetName(), passCount));
        return;
    }

    // Written into the material's own sheet, where they stay after the call.
    const GUIPropertyNames names;
    material->SetTexture(names.mainTex, texture);
    material->SetTextureScaleAndOffset(names.mainTex, MainTextureScale(*texture), Vector2f(0.0f, 0.0f));
    // Computed from the rectangle as passed in, while the geometry further down uses the snapped
    // one.
    const GUITextureShaderValues values = ComputeGUITextureShaderValues(screenRect, borderWidths, cornerRadiuses);
    // Each upload reads four floats starting at x, so it depends on Vector4f keeping x, y, z and w
    // next to each other.
    material->SetFloatArray(names.rect, &values.rect.x, 4);
    material->SetFloatArray(names.cornerRadiuses, &values.cornerRadiuses.x, 4);
    material->SetFloatArray(names.borderWidths, &values.borderWidths.x, 4);

    GfxDevice* device = GetGfxDevice();
    MeshVertexFormat* format = GetScreenSpaceVertexFormat();
    ShaderPassContext* context = GetSharedPassContext();
    if (device == nullptr || format == nullptr || context == nullptr)
        return;
    GUITextureGeometry geometry;
    BuildGUITextureGeometry(screenRect, texture->GetTexelSize(),
        Vector2f(static_cast<float>(texture->GetDataWidth()), static_cast<float>(texture->GetDataHeight())), sourceRect, left, right, top, bottom,
        color, borderScale, geometry);
    DynamicVBO& vbo = device->GetDynamicVBO();
    DynamicVBOChunkHandle chunk;
    // The chunk is requested with the exact counts that are copied and released below, so the
    // three must change together.
    if (!vbo.GetChunk(sizeof(ScreenSpaceVertex), static_cast<uint32_t>(geometry.vertexCount), 2, static_cast<uint32_t>(geometry.indexCount),
            kPrimitiveTriangles, chunk) ||
        chunk.vertexPointer == nullptr || chunk.indexPointer == nullptr)
        return;
    std::memcpy(chunk.vertexPointer, geometry.vertices, sizeof(ScreenSpaceVertex) * static_cast<size_t>(geometry.vertexCount));
    std::memcpy(chunk.indexPointer, geometry.indices, sizeof(uint16_t) * static_cast<size_t>(geometry.indexCount));
    // Both copies must be finished before this release. The handle stays in use afterwards, and
    // the one upload serves every pass drawn in the loop.
    vbo.ReleaseChunk(chunk, static_cast<uint32_t>(geometry.vertexCount), static_cast<uint32_t>(geometry.indexCount));
    for (int i = 0; i < passCount; ++i)
    {
        // A negative pass lets each index through. With pass = 1 of 3, only i = 1 gets past this
        // test.
        if (pass >= 0 && i != pass)
            continue;
        const int channels = material->SetPass(i, *context, 0);
        // Tested while the value is still signed: after the cast, -1 would look like a mask asking
        // for every channel.
        if (channels < 0)
            continue;
        const uint32_t requested = static_cast<uint32_t>(channels);
        vbo.DrawChunk(chunk, requested, format->GetAvailableChannels(), format->GetVertexDeclaration(requested, nullptr, false), nullptr, 0);
    }
}

void DrawGUITexture(const Rectf& screenRect, Texture* texture, ColorRGBA32 color, Material* material)
{
    // The unit source rectangle selects the whole content, zero borders select the four-vertex
    // path, and pass -1 draws all passes. The border scale has no effect without borders.
    DrawGUITexture(screenRect, texture, Rectf{0.0f, 0.0f, 1.0f, 1.0f}, 0, 0, 0, 0, color, 1.0f, Vector4f(0.0f, 0.0f, 0.0f, 0.0f),
        Vector4f(0.0f, 0.0f, 0.0f, 0.0f), material, -1);
}

void DrawGUITexture(const Rectf& screenRect, Texture* texture, int left, int right, int top, int bottom, float borderScale, ColorRGBA32 color,
    Material* material)
{
    // The long form takes the colour before the border scale, the reverse of this overload's own
    // parameter order.
    DrawGUITexture(screenRect, texture, Rectf{0.0f, 0.0f, 1.0f, 1.0f}, left, right, top, bottom, color, borderScale,
        Vector4f(0.0f, 0.0f, 0.0f, 0.0f), Vector4f(0.0f, 0.0f, 0.0f, 0.0f), material, -1);
}
