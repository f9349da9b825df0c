/*
 * Ties a raycaster's enabled state to its place in one shared list and describes both classes to
 * the runtime. Enabling appends the component and disabling removes it, so a raycaster that is
 * switched off and on again moves to the end.
 */
#include "Managed/OndrelEngine/UI/Events/UiRaycaster.h"

#include <string>

#include "Managed/OndrelEngine/CoreModule/Camera.h"

namespace OndrelEngine::UI
{
void UiRaycaster::OnEnable()
{
    Base::OnEnable();
    RaycasterRegistry::Register(mr::Ref<UiRaycaster>(this));
}

void UiRaycaster::OnDisable()
{
    RaycasterRegistry::Unregister(mr::Ref<UiRaycaster>(this));
    Base::OnDisable();
}

mr::String UiRaycaster::ToString()
{
    mr::Ref<GameObject> owner = get_gameObject();
    mr::Ref<Camera> camera = get_raycastCamera();
    // A missing owner or camera prints as the word null, so the text can also be built for a
    // raycaster that has no camera.
    std::string text = "Name: " + (IsNull(owner) ? std::string("null") : owner->get_name().ToUtf8()) + "\n";
    text += "eventCamera: " + (IsNull(camera) ? std::string("null") : camera->get_name().ToUtf8()) + "\n";
    text += "sortOrderPriority: " + std::to_string(get_sortOrderPriority()) + "\n";
    text += "renderOrderPriority: " + std::to_string(get_renderOrderPriority());
    return mr::String::FromUtf8(text.c_str());
}

void RaycasterRegistry::Register(mr::Ref<UiRaycaster> raycaster)
{
    mr::Ref<RaycasterList> list = S().raycasters;
    // Matching is by reference. A second registration returns early and leaves the raycaster at
    // its earlier place instead of moving it.
    for (int32_t i = 0; i < list->get_Count(); ++i)
        if (mr::ReferenceEquals(list->get_Item(i), raycaster))
            return;
    list->Add(raycaster);
}

void RaycasterRegistry::Unregister(mr::Ref<UiRaycaster> raycaster)
{
    mr::Ref<RaycasterList> list = S().raycasters;
    for (int32_t i = 0; i < list->get_Count(); ++i)
    {
        if (mr::ReferenceEquals(list->get_Item(i), raycaster))
        {
            // Stopping after one removal is enough because Register lets no duplicate in, and it
            // avoids walking on with an index that RemoveAt has shifted.
            list->RemoveAt(i);
            return;
        }
    }
}
} // namespace OndrelEngine::UI

MR_DESCRIBE(OndrelEngine::UI::UiRaycaster, c)
{
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "UiRaycaster");
    // The flag is set by hand to match the pure virtual Raycast and get_raycastCamera.
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract;
    MR_CTOR(c, ctor);
    MR_METHOD(c, Raycast, mr::Public).Virtual();
    c.Property("raycastCamera", MR_METHOD(c, get_raycastCamera, mr::Public).Virtual().Info(), nullptr);
    c.Property("legacyPriority", MR_METHOD(c, get_legacyPriority, mr::Public).Virtual().Info(), nullptr);
    c.Property("sortOrderPriority", MR_METHOD(c, get_sortOrderPriority, mr::Public).Virtual().Info(), nullptr);
    c.Property("renderOrderPriority", MR_METHOD(c, get_renderOrderPriority, mr::Public).Virtual().Info(), nullptr);
}

MR_DESCRIBE(OndrelEngine::UI::RaycasterRegistry, c)
{
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "RaycasterRegistry");
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract; // a static class
    MR_STATIC_FIELD(c, raycasters, mr::Private);
    MR_STATIC_METHOD(c, Register, mr::Public);
    MR_STATIC_METHOD(c, Unregister, mr::Public);
    MR_STATIC_METHOD(c, GetAll, mr::Public);
}
