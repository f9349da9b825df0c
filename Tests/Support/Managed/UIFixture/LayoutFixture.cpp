// The layout fixture's calls and descriptions.
#include "Tests/Support/Managed/UIFixture/LayoutFixture.h"

#include "Platform/ManagedRuntime/ManagedException.h"
#include "Tests/Support/Managed/UIFixture/UIFixture.h"

namespace UIFixture
{
// All six sizes start at -1, the same value RecordingGroup reports for its sizes, and the priority
// at 0. A test that sets only preferredWidth to 50 therefore leaves the other five getters
// answering -1.
void SizeSource::ctor()
{
    Base::ctor();
    minWidth = preferredWidth = stretchWidth = minHeight = preferredHeight = stretchHeight = -1.0f;
    priority = 0;
}

// The call text already carries the kind, so "group.sizeX" on an object named Panel is stored as
// "Panel.group.sizeX". The entry is added before the throw below, which keeps a failing call in
// the list.
void RecordingGroup::Note(const char* call)
{
    g_LayoutCalls.push_back(get_gameObject()->get_name().ToUtf8() + "." + call);
    // Only the horizontal size call can throw; the vertical one and both placement calls still
    // just record. The flag is global, so it affects every RecordingGroup until it is cleared.
    // Building a std::string makes this a comparison of text, not of pointers.
    if (g_GroupSizesThrow && std::string(call) == "group.sizeX")
        mr::Throw<System::InvalidOperationException>(mr::String::FromUtf8("sizes failed"));
}

// Writes to the same list as the groups, so a test can check the order of fitter and group calls
// against each other. No rectangle is changed.
void RecordingFitter::ApplyHorizontalLayout()
{
    g_LayoutCalls.push_back(get_gameObject()->get_name().ToUtf8() + ".fitter.placeX");
}

void RecordingFitter::ApplyVerticalLayout()
{
    g_LayoutCalls.push_back(get_gameObject()->get_name().ToUtf8() + ".fitter.placeY");
}
} // namespace UIFixture

// The nine source methods shared by SizeSource and RecordingGroup. The macro relies on the builder
// being named c and on the described class having all nine names, so it fits only inside such a
// description. It ends with its own semicolon.
#define UIFIXTURE_SOURCE_METHODS                                       \
    MR_METHOD(c, ComputeHorizontalSizes, mr::Public).Virtual();        \
    MR_METHOD(c, ComputeVerticalSizes, mr::Public).Virtual();          \
    MR_METHOD(c, MinimumWidth, mr::Public).Virtual();                  \
    MR_METHOD(c, PreferredWidth, mr::Public).Virtual();                \
    MR_METHOD(c, StretchWidth, mr::Public).Virtual();                  \
    MR_METHOD(c, MinimumHeight, mr::Public).Virtual();                 \
    MR_METHOD(c, PreferredHeight, mr::Public).Virtual();               \
    MR_METHOD(c, StretchHeight, mr::Public).Virtual();                 \
    MR_METHOD(c, SourcePriority, mr::Public).Virtual();

MR_DESCRIBE(UIFixture::SizeSource, c)
{
    c.Name(UIFixture::kAssembly, "UIFixture", "SizeSource");
    c.Implements<OndrelEngine::UI::LayoutElementSource>();
    MR_FIELD(c, minWidth, mr::Public);
    MR_FIELD(c, preferredWidth, mr::Public);
    MR_FIELD(c, stretchWidth, mr::Public);
    MR_FIELD(c, minHeight, mr::Public);
    MR_FIELD(c, preferredHeight, mr::Public);
    MR_FIELD(c, stretchHeight, mr::Public);
    MR_FIELD(c, priority, mr::Public);
    MR_CTOR(c, ctor);
    UIFIXTURE_SOURCE_METHODS
}

MR_DESCRIBE(UIFixture::RecordingGroup, c)
{
    c.Name(UIFixture::kAssembly, "UIFixture", "RecordingGroup");
    // The C++ base list names only the element source and the group marker; the controller
    // interface is listed here explicitly as well.
    c.Implements<OndrelEngine::UI::LayoutElementSource>()
        .Implements<OndrelEngine::UI::LayoutController>()
        .Implements<OndrelEngine::UI::LayoutGroupMarker>();
    MR_CTOR(c, ctor);
    // Adds the size methods; the two placement methods follow separately because SizeSource has
    // none.
    UIFIXTURE_SOURCE_METHODS
    MR_METHOD(c, ApplyHorizontalLayout, mr::Public).Virtual();
    MR_METHOD(c, ApplyVerticalLayout, mr::Public).Virtual();
}

MR_DESCRIBE(UIFixture::RecordingFitter, c)
{
    c.Name(UIFixture::kAssembly, "UIFixture", "RecordingFitter");
    c.Implements<OndrelEngine::UI::LayoutController>().Implements<OndrelEngine::UI::SelfLayoutController>();
    MR_CTOR(c, ctor);
    MR_METHOD(c, ApplyHorizontalLayout, mr::Public).Virtual();
    MR_METHOD(c, ApplyVerticalLayout, mr::Public).Virtual();
}
#undef UIFIXTURE_SOURCE_METHODS
