// The GUI's textured-quad and text submissions: DrawGUITexture (one quad in the current GUI
// projection, nine-sliced by its borders) and the text-mesh draw of styles. Submissions are
// validated, handed to the installed GUIDrawRecorder (tests, benchmarks) when there is one, and
// drawn on the current graphics device with the GUI materials (masked by the clip texture matrix
// the clip stack set). Without a device, or while a material's shader cannot be found, nothing
// is drawn (a missing shader is logged once). Main thread only.
#pragma once

#include <cstdint>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"

class Material;
class Texture;
namespace TextRendering
{
class TextMeshGenerator;
}

/// Which of the GUI materials a submission uses.
enum class GUIMaterialKind : int32_t
{
    kTextureClip = 0, // "Hidden/Internal-GUITextureClip"
    kTextureClipText = 1, // "Hidden/Internal-GUITextureClipText"
    kTextureBlit = 2, // "Hidden/Internal-GUITextureBlit"
    kRoundedRect = 3, // "Hidden/Internal-GUIRoundedRect"
};

/// The built-in white texture's stand-in id for cursor, selection and underline quads.
inline constexpr int32_t kGUIWhiteTextureID = -1;

struct GUITextureDraw
{
    Rectf screenRect;
    int32_t textureID; // instance id, or kGUIWhiteTextureID
    Rectf sourceRect;  // in texture coordinates
    int32_t left, right, top, bottom; // nine-slice borders in pixels
    ColorRGBAf color;
    GUIMaterialKind material;
    Rectf clipRect; // the clip rect in force (local GUI coordinates)
};

struct GUITextDraw
{
    const TextRendering::TextMeshGenerator* generator;
    Vector2f position; // where the generator's mesh is placed (snapped)
    int32_t fontTextureID;
    Rectf clipRect;
};

class GUIDrawRecorder
{
public:
    virtual ~GUIDrawRecorder() = default;
    virtual void OnTexture(const GUITextureDraw& draw) = 0;
    virtual void OnText(const GUITextDraw& draw) = 0;
};

/// Installs the recorder (null removes it); returns the previous one.
GUIDrawRecorder* SetGUIDrawRecorder(GUIDrawRecorder* recorder);

/// One textured quad; a missing texture is refused with "DrawGUITexture: texture is null".
void DrawGUITexture(const Rectf& screenRect, int32_t textureID, const Rectf& sourceRect, int32_t left, int32_t right, int32_t top,
    int32_t bottom, const ColorRGBAf& color, GUIMaterialKind material);
void DrawGUIText(const TextRendering::TextMeshGenerator& generator, Vector2f position, int32_t fontTextureID);

/// The GUI materials, made from their shaders on first use (null while a shader is missing):
/// "Hidden/Internal-GUITextureClip", "…ClipText", "…Blit" and the graphics side's rounded rect.
Material* GetGUIMaterial(GUIMaterialKind kind);
Material* GetGUITextureClipMaterial();
Material* GetGUITextureClipTextMaterial();
Material* GetGUITextureBlitMaterial();
/// Destroys the three GUI materials made here (GUI clean-up).
void ReleaseGUIMaterials();
/// Lets a missing GUI shader be reported again (GUI clean-up).
void ResetGUIDrawingMessages();

/// The clip rect last set through the clip texture matrix (what later submissions are masked by).
void SetCurrentGUIClipRect(const Rectf& rect);
const Rectf& GetCurrentGUIClipRect();

/// Rounds a rect to whole device pixels (edges rounded, so neighbours stay neighbours).
Rectf GUIRoundRectToPixels(const Rectf& rect);
Vector2f GUIRoundPointToPixels(Vector2f point);
