// OndrelEngine.UI.UiRaycaster: the base of components that find the objects under a pointer in one
// domain and append one hit record each to a shared list; its camera and two priorities rank its
// hits against other raycasters'. RaycasterRegistry keeps the enabled raycasters in the order
// they were enabled. Main thread.
#pragma once

#include <cstdint>
#include <limits>

#include "Managed/OndrelEngine/UI/Core/UiComponent.h"
#include "Managed/OndrelEngine/UI/Events/EventRecords.h"

namespace OndrelEngine::UI
{
class UiRaycaster : public UiComponent
{
    MR_CLASS(UiRaycaster, UiComponent)
public:
    void ctor() { Base::ctor(); }

    // Appends this raycaster's hits; never clears or reorders the list. Each hit's index is the
    // list's count just before it was appended.
    virtual void Raycast(mr::Ref<PointerEventRecord> record, mr::Ref<RaycastResultList> results) = 0;
    virtual mr::Ref<Camera> get_raycastCamera() = 0;
    virtual int32_t get_legacyPriority() { return 0; }
    // The lowest int unless overridden, so such hits rank after any raycaster with a higher value.
    virtual int32_t get_sortOrderPriority() { return std::numeric_limits<int32_t>::min(); }
    virtual int32_t get_renderOrderPriority() { return std::numeric_limits<int32_t>::min(); }

    void OnEnable() override;
    void OnDisable() override;
    mr::String ToString() override;
};

class RaycasterRegistry : public mr::Object
{
    MR_CLASS(RaycasterRegistry, mr::Object)
public:
    using RaycasterList = System::Collections::Generic::List<mr::Ref<UiRaycaster>>;
    struct Statics
    {
        mr::Ref<RaycasterList> raycasters;
    };
    MR_STATICS(Statics)
public:

    static void cctor() { StaticsStorage().raycasters = mr::New<RaycasterList>(); }
    // Appends unless already listed.
    static void Register(mr::Ref<UiRaycaster> raycaster);
    // Removes the first occurrence; nothing when not listed.
    static void Unregister(mr::Ref<UiRaycaster> raycaster);
    // The live list: callers iterate it and do not keep or change it.
    static mr::Ref<RaycasterList> GetAll() { return S().raycasters; }
};
} // namespace OndrelEngine::UI
