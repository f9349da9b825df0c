// Script classes of "UIFixture.dll" for the rebuild tests: a component that is a rebuild element
// and records every call it gets (optionally throwing in chosen phases, or running a hook), a
// clipper that records its runs, and a fixed clip rectangle.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "Managed/OndrelEngine/UI/Core/CanvasRebuildQueue.h"
#include "Managed/OndrelEngine/UI/Core/UiComponent.h"

namespace UIFixture
{
using namespace OndrelEngine::UI;

class RebuildProbe : public UiComponent, public CanvasRebuildElement
{
    MR_CLASS(RebuildProbe, UiComponent)
public:
    mr::String label;

    // "label:phase", "label:layoutDone", "label:graphicDone" in call order.
    static inline std::vector<std::string> g_Calls;
    // Labels that throw from RunRebuildPhase, and a hook run on every phase call.
    static inline std::set<std::string> g_ThrowIn;
    static inline std::function<void(RebuildProbe*, CanvasRebuildPhase)> g_OnPhase;

    void ctor() { Base::ctor(); }
    void RunRebuildPhase(CanvasRebuildPhase phase) override;
    mr::Ref<OndrelEngine::Transform> GetTransform() override { return get_transform(); }
    void OnLayoutRebuildDone() override;
    void OnGraphicRebuildDone() override;
    bool IsDestroyed() override { return UiComponent::IsDestroyed(); }
};

class ClipperProbe : public mr::Object, public ClipperElement
{
    MR_CLASS(ClipperProbe, mr::Object)
public:
    void ctor() { Base::ctor(); }
    void ApplyClipping() override { RebuildProbe::g_Calls.push_back("clip"); }
};

class FixedClipRect : public mr::Object, public ClipRectSource
{
    MR_CLASS(FixedClipRect, mr::Object)
public:
    OndrelEngine::Rect rect;
    void ctor() { Base::ctor(); }
    OndrelEngine::Rect GetCanvasRect() override { return rect; }
};
} // namespace UIFixture
