// OndrelEngine.UI.SpriteGraphic: the UI component that draws a sprite inside its rect transform, a
// maskable graphic. It builds the mesh of four draw modes (plain, nine-slice, tiled, filled:
// SpriteMeshBuilders.cpp), picks the material and texture (the split-alpha material for sprites
// whose alpha lives in a separate texture), reports its preferred size to layout, filters pointer
// hits by the alpha of the sprite's pixels, and waits for sprite atlases: a sprite whose texture
// is not loaded is remembered until an atlas that can serve it registers. Interactive controls
// swap its sprite through swapSprite. Main thread (the static scratch arrays and the wait list
// rely on that).
#pragma once

#include "Managed/OndrelEngine/CoreModule/ISerializationCallbackReceiver.h"
#include "Managed/OndrelEngine/CoreModule/Math/Vector4.h"
#include "Managed/OndrelEngine/CoreModule/Sprite.h"
#include "Managed/OndrelEngine/CoreModule/U2D/SpriteAtlas.h"
#include "Managed/OndrelEngine/UI/Layout/LayoutQuery.h"
#include "Managed/OndrelEngine/UI/Masking/MaskableUiGraphic.h"

namespace OndrelEngine::UI
{
namespace SpriteGraphicText
{
inline constexpr const char* kUnreadableTexture = "Alpha hit test of {0} needs a readable sprite texture: {1}";
inline constexpr const char* kTooManyTiles = "Too many sprite tiles on {0}: the tile size is enlarged to stay within 65000 vertices";
inline constexpr const char* kBadPixelsPerUnit = "Sprite pixels per unit of {0} are not a positive number; 1 is used";
} // namespace SpriteGraphicText

enum class SpriteDrawMode : int32_t
{
    Plain = 0,
    NineSlice = 1,
    Repeat = 2,
    Fill = 3,
};

enum class FillStyle : int32_t
{
    Horizontal = 0,
    Vertical = 1,
    QuarterRadial = 2,
    HalfRadial = 3,
    FullRadial = 4,
};

class SpriteGraphic : public MaskableUiGraphic, public ISerializationCallbackReceiver, public LayoutElementSource, public RaycastLocationFilter
{
    MR_CLASS(SpriteGraphic, MaskableUiGraphic)
public:
    using GraphicList = System::Collections::Generic::List<mr::Ref<SpriteGraphic>>;
    using AtlasHandler = U2D::SpriteAtlasManager::AtlasAction;

    mr::Ref<Sprite> sprite;
    mr::Ref<Sprite> swapSprite;
    SpriteDrawMode drawMode;
    bool keepAspect;
    bool drawCentre;
    FillStyle fillStyle;
    float fillFraction;
    bool clockwise;
    int32_t fillStart;
    float alphaHitTestMinimumThreshold;
    bool awaitingAtlas;
    bool badPixelsPerUnitLogged; // one log per graphic for an unusable pixels-per-unit value

    struct Statics
    {
        mr::Ref<Material> alphaSplitMaterial;
        mr::Array<Vector2> sliceEdges;
        mr::Array<Vector2> sliceUvs;
        mr::Ref<GraphicList> graphicsAwaitingAtlas;
        bool atlasHandlerInstalled;
        mr::Ref<AtlasHandler> atlasHandler;
    };
    MR_STATICS(Statics)

public:
    static void cctor();
    void ctor();

    // Properties: every setter but the thresholds acts only on a change.
    mr::Ref<Sprite> get_sprite() { return sprite; }
    void set_sprite(mr::Ref<Sprite> value);
    // The shown sprite: the swap sprite while it is set, else the sprite.
    mr::Ref<Sprite> get_swapSprite() { return get_ShownSprite(); }
    void set_swapSprite(mr::Ref<Sprite> value);
    SpriteDrawMode get_drawMode() { return drawMode; }
    void set_drawMode(SpriteDrawMode value);
    bool get_keepAspect() { return keepAspect; }
    void set_keepAspect(bool value);
    bool get_drawCentre() { return drawCentre; }
    void set_drawCentre(bool value);
    FillStyle get_fillStyle() { return fillStyle; }
    // A different style also resets fillStart to 0.
    void set_fillStyle(FillStyle value);
    float get_fillFraction() { return fillFraction; }
    // Clamped to [0, 1] first.
    void set_fillFraction(float value);
    bool get_clockwise() { return clockwise; }
    void set_clockwise(bool value);
    int32_t get_fillStart() { return fillStart; }
    // Not range-checked: the fill geometry uses the value as it is.
    void set_fillStart(int32_t value);
    float get_alphaHitTestMinimumThreshold() { return alphaHitTestMinimumThreshold; }
    void set_alphaHitTestMinimumThreshold(float value) { alphaHitTestMinimumThreshold = value; }
    float get_eventAlphaThreshold() { return 1.0f - alphaHitTestMinimumThreshold; }
    void set_eventAlphaThreshold(float value) { alphaHitTestMinimumThreshold = 1.0f - value; }

    mr::Ref<Sprite> get_ShownSprite();
    bool get_HasBorder();
    // Sprite pixels per canvas unit; 1 (logged once) where the sprite's or the canvas's value is
    // not a positive finite number.
    float get_PixelsPerUnit();
    static mr::Ref<Material> get_AlphaSplitMaterial();

    mr::Ref<Material> get_material() override;
    void set_material(mr::Ref<Material> value) override { Base::set_material(value); }
    mr::Ref<Texture> get_mainTexture() override;
    void ApplyMaterial() override;
    void OnPopulateMesh(mr::Ref<VertexHelper> builder) override;
    void SizeToContent() override;

    void OnBeforeSerialize() override {}
    // Repairs values loaded from older or hand-edited data.
    void OnAfterDeserialize() override;

    void ComputeHorizontalSizes() override {}
    void ComputeVerticalSizes() override {}
    float MinimumWidth() override { return 0.0f; }
    float PreferredWidth() override;
    float StretchWidth() override { return -1.0f; }
    float MinimumHeight() override { return 0.0f; }
    float PreferredHeight() override;
    float StretchHeight() override { return -1.0f; }
    int32_t SourcePriority() override { return 0; }

    bool IsLocationValid(Vector2 screenPoint, mr::Ref<Camera> eventCamera) override;
    // Borders (left, bottom, right, top, canvas units) scaled to the drawn rect and shrunk to meet.
    Vector4 FitBordersToRect(Vector4 border, Rect drawn);
    // A point from the drawn rect's lower-left corner, in sprite pixels.
    Vector2 MapToSpriteLocal(Vector2 local, Rect drawn);

    // Atlas waiting.
    void WatchIfTextureless();
    static void WatchForAtlas(mr::Ref<SpriteGraphic> graphic);
    static void StopWatching(mr::Ref<SpriteGraphic> graphic);
    static void OnAtlasRegistered(mr::Ref<U2D::SpriteAtlas> atlas);

    // Mesh generation (SpriteMeshBuilders.cpp).
    Vector4 ComputeDrawRect(bool preserveAspect);
    void BuildPlainMesh(mr::Ref<VertexHelper> builder, bool preserveAspect);
    void BuildNineSliceMesh(mr::Ref<VertexHelper> builder);
    void BuildRepeatMesh(mr::Ref<VertexHelper> builder);
    void BuildFillMesh(mr::Ref<VertexHelper> builder, bool preserveAspect);
    static void AppendQuad(mr::Ref<VertexHelper> builder, Vector2 cornerMin, Vector2 cornerMax, Color32 color, Vector2 uvMin, Vector2 uvMax);
    static void AppendQuad(mr::Ref<VertexHelper> builder, mr::Array<Vector3> corners, Color32 color, mr::Array<Vector3> uvs);
    static bool CutQuadRadially(mr::Array<Vector3> corners, mr::Array<Vector3> uvs, float fraction, bool invert, int32_t corner);
    static void CutCorner(mr::Array<Vector3> points, float cos, float sin, bool invert, int32_t corner);

    void OnEnable() override;
    void OnDisable() override;
};
} // namespace OndrelEngine::UI
