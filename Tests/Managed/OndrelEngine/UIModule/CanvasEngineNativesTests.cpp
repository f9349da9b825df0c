// The canvas module's managed classes over the engine's own natives and components: the sorting
// order narrowed to 16 bits, a nested canvas answering with its root's scale and pixels per unit,
// a canvas renderer outside any canvas, the canvas group's raycast filter, pixel adjustment
// without a canvas, and the layout recursion's child count read again before each child.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Managed/OndrelEngine/CoreModule/GameObject.h"
#include "Managed/OndrelEngine/UIModule/Canvas.h"
#include "Managed/OndrelEngine/UIModule/CanvasGroup.h"
#include "Managed/OndrelEngine/UIModule/CanvasRenderer.h"
#include "Managed/OndrelEngine/UIModule/RectTransformUtility.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/BaseClasses/StaticallyLinkedModules.h"
#include "Runtime/Core/CallbackArray.h"
#include "Tests/Managed/OndrelEngine/CoreModule/ObjectModelTestSupport.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"
#include "Tests/Support/ScriptingTestHarness.h"

namespace CanvasEngineNativesTests
{
using OndrelEngine::Vector2;
using ManagedRect = OndrelEngine::RectTransform;

int g_ChildCountReads = 0;
int32_t (*g_RealChildCount)(ScriptingObjectPtr) = nullptr;

class CanvasEngineNatives : public ::testing::Test
{
protected:
    // The engine's module rows stamp each class with its module, so that its wrappers are made of
    // the module assembly's class.
    ScriptHarness::Harness harness{{OndrelEngine::kUIModuleAssembly}, [](TypeManager&) {
                                       CoreCallbackLists lists;
                                       RegisterStaticallyLinkedModules(lists);
                                   }};
    std::vector<GameObject*> made;

    // The canvas classes join the harness's message table as the player's start-up has them, so
    // that a canvas finds the canvas above it.
    CanvasEngineNatives()
    {
        UI::RectTransform::InitializeClass();
        UI::Canvas::InitializeClass();
        UI::CanvasRenderer::InitializeClass();
        UI::CanvasGroup::InitializeClass();
        GetMessageHandler().ResolveCallbacks();
    }
    ~CanvasEngineNatives() override
    {
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            DestroyObjectHighLevel(*it, true);
        UI::CanvasGroup::CleanupClass();
        UI::CanvasRenderer::CleanupClass();
        UI::Canvas::CleanupClass();
        UI::RectTransform::CleanupClass();
    }
    // A game object with a rect transform under `parent` (none: a root), awake.
    GameObject& Node(const char* name, GameObject* parent = nullptr)
    {
        GameObject& go = ObjectModelTestSupport::NewRectObject(name);
        made.push_back(&go);
        if (parent != nullptr)
            ObjectModelTestSupport::Wrap<ManagedRect>(*go.QueryTransform())
                ->SetParent(ObjectModelTestSupport::Wrap<ManagedRect>(*parent->QueryTransform()), false);
        return go;
    }
    template <class Managed>
    mr::Ref<Managed> Add(GameObject& go, const TypeRecord& type)
    {
        Object* component = Object::Produce(&type, &type, 0, kMemBaseObject, kCreateObjectDefault);
        component->Reset();
        go.AddComponentInternal(static_cast<Component*>(component));
        return ObjectModelTestSupport::Wrap<Managed>(*component);
    }
};

TEST_F(CanvasEngineNatives, CanvasesAnswerFromTheEngine)
{
    GameObject& root = Node("Root");
    GameObject& nested = Node("Nested", &root);
    mr::Ref<OndrelEngine::Canvas> rootCanvas = Add<OndrelEngine::Canvas>(root, ClassType::Canvas);
    mr::Ref<OndrelEngine::Canvas> nestedCanvas = Add<OndrelEngine::Canvas>(nested, ClassType::Canvas);

    // The managed int32 is stored in 16 bits.
    rootCanvas->set_sortingOrder(40000);
    EXPECT_EQ(rootCanvas->get_sortingOrder(), -25536);

    // A nested canvas reports its root's scale and pixels per unit.
    rootCanvas->set_scaleFactor(2.5f);
    rootCanvas->set_referencePixelsPerUnit(64.0f);
    EXPECT_TRUE(rootCanvas->get_isRootCanvas());
    EXPECT_FALSE(nestedCanvas->get_isRootCanvas());
    EXPECT_EQ(nestedCanvas->get_rootCanvas(), rootCanvas);
    EXPECT_EQ(nestedCanvas->get_scaleFactor(), 2.5f);
    EXPECT_EQ(nestedCanvas->get_referencePixelsPerUnit(), 64.0f);
    nestedCanvas->set_scaleFactor(3.0f); // the root's, through the nested canvas
    EXPECT_EQ(rootCanvas->get_scaleFactor(), 3.0f);

    // A canvas renderer outside any canvas has no depth.
    GameObject& loose = Node("Loose");
    mr::Ref<OndrelEngine::CanvasRenderer> renderer = Add<OndrelEngine::CanvasRenderer>(loose, ClassType::CanvasRenderer);
    EXPECT_EQ(renderer->get_absoluteDepth(), -1);

    // The group's raycast filter is its blocks-raycasts flag, wherever the point is.
    mr::Ref<OndrelEngine::CanvasGroup> group = Add<OndrelEngine::CanvasGroup>(nested, ClassType::CanvasGroup);
    for (bool blocks : {true, false, true})
    {
        group->set_blocksRaycasts(blocks);
        for (Vector2 point : {Vector2(0, 0), Vector2(-1e6f, 3e7f), Vector2(128, 64)})
            EXPECT_EQ(group->AcceptsRaycastAt(point, nullptr), blocks);
    }
}

TEST_F(CanvasEngineNatives, PixelAdjustmentWithoutACanvasKeepsThePoint)
{
    GameObject& element = Node("Element");
    const Vector2 point(10.3f, -7.7f);
    const Vector2 adjusted =
        OndrelEngine::RectTransformUtility::PixelAdjustPoint(point, ObjectModelTestSupport::Wrap<OndrelEngine::Transform>(*element.QueryTransform()), nullptr);
    EXPECT_EQ(adjusted.x, point.x);
    EXPECT_EQ(adjusted.y, point.y);
}

TEST_F(CanvasEngineNatives, TheLayoutRecursionReadsTheChildCountBeforeEachChild)
{
    GameObject& root = Node("Root");
    Node("A", &root);
    GameObject& b = Node("B", &root);
    Node("B1", &b);
    g_RealChildCount = reinterpret_cast<int32_t (*)(ScriptingObjectPtr)>(ScriptingTestHarness::RegisteredInternalCall("OndrelEngine.Transform::get_childCount"));
    ASSERT_NE(g_RealChildCount, nullptr);
    g_ChildCountReads = 0;
    ScriptingTestHarness::FakeInternalCall counting{"OndrelEngine.Transform::get_childCount", +[](ScriptingObjectPtr self) {
                                                        ++g_ChildCountReads;
                                                        return g_RealChildCount(self);
                                                    }};
    // Root: 3 reads (two children, then the end); A: 1; B: 2; B1: 1.
    OndrelEngine::RectTransformUtility::MirrorLayoutOnAxis(ObjectModelTestSupport::Wrap<ManagedRect>(*root.QueryTransform()), 0, false, true);
    EXPECT_EQ(g_ChildCountReads, 7);
    g_ChildCountReads = 0;
    OndrelEngine::RectTransformUtility::SwapLayoutAxes(ObjectModelTestSupport::Wrap<ManagedRect>(*root.QueryTransform()), false, true);
    EXPECT_EQ(g_ChildCountReads, 7);
}
} // namespace CanvasEngineNativesTests
