// The rebuild fixture's calls and descriptions.
#include "Tests/Support/Managed/UIFixture/RebuildFixture.h"

#include "Platform/ManagedRuntime/ManagedException.h"
#include "Tests/Support/Managed/UIFixture/UIFixture.h"

namespace UIFixture
{
// Records, then runs the hook, then may throw, so a failing phase is still in the list and its
// hook has run. A phase with value 2 on label "a" is stored as "a:2".
void RebuildProbe::RunRebuildPhase(CanvasRebuildPhase phase)
{
    // Taken before the hook runs, so a hook that changes the label does not alter which name is
    // looked up below.
    const std::string name = label.ToUtf8();
    g_Calls.push_back(name + ":" + std::to_string(int32_t(phase)));
    if (g_OnPhase)
        g_OnPhase(this, phase);
    // The set holds labels, not phases, so a listed label throws in every phase. Since the hook
    // runs first, it can add or remove the label to limit the failure to one phase.
    if (g_ThrowIn.count(name))
        mr::Throw<System::InvalidOperationException>(mr::String::FromUtf8(("rebuild of " + name + " failed").c_str()));
}

void RebuildProbe::OnLayoutRebuildDone()
{
    g_Calls.push_back(label.ToUtf8() + ":layoutDone");
}

void RebuildProbe::OnGraphicRebuildDone()
{
    g_Calls.push_back(label.ToUtf8() + ":graphicDone");
}
} // namespace UIFixture

MR_DESCRIBE(UIFixture::RebuildProbe, c)
{
    c.Name(UIFixture::kAssembly, "UIFixture", "RebuildProbe");
    c.template Implements<OndrelEngine::UI::CanvasRebuildElement>();
    MR_FIELD(c, label, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, RunRebuildPhase, mr::Public).Virtual();
    MR_METHOD(c, GetTransform, mr::Public).Virtual();
    MR_METHOD(c, OnLayoutRebuildDone, mr::Public).Virtual();
    MR_METHOD(c, OnGraphicRebuildDone, mr::Public).Virtual();
    MR_METHOD(c, IsDestroyed, mr::Public).Virtual();
}

// Its runs are logged as "clip" in RebuildProbe::g_Calls, which shows where clipping falls among
// the rebuild calls.
MR_DESCRIBE(UIFixture::ClipperProbe, c)
{
    c.Name(UIFixture::kAssembly, "UIFixture", "ClipperProbe");
    c.template Implements<OndrelEngine::UI::ClipperElement>();
    MR_CTOR(c, ctor);
    MR_METHOD(c, ApplyClipping, mr::Public).Virtual();
}

MR_DESCRIBE(UIFixture::FixedClipRect, c)
{
    c.Name(UIFixture::kAssembly, "UIFixture", "FixedClipRect");
    c.template Implements<OndrelEngine::UI::ClipRectSource>();
    MR_FIELD(c, rect, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, GetCanvasRect, mr::Public).Virtual();
}
