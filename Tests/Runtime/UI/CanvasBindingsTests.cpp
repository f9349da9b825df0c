// The natives of the managed canvas API over real canvases: every call name registered, the
// sorting order narrowed to 16 bits, a canvas's place in the manager's list, and pixel snapping
// on the canvas module's own answers. The receivers are stand-ins holding the native pointer
// where a managed engine object keeps it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Scripting/CanvasBindings.h"
#include "Runtime/Scripting/ScriptingInternalCalls.h"
#include "Runtime/UI/RectTransformUtility.h"
#include "Tests/Runtime/UI/CanvasTestSupport.h"

using namespace CanvasTest;

namespace
{
// The bytes of a managed engine object as far as the natives read it: the native pointer.
struct WrapperStandIn
{
    alignas(16) unsigned char bytes[Scripting::kCachedPtrOffset + sizeof(void*)] = {};
    explicit WrapperStandIn(Object* native) { std::memcpy(bytes + Scripting::kCachedPtrOffset, &native, sizeof(native)); }
    ScriptingObjectPtr Get() { return reinterpret_cast<ScriptingObjectPtr>(bytes); }
};

class CanvasBindingsTest : public CanvasFixture
{
};
} // namespace

TEST(CanvasBindings, EveryCallOfTheCanvasApiIsRegistered)
{
    const char* const canvas[] = {"get_renderMode", "set_renderMode", "get_isRootCanvas", "get_worldCamera", "set_worldCamera",
        "get_scaleFactor", "set_scaleFactor", "get_referencePixelsPerUnit", "set_referencePixelsPerUnit", "get_pixelPerfect",
        "set_pixelPerfect", "get_planeDistance", "set_planeDistance", "get_renderOrder", "get_overrideSorting", "set_overrideSorting",
        "get_sortingOrder", "set_sortingOrder", "get_targetDisplay", "get_sortingLayerID", "set_sortingLayerID", "get_rootCanvas",
        "GetDefaultCanvasMaterial", "GetETC1SupportedCanvasMaterial"};
    const char* const group[] = {"get_alpha", "set_alpha", "get_interactable", "set_interactable", "get_blocksRaycasts",
        "set_blocksRaycasts", "get_ignoreParentGroups"};
    const char* const renderer[] = {"INTERNAL_CALL_SetColor", "INTERNAL_CALL_GetColor", "INTERNAL_CALL_EnableRectClipping",
        "DisableRectClipping", "set_hasPopInstruction", "get_materialCount", "set_materialCount", "SetMaterial", "set_popMaterialCount",
        "SetPopMaterial", "SetTexture", "SetAlphaTexture", "SetMesh", "Clear", "SplitUIVertexStreamsInternal", "SplitIndicesStreamsInternal",
        "CreateUIVertexStreamInternal", "get_cull", "set_cull", "get_absoluteDepth", "get_hasMoved"};
    const char* const utility[] = {"INTERNAL_CALL_RectangleContainsScreenPoint", "INTERNAL_CALL_PixelAdjustPoint",
        "INTERNAL_CALL_PixelAdjustRect"};
    const char* const profiler[] = {"BeginSample", "EndSample", "AddMarker"};
    std::vector<std::string> names;
    for (const char* n : canvas)
        names.push_back(std::string("OndrelEngine.Canvas::") + n);
    for (const char* n : group)
        names.push_back(std::string("OndrelEngine.CanvasGroup::") + n);
    for (const char* n : renderer)
        names.push_back(std::string("OndrelEngine.CanvasRenderer::") + n);
    for (const char* n : utility)
        names.push_back(std::string("OndrelEngine.RectTransformUtility::") + n);
    for (const char* n : profiler)
        names.push_back(std::string("OndrelEngine.UISystemProfilerApi::") + n);
    ASSERT_EQ(names.size(), 58u);
    for (const std::string& name : names)
    {
        const int index = FindInternalCallIndex(name.c_str());
        ASSERT_GE(index, 0) << name;
        EXPECT_NE(GetInternalCallRegistrationList().GetRoutine(static_cast<size_t>(index)), nullptr) << name;
    }
}

TEST_F(CanvasBindingsTest, SortingOrderRenderOrderAndSnapping)
{
    GameObject* root = MakeUIObject("root");
    GameObject* nested = MakeUIObject("nested", root);
    Canvas* rootCanvas = AddCanvas(*root);
    Canvas* nestedCanvas = Add<Canvas>(*nested, ClassType::Canvas);
    Activate(*root);
    Frame();
    WrapperStandIn rootSelf(rootCanvas), nestedSelf(nestedCanvas);

    // The managed int32 is narrowed to the stored int16.
    CanvasBindings::Canvas_set_sortingOrder(rootSelf.Get(), 40000);
    EXPECT_EQ(CanvasBindings::Canvas_get_sortingOrder(rootSelf.Get()), -25536);
    EXPECT_EQ(rootCanvas->GetOwnSortingOrder(), -25536);
    // A nested canvas that does not override sorting is in no list: the list's length.
    const int32_t listed = CanvasBindings::Canvas_get_renderOrder(rootSelf.Get());
    EXPECT_EQ(listed, manager->IndexOf(*rootCanvas));
    EXPECT_EQ(CanvasBindings::Canvas_get_renderOrder(nestedSelf.Get()), static_cast<int32_t>(manager->GetCanvases().size()));
    EXPECT_FALSE(manager->Contains(*nestedCanvas));

    // Pixel snapping on the canvas's own answers: a pixel-perfect overlay at scale 2 snaps 10.3
    // to the half pixel from its rectangle's minimum; a world-space canvas leaves the point.
    rootCanvas->SetPixelPerfect(true);
    rootCanvas->SetScaleFactor(2.0f);
    Frame();
    RectTransform* rect = static_cast<RectTransform*>(root->QueryTransform());
    const float minimum = rect->GetRect().x;
    Vector2f out;
    WrapperStandIn element(rect);
    CanvasBindings::RectTransformUtility_PixelAdjustPoint(Vector2f(minimum + 10.3f, 0.0f), element.Get(), rootSelf.Get(), out);
    EXPECT_NEAR(out.x, minimum + 10.5f, 1e-3f);
    rootCanvas->SetRenderMode(UI::kRenderModeWorldSpace);
    CanvasBindings::RectTransformUtility_PixelAdjustPoint(Vector2f(minimum + 10.3f, 0.0f), element.Get(), rootSelf.Get(), out);
    EXPECT_FLOAT_EQ(out.x, minimum + 10.3f);
}
