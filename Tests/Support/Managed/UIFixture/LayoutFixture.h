// Script classes of "UIFixture.dll" for the layout tests: a layout source with settable sizes and
// priority (standing for a layout group's report), a layout group and a fitter that record their
// calls, and a plain layout controller.
#pragma once

#include <string>
#include <vector>

#include "Managed/OndrelEngine/UI/Layout/LayoutQuery.h"

namespace UIFixture
{
using namespace OndrelEngine::UI;

class SizeSource : public UiComponent, public LayoutElementSource
{
    MR_CLASS(SizeSource, UiComponent)
public:
    float minWidth, preferredWidth, stretchWidth, minHeight, preferredHeight, stretchHeight;
    int32_t priority;
    void ctor();
    void ComputeHorizontalSizes() override {}
    void ComputeVerticalSizes() override {}
    float MinimumWidth() override { return minWidth; }
    float PreferredWidth() override { return preferredWidth; }
    float StretchWidth() override { return stretchWidth; }
    float MinimumHeight() override { return minHeight; }
    float PreferredHeight() override { return preferredHeight; }
    float StretchHeight() override { return stretchHeight; }
    int32_t SourcePriority() override { return priority; }
};

// "<object>.<kind>.<call>" for every layout call, in order.
inline std::vector<std::string> g_LayoutCalls;
// A group's horizontal size computation throws while set.
inline bool g_GroupSizesThrow = false;

class RecordingGroup : public UiComponent, public LayoutElementSource, public LayoutGroupMarker
{
    MR_CLASS(RecordingGroup, UiComponent)
public:
    void ctor() { Base::ctor(); }
    void Note(const char* call);
    void ComputeHorizontalSizes() override { Note("group.sizeX"); }
    void ComputeVerticalSizes() override { Note("group.sizeY"); }
    float MinimumWidth() override { return -1.0f; }
    float PreferredWidth() override { return -1.0f; }
    float StretchWidth() override { return -1.0f; }
    float MinimumHeight() override { return -1.0f; }
    float PreferredHeight() override { return -1.0f; }
    float StretchHeight() override { return -1.0f; }
    int32_t SourcePriority() override { return 0; }
    void ApplyHorizontalLayout() override { Note("group.placeX"); }
    void ApplyVerticalLayout() override { Note("group.placeY"); }
};

class RecordingFitter : public UiComponent, public SelfLayoutController
{
    MR_CLASS(RecordingFitter, UiComponent)
public:
    void ctor() { Base::ctor(); }
    void ApplyHorizontalLayout() override;
    void ApplyVerticalLayout() override;
};
} // namespace UIFixture
