// What the layout group, fitter and scaler tests share: rect-transform objects of a given size,
// the edge positions a placement gave a child, the layout queue's contents, and a tear-down that
// empties the queue.
#pragma once

#include <string>

#include "Managed/OndrelEngine/CoreModule/GameObject.h"
#include "Managed/OndrelEngine/UI/Layout/LayoutRebuildTask.h"
#include "Managed/OndrelEngine/UIModule/Canvas.h"
#include "Runtime/Mono/ScriptingClassLookup.h"
#include "Runtime/Serialize/Json/JsonReadTransfer.h"
#include "Runtime/Serialize/Json/JsonSerialization.h"
#include "Runtime/Serialize/ScriptFields/ScriptFieldHandlerTable.h"
#include "Runtime/Transform/RectTransform.h"
#include "Tests/Managed/OndrelEngine/UI/UiTestSupport.h"
#include "Tests/Support/Managed/UIFixture/LayoutFixture.h"

namespace LayoutTestSupport
{
using namespace UiTestSupport;
using OndrelEngine::Vector2;
using LayoutTestRect = OndrelEngine::RectTransform;

// Reads stored settings into a live component through the script-field JSON reader, as
// JsonUtility's overwrite does: fields the text names change, the others stay. The
// script-field tables the player makes once its assemblies are loaded are made for the call.
template <class T>
inline void OverwriteFromJson(const std::string& text, mr::Ref<T> component)
{
    CreateScriptFieldHandlerTables();
    CreateJsonScriptFieldHandlerTables();
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    core::string error;
    JsonReadTransfer* transfer = ParseJsonForReading(buffer.data(), error, 0);
    ASSERT_NE(transfer, nullptr) << error.c_str();
    ScriptingObjectPtr object = static_cast<mr::Object*>(component.ObjectStart());
    TransferScriptFields(*transfer, object, Scripting::GetObjectClass(object), nullptr);
    DeleteJsonReadTransfer(transfer);
    DestroyScriptFieldHandlerTables();
}

// A canvas whose engine calls the test answers: its root flag, render mode and target display,
// the two values the scale controller writes with a count of the writes; and the screen's size
// and DPI.
struct RecordedCanvas
{
    bool root = true;
    int32_t renderMode = 0;
    int32_t targetDisplay = 0;
    float scaleFactor = 1;
    float pixelsPerUnit = 100;
    int32_t writes = 0;
};
inline RecordedCanvas g_Canvas;
inline int32_t g_Width = 1600, g_Height = 900;
inline float g_Dpi = 0;

struct RecordingCanvasFakes
{
    using Fake = ScriptingTestHarness::FakeInternalCall;
    Fake root{"OndrelEngine.Canvas::get_isRootCanvas", +[](ScriptingObjectPtr) { return g_Canvas.root; }};
    Fake mode{"OndrelEngine.Canvas::get_renderMode", +[](ScriptingObjectPtr) { return g_Canvas.renderMode; }};
    Fake display{"OndrelEngine.Canvas::get_targetDisplay", +[](ScriptingObjectPtr) { return g_Canvas.targetDisplay; }};
    Fake scale{"OndrelEngine.Canvas::set_scaleFactor", +[](ScriptingObjectPtr, float v) {
        g_Canvas.scaleFactor = v;
        ++g_Canvas.writes;
    }};
    Fake ppu{"OndrelEngine.Canvas::set_referencePixelsPerUnit", +[](ScriptingObjectPtr, float v) {
        g_Canvas.pixelsPerUnit = v;
        ++g_Canvas.writes;
    }};
    Fake width{"OndrelEngine.Screen::get_width", +[]() { return g_Width; }};
    Fake height{"OndrelEngine.Screen::get_height", +[]() { return g_Height; }};
    Fake dpi{"OndrelEngine.Screen::get_dpi", +[]() { return g_Dpi; }};
    mr::Ref<OndrelEngine::Canvas> canvas;

    RecordingCanvasFakes()
    {
        g_Canvas = RecordedCanvas{};
        g_Width = 1600;
        g_Height = 900;
        g_Dpi = 0;
    }
    // The one canvas wrapper, an engine object the engine never sees.
    mr::Ref<OndrelEngine::Canvas> Canvas()
    {
        if (canvas.ObjectStart() == nullptr)
        {
            canvas = mr::New<OndrelEngine::Canvas>();
            canvas->cachedPtr.m_Value = 0x5EED;
        }
        return canvas;
    }
    void Detach()
    {
        if (canvas.ObjectStart() != nullptr)
            canvas->cachedPtr.m_Value = 0;
    }
};

class LayoutCase : public UiTest
{
protected:
    LayoutCase()
    {
        mr::Ref<LayoutTestRect::ReapplyDrivenProperties> handler = LayoutRebuildTask::S().reapplyHandler;
        LayoutTestRect::remove_reapplyDrivenProperties(handler);
        LayoutTestRect::add_reapplyDrivenProperties(handler);
    }
    void TearDown() override
    {
        ClearQueue();
        CanvasRebuildQueue::get_Instance()->performingLayoutUpdate = false;
        UiTest::TearDown();
    }
    static void ClearQueue()
    {
        mr::Ref<CanvasRebuildQueue> queue = CanvasRebuildQueue::get_Instance();
        for (int32_t i = 0; i < queue->layoutQueue->get_Count(); ++i)
            queue->layoutQueue->get_Item(i)->OnLayoutRebuildDone();
        queue->layoutQueue->Clear();
    }
    // A game object whose transform is a rect transform of the given size (centred anchors and
    // pivot), under parent when given.
    GameObject& Node(const char* name, GameObject* parent = nullptr, float width = 100.0f, float height = 100.0f, bool active = true)
    {
        GameObject* made = static_cast<GameObject*>(Object::Produce(&ClassType::GameObject, &ClassType::GameObject, 0, kMemBaseObject, kCreateObjectDefault));
        made->Reset();
        made->SetName(name);
        Object* rect = Object::Produce(&ClassType::RectTransform, &ClassType::RectTransform, 0, kMemBaseObject, kCreateObjectDefault);
        rect->Reset();
        made->AddComponentInternal(static_cast<Component*>(rect));
        if (active)
            made->Activate();
        if (parent != nullptr)
            made->QueryTransform()->SetParent(parent->QueryTransform());
        R(*made)->set_sizeDelta(Vector2(width, height));
        return *made;
    }
    // A child with a layout source of these widths and heights (minimum, preferred, stretch).
    GameObject& Sized(const char* name, GameObject& parent, float minW, float prefW, float stretchW, float minH = -1, float prefH = -1,
        float stretchH = -1)
    {
        GameObject& child = Node(name, &parent);
        mr::Ref<UIFixture::SizeSource> source = Add<UIFixture::SizeSource>(child);
        source->minWidth = minW;
        source->preferredWidth = prefW;
        source->stretchWidth = stretchW;
        source->minHeight = minH;
        source->preferredHeight = prefH;
        source->stretchHeight = stretchH;
        return child;
    }
    static mr::Ref<LayoutTestRect> R(GameObject& owner) { return mr::As<LayoutTestRect>(W(owner)->get_transform()); }
    // The child's distance from its parent's left inner edge and top edge, as the edge placement
    // set it (anchors at the left and top edges).
    static float Left(GameObject& owner)
    {
        mr::Ref<LayoutTestRect> r = R(owner);
        return r->get_anchoredPosition().x - r->get_pivot().x * r->get_sizeDelta().x;
    }
    static float Top(GameObject& owner)
    {
        mr::Ref<LayoutTestRect> r = R(owner);
        return -r->get_anchoredPosition().y - (1.0f - r->get_pivot().y) * r->get_sizeDelta().y;
    }
    static float Width(GameObject& owner) { return R(owner)->get_rect().get_width(); }
    static float Height(GameObject& owner) { return R(owner)->get_rect().get_height(); }
    static int32_t Queued() { return CanvasRebuildQueue::get_Instance()->layoutQueue->get_Count(); }
    static std::string QueuedRoot(int32_t index = 0)
    {
        mr::Ref<OndrelEngine::Transform> root = CanvasRebuildQueue::get_Instance()->layoutQueue->get_Item(index)->GetTransform();
        return root->get_gameObject()->get_name().ToUtf8();
    }
    static void Rebuild(GameObject& root) { LayoutRebuildTask::RebuildNow(R(root)); }
    template <class T>
    static void OverwriteFromJson(const std::string& text, mr::Ref<T> component)
    {
        LayoutTestSupport::OverwriteFromJson(text, component);
    }
};
} // namespace LayoutTestSupport
