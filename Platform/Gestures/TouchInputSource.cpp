/*
 * Hands a source's touches to the touch manager that was present when the source was enabled. The
 * manager is looked up once, so one that appears later is used only after the source is enabled
 * again. Without a manager, moves, ends and cancels do nothing.
 */
#include "Platform/Gestures/TouchInputSource.h"

#include "Managed/OndrelEngine/CoreModule/Debug.h"

namespace Gestures
{
void TouchInputSource::OnEnable()
{
    manager = TouchManager::get_Instance();
    if (!manager)
        OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(u"TouchInputSource: the scene has no touch manager; this source adds no touches"_ms),
            OndrelEngine::LogContextRef(this));
}

void TouchInputSource::OnDisable()
{
    manager = nullptr;
}

mr::Ref<Pointer> TouchInputSource::BeginTouch(OndrelEngine::Vector2 position, mr::Ref<Tags> tags)
{
    // Returns a pointer even here, so a caller such as InputTouchSource::Begin can read the id
    // without a null check.
    if (!manager)
        return mr::New<Pointer>(-1, position, tags);
    return manager->BeginPointer(position, tags);
}

void TouchInputSource::MoveTouch(int32_t id, OndrelEngine::Vector2 position)
{
    if (manager)
        manager->MovePointer(id, position);
}

void TouchInputSource::EndTouch(int32_t id)
{
    if (manager)
        manager->EndPointer(id);
}

void TouchInputSource::CancelTouch(int32_t id)
{
    // False asks the manager not to begin a new pointer in place of the cancelled one.
    if (manager)
        manager->CancelPointer(id, false);
}
} // namespace Gestures

MR_DESCRIBE(Gestures::TouchInputSource, c)
{
    using T = Gestures::TouchInputSource;
    c.Name(Gestures::kGesturesAssembly, Gestures::kGesturesNamespace, "TouchInputSource");
    MR_FIELD(c, manager, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, OnEnable, mr::Protected).Virtual();
    MR_METHOD(c, OnDisable, mr::Protected).Virtual();
    // The cast picks one of the two overloads, which share a registered name; only the
    // one-argument form is virtual.
    c.template Method<static_cast<mr::Ref<Gestures::Pointer> (T::*)(OndrelEngine::Vector2, mr::Ref<Gestures::Tags>)>(&T::BeginTouch)>(
        "BeginTouch", mr::Protected);
    c.template Method<static_cast<mr::Ref<Gestures::Pointer> (T::*)(OndrelEngine::Vector2)>(&T::BeginTouch)>("BeginTouch", mr::Protected)
        .Virtual();
    MR_METHOD(c, MoveTouch, mr::Protected);
    MR_METHOD(c, EndTouch, mr::Protected);
    MR_METHOD(c, CancelTouch, mr::Protected);
}
