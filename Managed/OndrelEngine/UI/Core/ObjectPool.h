// OndrelEngine.UI.ObjectPool<T>: released objects of one type on a stack, handed out again, so that
// the per-frame work of the UI library allocates nothing once warm. Main thread only.
#pragma once

#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/UI/UIAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/Collections/Stack.h"
#include "Platform/ManagedRuntime/Corlib/Delegates.h"

namespace OndrelEngine::UI
{
namespace ObjectPoolText
{
inline constexpr const char* kReleasedTwice =
    "An object that is already in the pool is released again; the release is ignored, so that it is not lent twice.";
} // namespace ObjectPoolText

template <class T>
class ObjectPool : public mr::Object
{
    MR_CLASS(ObjectPool, mr::Object)
public:
    using Callback = System::Action<mr::Ref<T>>;

    mr::Ref<System::Collections::Generic::Stack<mr::Ref<T>>> freeObjects;
    mr::Ref<Callback> onGet;     // run on every object handed out, or null
    mr::Ref<Callback> onRelease; // run on every object taken back, before it is pushed, or null
    int32_t createdCount;

    void ctor(mr::Ref<Callback> getCallback, mr::Ref<Callback> releaseCallback)
    {
        Base::ctor();
        freeObjects = mr::New<System::Collections::Generic::Stack<mr::Ref<T>>>();
        onGet = getCallback;
        onRelease = releaseCallback;
    }

    int32_t get_CreatedCount() { return createdCount; }
    void set_CreatedCount(int32_t value) { createdCount = value; }
    int32_t get_InactiveCount() { return freeObjects->get_Count(); }
    // The objects lent out, when every released object came from this pool.
    int32_t get_ActiveCount() { return createdCount - get_InactiveCount(); }

    mr::Ref<T> Get()
    {
        mr::Ref<T> object;
        if (freeObjects->get_Count() == 0)
        {
            object = mr::New<T>();
            ++createdCount;
        }
        else
        {
            object = freeObjects->Pop();
        }
        if (onGet.ObjectStart())
            onGet->Invoke(object);
        return object;
    }

    // A release of the object released last is reported and ignored; an object released twice
    // further down the stack is not detected.
    void Release(mr::Ref<T> object)
    {
        if (freeObjects->get_Count() > 0 && mr::ReferenceEquals(freeObjects->Peek(), object))
        {
            Debug::LogError(mr::String::FromUtf8(ObjectPoolText::kReleasedTwice));
            return;
        }
        if (onRelease.ObjectStart())
            onRelease->Invoke(object);
        freeObjects->Push(object);
    }
};
} // namespace OndrelEngine::UI

MR_DESCRIBE_TEMPLATE((class T), OndrelEngine::UI::ObjectPool<T>, c)
{
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "ObjectPool`1").GenericInstance({mr::ClassOf<T>()});
    MR_FIELD(c, freeObjects, mr::Private);
    MR_FIELD(c, onGet, mr::Private);
    MR_FIELD(c, onRelease, mr::Private);
    MR_FIELD(c, createdCount, mr::Private);
    MR_CTOR(c, ctor);
    MR_PROPERTY(c, CreatedCount);
    MR_PROPERTY_GET(c, InactiveCount);
    MR_PROPERTY_GET(c, ActiveCount);
    MR_METHOD(c, Get, mr::Public);
    MR_METHOD(c, Release, mr::Public);
}
