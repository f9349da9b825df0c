// Textures drawn into screen rectangles for the GUI and scripts (Graphics.DrawTexture): pixel
// snapping under the GUI transform, nine-slicing by borders, vertex colour, rounded-corner and
// border-width values for the rounded-rect shader, and a material pass (all passes for a
// negative one). Draws into the device's dynamic buffer in the projection in force. Main thread.
#pragma once

#include <cstdint>

#include "Runtime/Camera/ScreenSpaceVertex.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"

class Material;
class Texture;

/// The GUI transform: the matrix GUI coordinates are drawn through, its inverse and whether it
/// is the identity (both identity at start-up).
void SetGUITransform(const Matrix4x4f& matrix);
const Matrix4x4f& GetGUITransform();
bool IsGUITransformIdentity();

/// Rounds to whole pixels in screen space (through the GUI transform when it is not identity).
Vector2f SnapPointToPixels(const Vector2f& point);
Rectf SnapRectToPixels(const Rectf& rect);

/// The geometry of one DrawGUITexture: 4 vertices and 6 indices without borders, 16 and 54 with.
struct GUITextureGeometry
{
    ScreenSpaceVertex vertices[16];
    uint16_t indices[54];
    int vertexCount = 0;
    int indexCount = 0;
};
/// `texelSize` is the texture's (1 / allocated size); `contentSize` its content in texels.
void BuildGUITextureGeometry(const Rectf& screenRect, const Vector2f& texelSize, const Vector2f& contentSize, const Rectf& sourceRect,
    int left, int right, int top, int bottom, ColorRGBA32 color, float borderScale, GUITextureGeometry& out);

/// "_Rect", "_CornerRadiuses" and "_BorderWidths" for a screen rectangle (unsnapped).
struct GUITextureShaderValues
{
    Vector4f rect;
    Vector4f cornerRadiuses;
    Vector4f borderWidths;
};
GUITextureShaderValues ComputeGUITextureShaderValues(const Rectf& screenRect, const Vector4f& borderWidths, const Vector4f& cornerRadiuses);

/// Draws `texture` into `screenRect` (see the file comment). A null texture logs
/// "DrawGUITexture: texture is null"; a pass at or past the material's count logs and draws
/// nothing. `material` null takes the GUI-texture material.
void DrawGUITexture(const Rectf& screenRect, Texture* texture, const Rectf& sourceRect, int left, int right, int top, int bottom,
    ColorRGBA32 color, float borderScale, const Vector4f& borderWidths, const Vector4f& cornerRadiuses, Material* material, int pass);
/// The immediate-mode GUI's two forms: the whole texture, without or with borders.
void DrawGUITexture(const Rectf& screenRect, Texture* texture, ColorRGBA32 color, Material* material);
void DrawGUITexture(const Rectf& screenRect, Texture* texture, int left, int right, int top, int bottom, float borderScale, ColorRGBA32 color,
    Material* material);

/// The two built-in GUI materials ("Hidden/Internal-GUITexture", "Hidden/Internal-GUIRoundedRect"),
/// made on first use; null while their shader cannot be found.
Material* GetGUITextureMaterial();
Material* GetGUIRoundedRectMaterial();
/// Destroys both (graphics shutdown and tests).
void CleanupGUITextureMaterials();
