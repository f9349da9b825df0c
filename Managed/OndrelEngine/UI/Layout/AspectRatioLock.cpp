// The aspect ratio lock's refresh and its description.
#include "Managed/OndrelEngine/UI/Layout/AspectRatioLock.h"

#include "Managed/OndrelEngine/CoreModule/Attributes/Attributes.h"
#include "Managed/OndrelEngine/UI/Core/ChangeSetter.h"
#include "Managed/OndrelEngine/UI/Layout/LayoutRebuildTask.h"

namespace OndrelEngine::UI
{
namespace AspectRatioText
{
constexpr const char* kRatio = "An aspect ratio lock's ratio is not a positive number; its rectangle is left as it is.";
// Key of this fault in reportedFaults, which ReportLayoutFaultOnce takes along with the message to
// warn a single time.
constexpr int32_t kFaultRatio = 1;
} // namespace AspectRatioText

// A fresh component has no lock, so it leaves its rectangle alone until a mode is chosen; the
// ratio of 1 already passes the check in RefreshAspect.
void AspectRatioLock::ctor()
{
    Base::ctor();
    aspectMode = AspectLockMode::NoLock;
    aspectRatio = 1.0f;
}

// Acts at once instead of waiting for Update. Switching to NoLock also runs RefreshAspect, which
// then only clears the driven record: the rectangle keeps its last size.
void AspectRatioLock::set_aspectMode(AspectLockMode value)
{
    if (ChangeSetter::SetValueIfChanged(aspectMode, value))
        RefreshAspect();
}

void AspectRatioLock::set_aspectRatio(float value)
{
    if (ChangeSetter::SetValueIfChanged(aspectRatio, value))
        RefreshAspect();
}

// Looked up on first use and kept. While no rect transform is found the lookup repeats on each
// call, and callers must test the result with IsNull.
mr::Ref<RectTransform> AspectRatioLock::get_rectTransform()
{
    if (!ownRect.ObjectStart())
        ownRect = GetComponent<RectTransform>();
    return ownRect;
}

void AspectRatioLock::OnEnable()
{
    Base::OnEnable();
    pendingRefresh = true; // the work waits for the next "Update"
}

// Gives up the driven properties and asks for a layout rebuild, but does not restore the size or
// anchors the lock has written.
void AspectRatioLock::OnDisable()
{
    DrivenPropertyRecord::Clear(drivenProperties);
    LayoutRebuildTask::MarkForRebuild(get_rectTransform());
    Base::OnDisable();
}

// Does real work once per enabling; in other frames it stops at the flag. Later changes reach
// RefreshAspect through the setters and the dimension callback.
void AspectRatioLock::Update()
{
    if (!pendingRefresh)
        return;
    pendingRefresh = false;
    RefreshAspect();
}

Vector2 AspectRatioLock::ParentSize()
{
    mr::Ref<RectTransform> parent = mr::As<RectTransform>(get_transform()->get_parent());
    if (IsNull(parent))
        return Vector2(0.0f, 0.0f);
    return parent->get_rect().get_size();
}

// Converts a wanted size into a sizeDelta, which counts from the span between the anchors. With a
// parent 400 wide, anchors at 0 and 1 and a wanted width of 300, the result is 300 - 400 * (1 - 0)
// = -100.
float AspectRatioLock::SizeDeltaForSize(float size, int32_t axis)
{
    mr::Ref<RectTransform> rect = get_rectTransform();
    if (IsNull(rect))
        return size;
    return size - ParentSize().get_Item(axis) * (rect->get_anchorMax().get_Item(axis) - rect->get_anchorMin().get_Item(axis));
}

void AspectRatioLock::RefreshAspect()
{
    if (!IsActive())
        return;
    // Cleared before any early return below, so a mode or ratio that is not applied leaves no
    // property marked as driven, and a mode change drops the old mode's marks.
    DrivenPropertyRecord::Clear(drivenProperties);
    const int32_t mode = static_cast<int32_t>(aspectMode);
    // Also guarantees that the default case of the switch sees just FitInsideParent and
    // CoverParent.
    if (mode < 1 || mode > 4)
        return; // no lock, or a mode this version does not know
    // A ratio of 0, below 0 or not a number would give infinite, negative or NaN sizes.
    if (!(aspectRatio > 0.0f) || !IsFiniteSize(aspectRatio))
    {
        ReportLayoutFaultOnce(reportedFaults, AspectRatioText::kFaultRatio, mr::Ref<Object>(this), AspectRatioText::kRatio);
        return;
    }
    mr::Ref<RectTransform> rect = get_rectTransform();
    if (IsNull(rect))
        return; // on an object without a rect transform there is nothing to lock
    switch (aspectMode)
    {
    case AspectLockMode::HeightFromWidth:
        DrivenPropertyRecord::Add(drivenProperties, kDrivenSizeDeltaY);
        // Width 160 at ratio 1.6 gives height 100. The width is not written, so a nested refresh
        // from the dimension callback arrives at the same height.
        rect->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, rect->get_rect().get_width() / aspectRatio);
        break;
    case AspectLockMode::WidthFromHeight:
        DrivenPropertyRecord::Add(drivenProperties, kDrivenSizeDeltaX);
        rect->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, rect->get_rect().get_height() * aspectRatio);
        break;
    default:
    {
        DrivenPropertyRecord::Add(drivenProperties, kDrivenStretchedRect);
        // The anchors must be stretched before SizeDeltaForSize runs, because it reads them back.
        // With them at 0 and 1, a sizeDelta of 0 means exactly the parent's size on that axis.
        rect->set_anchorMin(Vector2(0.0f, 0.0f));
        rect->set_anchorMax(Vector2(1.0f, 1.0f));
        rect->set_anchoredPosition(Vector2(0.0f, 0.0f));
        const Vector2 parent = ParentSize();
        Vector2 sizeDelta(0.0f, 0.0f);
        // One axis keeps the parent's size and the other is derived. For a 400 x 200 parent at
        // ratio 1, 200 < 400 holds: fitting takes the else branch, x = 200 - 400 = -200, a 200 x
        // 200 rectangle; covering takes y = 400 - 200 = 200, a 400 x 400 one.
        if ((parent.y * aspectRatio < parent.x) != (aspectMode == AspectLockMode::FitInsideParent))
            sizeDelta.y = SizeDeltaForSize(parent.x / aspectRatio, 1);
        else
            sizeDelta.x = SizeDeltaForSize(parent.y * aspectRatio, 0);
        rect->set_sizeDelta(sizeDelta);
        break;
    }
    }
}
} // namespace OndrelEngine::UI

using OndrelEngine::UI::kUIAssembly;
using OndrelEngine::UI::kUINamespace;

MR_DESCRIBE_ENUM(OndrelEngine::UI::AspectLockMode, c)
{
    using E = OndrelEngine::UI::AspectLockMode;
    c.Name(kUIAssembly, kUINamespace, "AspectLockMode");
    c.Value("NoLock", E::NoLock)
        .Value("HeightFromWidth", E::HeightFromWidth)
        .Value("WidthFromHeight", E::WidthFromHeight)
        .Value("FitInsideParent", E::FitInsideParent)
        .Value("CoverParent", E::CoverParent);
}

MR_DESCRIBE(OndrelEngine::UI::AspectRatioLock, c)
{
    c.Name(kUIAssembly, kUINamespace, "AspectRatioLock");
    c.template Implements<OndrelEngine::UI::LayoutController>().template Implements<OndrelEngine::UI::SelfLayoutController>();
    // Just the mode and the ratio are serialized; the fields after them are working state.
    MR_FIELD(c, aspectMode, mr::Private).Attr<OndrelEngine::SerializeField>();
    MR_FIELD(c, aspectRatio, mr::Private).Attr<OndrelEngine::SerializeField>();
    MR_FIELD(c, ownRect, mr::Private);
    MR_FIELD(c, pendingRefresh, mr::Private);
    MR_FIELD(c, drivenProperties, mr::Private);
    MR_FIELD(c, reportedFaults, mr::Private);
    MR_CTOR(c, ctor);
    MR_PROPERTY(c, aspectMode);
    MR_PROPERTY(c, aspectRatio);
    MR_PROPERTY_GET(c, rectTransform);
    MR_METHOD(c, OnEnable, mr::Protected).Virtual();
    MR_METHOD(c, OnDisable, mr::Protected).Virtual();
    MR_METHOD(c, OnRectTransformDimensionsChange, mr::Protected).Virtual();
    MR_METHOD(c, Update, mr::Private);
    MR_METHOD(c, RefreshAspect, mr::Private);
    MR_METHOD(c, MarkDirty, mr::Protected).Virtual();
    // Both layout calls have empty bodies; they satisfy the controller interface while
    // RefreshAspect does the sizing.
    MR_METHOD(c, ApplyHorizontalLayout, mr::Public).Virtual();
    MR_METHOD(c, ApplyVerticalLayout, mr::Public).Virtual();
}
