/*
 * Answers masking questions by walking the hierarchy at the moment of the call; no result is
 * cached, so callers ask again after a change. Upward searches gather masks and canvases from an
 * object's ancestors and drop the masks that a sorting canvas in between cuts off. Downward
 * notifications gather the components of a subtree and tell those that implement the mask
 * interfaces to refresh themselves. The searches that need a list borrow it from the pool for the
 * length of the call.
 */
#include "Managed/OndrelEngine/UI/Masking/MaskUtilities.h"

#include "Managed/OndrelEngine/CoreModule/Application.h"
#include "Managed/OndrelEngine/CoreModule/GameObject.h"
#include "Managed/OndrelEngine/UI/Core/ListPool.h"
#include "Managed/OndrelEngine/UI/Masking/RectClipMask.h"
#include "Managed/OndrelEngine/UI/Masking/StencilMask.h"
#include "Managed/OndrelEngine/UIModule/Canvas.h"

namespace OndrelEngine::UI
{
namespace
{
// A pooled list for one search, given back on every path.
template <class T>
class Borrowed
{
public:
    using List = System::Collections::Generic::List<mr::Ref<T>>;
    Borrowed() : list(ListPool<mr::Ref<T>>::Get()) {}
    ~Borrowed() { ListPool<mr::Ref<T>>::Release(list); }
    // A copy would release the same list to the pool twice.
    Borrowed(const Borrowed&) = delete;
    Borrowed& operator=(const Borrowed&) = delete;
    List* operator->() const { return list.get(); }
    mr::Ref<List> list;
};

// Collects every component below the origin and leaves the choice by interface to the visitor. The
// origin's own object is skipped because a mask's change concerns what lies under it. Visits run
// code of the targets, so each entry is tested again just before its turn in case an earlier visit
// destroyed it.
template <class Visit>
void NotifyBelow(mr::Ref<Component> origin, Visit visit)
{
    if (IsNull(origin))
        return;
    mr::Ref<GameObject> own = origin->get_gameObject();
    Borrowed<Component> components;
    own->GetComponentsInChildren<Component>(false, components.list);
    for (int32_t i = 0; i < components->get_Count(); ++i)
    {
        mr::Ref<Component> component = components->get_Item(i);
        if (IsNull(component) || SameObject(component->get_gameObject(), own))
            continue;
        visit(mr::Ref<mr::Object>::FromObject(component.ObjectStart()));
    }
}

// A canvas that lies between a mask and its target and draws apart from its parents.
bool CutsOff(mr::Ref<Canvas> canvas, mr::Ref<Transform> maskTransform)
{
    // The canvas counts as lying between when the mask is neither on it nor below it. For a mask
    // M, a sorting canvas under M and a target under that canvas, this is true; a canvas on M's
    // own object or above M does not cut.
    return !MaskUtilities::IsSelfOrDescendant(canvas->get_transform(), maskTransform) && canvas->get_overrideSorting();
}
} // namespace

void MaskUtilities::NotifyStencilStateChanged(mr::Ref<Component> origin)
{
    NotifyBelow(origin, [](mr::Ref<mr::Object> component) {
        if (mr::Is<MaskTarget>(component))
            mr::Ref<MaskTarget>::FromObject(component.ObjectStart())->RefreshMasking();
    });
}

void MaskUtilities::NotifyClipStateChanged(mr::Ref<Component> origin)
{
    NotifyBelow(origin, [](mr::Ref<mr::Object> component) {
        if (mr::Is<ClipTarget>(component))
            mr::Ref<ClipTarget>::FromObject(component.ObjectStart())->RefreshClipParent();
    });
}

mr::Ref<Transform> MaskUtilities::FindSortRoot(mr::Ref<Transform> start)
{
    if (IsNull(start))
        return nullptr;
    Borrowed<Canvas> canvases;
    start->get_gameObject()->GetComponentsInParent<Canvas>(false, canvases.list);
    const int32_t count = canvases->get_Count();
    if (count == 0)
        return nullptr;
    // The list runs from the nearest canvas upwards, so the last entry is the topmost. It stands
    // unless the loop meets a canvas that overrides sorting, and the first one met is the nearest.
    mr::Ref<Canvas> chosen = canvases->get_Item(count - 1);
    for (int32_t i = 0; i < count; ++i)
    {
        if (canvases->get_Item(i)->get_overrideSorting())
        {
            chosen = canvases->get_Item(i);
            break;
        }
    }
    return chosen->get_transform();
}

// Starts at the parent, so a mask on the transform itself is not counted. With masks on the parent
// and on stop and none between them, the depth is 2. If stop is null or not an ancestor, the walk
// counts up to the scene root.
int32_t MaskUtilities::GetStencilDepth(mr::Ref<Transform> transform, mr::Ref<Transform> stop)
{
    if (SameObject(transform, stop) || IsNull(transform))
        return 0;
    int32_t depth = 0;
    Borrowed<StencilMask> masks;
    for (mr::Ref<Transform> t = transform->get_parent(); !IsNull(t); t = t->get_parent())
    {
        t->get_gameObject()->GetComponents<StencilMask>(masks.list);
        for (int32_t i = 0; i < masks->get_Count(); ++i)
        {
            mr::Ref<StencilMask> mask = masks->get_Item(i);
            if (!IsNull(mask) && mask->MaskEnabled() && mask->get_graphic()->IsActive())
            {
                // An object adds at most one level, however many masks it carries.
                ++depth;
                break;
            }
        }
        // Tested after counting, so that a mask on stop itself is included.
        if (SameObject(t, stop))
            break;
    }
    return depth;
}

bool MaskUtilities::IsSelfOrDescendant(mr::Ref<Transform> ancestor, mr::Ref<Transform> t)
{
    if (IsNull(ancestor) || IsNull(t))
        return false;
    for (mr::Ref<Transform> walk = t; !IsNull(walk); walk = walk->get_parent())
        if (SameObject(walk, ancestor))
            return true;
    return false;
}

mr::Ref<RectClipMask> MaskUtilities::GetClipMaskFor(mr::Ref<ClipTarget> target)
{
    Borrowed<RectClipMask> masks;
    Borrowed<Canvas> canvases;
    mr::Ref<RectTransform> rect = target->GetTargetRect();
    if (IsNull(rect))
        return nullptr;
    mr::Ref<GameObject> targetObject = target->GetTargetObject();
    rect->get_gameObject()->GetComponentsInParent<RectClipMask>(false, masks.list);
    mr::Ref<RectClipMask> chosen;
    for (int32_t i = 0; i < masks->get_Count(); ++i)
    {
        mr::Ref<RectClipMask> mask = masks->get_Item(i);
        // A rect clip mask does not clip the graphic on its own object, so the search passes over
        // it to the next active one above.
        if (!SameObject(mask->get_gameObject(), targetObject) && mask->get_isActiveAndEnabled())
        {
            chosen = mask;
            break;
        }
    }
    if (chosen.ObjectStart() == nullptr)
        return nullptr;
    rect->get_gameObject()->GetComponentsInParent<Canvas>(false, canvases.list);
    mr::Ref<Transform> maskTransform = chosen->get_transform();
    // One cutting canvas ends the search with null instead of trying masks further up: they lie
    // above the same canvas and would be cut off too.
    for (int32_t i = canvases->get_Count() - 1; i >= 0; --i)
        if (CutsOff(canvases->get_Item(i), maskTransform))
            return nullptr;
    return chosen;
}

void MaskUtilities::GetClipMasksAbove(mr::Ref<RectClipMask> clipMask, mr::Ref<ClipMaskList> result)
{
    result->Clear();
    Borrowed<Canvas> canvases;
    Borrowed<RectClipMask> masks;
    clipMask->get_gameObject()->GetComponentsInParent<RectClipMask>(false, masks.list);
    if (masks->get_Count() == 0)
        return;
    clipMask->get_gameObject()->GetComponentsInParent<Canvas>(false, canvases.list);
    // Walks from the topmost mask down to give the outermost-first order. The search includes the
    // clip mask's own object, so an active clip mask that is not cut off comes last in its own
    // result.
    for (int32_t i = masks->get_Count() - 1; i >= 0; --i)
    {
        mr::Ref<RectClipMask> mask = masks->get_Item(i);
        if (!mask->IsActive())
            continue;
        mr::Ref<Transform> maskTransform = mask->get_transform();
        bool cut = false;
        for (int32_t c = canvases->get_Count() - 1; c >= 0 && !cut; --c)
            cut = CutsOff(canvases->get_Item(c), maskTransform);
        if (!cut)
            result->Add(mask);
    }
}

void MaskUtilities::DestroyObject(mr::Ref<OndrelEngine::Object> object)
{
    if (IsNull(object))
        return;
    if (!Application::get_isPlaying())
    {
        OndrelEngine::Object::DestroyImmediate(object);
        return;
    }
    // Destroy takes effect only at the end of the frame, so detaching first keeps hierarchy
    // searches under the old parent from finding the object until then. Other kinds of object,
    // such as a material, have no parent to leave.
    if (mr::Ref<GameObject> gameObject = mr::As<GameObject>(mr::Ref<mr::Object>::FromObject(object.ObjectStart())); gameObject.ObjectStart() != nullptr)
        gameObject->get_transform()->set_parent(nullptr);
    OndrelEngine::Object::Destroy(object);
}

void MaskUtilities::DestroyObjectNow(mr::Ref<OndrelEngine::Object> object)
{
    if (IsNull(object))
        return;
    // Asks for the editor, not for play mode, so unlike DestroyObject it also destroys at once
    // while the game runs inside the editor.
    if (Application::get_isEditor())
        OndrelEngine::Object::DestroyImmediate(object);
    else
        OndrelEngine::Object::Destroy(object);
}
} // namespace OndrelEngine::UI

MR_DESCRIBE(OndrelEngine::UI::MaskUtilities, c)
{
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "MaskUtilities");
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract; // a static class
    MR_STATIC_METHOD(c, NotifyStencilStateChanged, mr::Public);
    MR_STATIC_METHOD(c, NotifyClipStateChanged, mr::Public);
    MR_STATIC_METHOD(c, FindSortRoot, mr::Public);
    MR_STATIC_METHOD(c, GetStencilDepth, mr::Public);
    MR_STATIC_METHOD(c, IsSelfOrDescendant, mr::Public);
    MR_STATIC_METHOD(c, GetClipMaskFor, mr::Public);
    MR_STATIC_METHOD(c, GetClipMasksAbove, mr::Public);
    MR_STATIC_METHOD(c, DestroyObject, mr::Public);
    MR_STATIC_METHOD(c, DestroyObjectNow, mr::Public);
}

// The interface descriptions list their methods in the order in which MaskTargets.h declares them.
MR_DESCRIBE_INTERFACE(OndrelEngine::UI::ClipTarget, c)
{
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "ClipTarget");
    MR_METHOD(c, GetTargetObject, mr::Public).Virtual();
    MR_METHOD(c, RefreshClipParent, mr::Public).Virtual();
    MR_METHOD(c, GetTargetRect, mr::Public).Virtual();
    MR_METHOD(c, ApplyCulling, mr::Public).Virtual();
    MR_METHOD(c, ApplyClipRect, mr::Public).Virtual();
}

MR_DESCRIBE_INTERFACE(OndrelEngine::UI::MaskTarget, c)
{
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "MaskTarget");
    MR_METHOD(c, RefreshMasking, mr::Public).Virtual();
}
