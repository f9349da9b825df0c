// The bindings and members of OndrelEngine.CullingGroup and Gradient and the descriptions of
// these classes, CullingGroupEvent and StateChanged.
#include "Managed/OndrelEngine/CoreModule/CullingGroup.h"

#include <cstring>

#include "Managed/OndrelEngine/CoreModule/Camera.h"
#include "Platform/ManagedRuntime/InternalCallRegistry.h"

namespace OndrelEngine
{
using CullingGroupRef = mr::Ref<CullingGroup>;
using GradientRef = mr::Ref<Gradient>;

namespace
{
// The finaliser of an owner of engine memory: the release, then the base finaliser, which also
// runs when the release throws (the exception is rethrown after it).
template <class Release, class BaseFinalizer>
void ReleaseThenBaseFinalizer(Release release, BaseFinalizer baseFinalizer)
{
    // The two calls of baseFinalizer lie on separate paths, so it is entered once whether or not
    // the release throws.
    try
    {
        release();
    }
    catch (const mr::MirrakExceptionWrapper&)
    {
        baseFinalizer();
        throw;
    }
    // Kept outside the try block: inside it, an exception from the base finaliser would be caught
    // above and the base finaliser would run a second time.
    baseFinalizer();
}
} // namespace

void CullingGroup::ctor()
{
    Base::ctor();
    // Init hands the engine this object and gets nothing back; no code here assigns m_Ptr.
    Init();
}

void CullingGroup::Init()
{
    MR_ICALL("OndrelEngine.CullingGroup::Init()", void (*)(CullingGroupRef))(CullingGroupRef(this));
}

mr::Ref<Camera> CullingGroup::get_targetCamera()
{
    return MR_ICALL("OndrelEngine.CullingGroup::get_targetCamera()", mr::Ref<Camera> (*)(CullingGroupRef))(CullingGroupRef(this));
}

void CullingGroup::set_targetCamera(mr::Ref<Camera> value)
{
    MR_ICALL("OndrelEngine.CullingGroup::set_targetCamera(OndrelEngine.Camera)", void (*)(CullingGroupRef, mr::Ref<Camera>))(
        CullingGroupRef(this), value);
}

void CullingGroup::SetBoundingSpheres(mr::Array<BoundingSphere> array)
{
    // The engine is switched to the new array before the field is overwritten, so the old array
    // stays referenced until the engine has let go of it. If the call throws, the field still
    // holds the old array. The store itself matters too: without it the collector could free
    // spheres that the engine reads in place.
    MR_ICALL("OndrelEngine.CullingGroup::SetBoundingSpheres(OndrelEngine.BoundingSphere[])",
        void (*)(CullingGroupRef, mr::Array<BoundingSphere>))(CullingGroupRef(this), array);
    m_BoundingSpheres = array;
}

void CullingGroup::SetBoundingSphereCount(int32_t count)
{
    MR_ICALL("OndrelEngine.CullingGroup::SetBoundingSphereCount(System.Int32)", void (*)(CullingGroupRef, int32_t))(CullingGroupRef(this), count);
}

void CullingGroup::Dispose()
{
    // m_Ptr is not cleared on this side; the finaliser depends on it being zero after this call to
    // tell a disposed group from a forgotten one.
    MR_ICALL("OndrelEngine.CullingGroup::Dispose()", void (*)(CullingGroupRef))(CullingGroupRef(this));
}

void CullingGroup::Finalize()
{
    ReleaseThenBaseFinalizer(
        [this] {
            // A nonzero pointer at this point means that Dispose was not called.
            if (m_Ptr.m_Value != 0)
                FinalizerFailure();
        },
        [this] { Base::Finalize(); });
}

void CullingGroup::FinalizerFailure()
{
    MR_ICALL("OndrelEngine.CullingGroup::FinalizerFailure()", void (*)(CullingGroupRef))(CullingGroupRef(this));
}

void CullingGroup::SendEvents(CullingGroupRef cullingGroup, mr::IntPtr eventsPtr, int32_t count)
{
    if (cullingGroup.ObjectStart() == nullptr)
        mr::ThrowNullReference();
    // Returns before eventsPtr is touched, so the address is not read when there is no handler or
    // the count is zero or negative.
    if (cullingGroup->m_OnStateChanged.ObjectStart() == nullptr || count <= 0)
        return;
    const char* events = reinterpret_cast<const char*>(eventsPtr.m_Value);
    for (int32_t i = 0; i < count; ++i)
    {
        // Each event is copied out of the engine's block, so the handler gets its own value and
        // the block needs no particular alignment. Records are 8 bytes apart: event 3 starts at
        // byte 24. The index is widened before the multiplication so that the offset is computed
        // in size_t.
        CullingGroupEvent event;
        std::memcpy(&event, events + static_cast<size_t>(i) * sizeof(CullingGroupEvent), sizeof(CullingGroupEvent));
        // If the handler sets onStateChanged to null during the first of three events, the other
        // two are skipped; if it installs another handler, that one receives them. An exception
        // from a handler leaves the loop, and later events in the block are not delivered.
        mr::Ref<StateChanged> handler = cullingGroup->m_OnStateChanged;
        if (handler.ObjectStart() != nullptr)
            handler->Invoke(event);
    }
}

void Gradient::ctor()
{
    Base::ctor();
    Init();
}

void Gradient::Finalize()
{
    // Cleanup is called whatever m_Ptr holds, unlike CullingGroup::Finalize, which tests it first.
    ReleaseThenBaseFinalizer([this] { Cleanup(); }, [this] { Base::Finalize(); });
}

void Gradient::Init()
{
    MR_ICALL("OndrelEngine.Gradient::Init()", void (*)(GradientRef))(GradientRef(this));
}

void Gradient::Cleanup()
{
    MR_ICALL("OndrelEngine.Gradient::Cleanup()", void (*)(GradientRef))(GradientRef(this));
}
} // namespace OndrelEngine

MR_DESCRIBE_VALUE(OndrelEngine::BoundingSphere, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "BoundingSphere");
    MR_FIELD(c, position, mr::Public);
    MR_FIELD(c, radius, mr::Public);
    MR_CTOR(c, ctor);
}

MR_DESCRIBE_VALUE(OndrelEngine::CullingGroupEvent, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "CullingGroupEvent");
    MR_FIELD(c, m_Index, mr::Private);
    MR_FIELD(c, m_PrevState, mr::Private);
    MR_FIELD(c, m_ThisState, mr::Private);
    // The properties decode the two state bytes. With m_PrevState 2 and m_ThisState 130 (128 + 2),
    // wasVisible is false, isVisible is true and both distances are 2: the sphere came into view
    // without changing band.
    MR_PROPERTY_GET(c, index);
    MR_PROPERTY_GET(c, isVisible);
    MR_PROPERTY_GET(c, wasVisible);
    MR_PROPERTY_GET(c, currentDistance);
    MR_PROPERTY_GET(c, previousDistance);
}

MR_DESCRIBE_DELEGATE(OndrelEngine::CullingGroup::StateChanged, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "StateChanged");
}

MR_DESCRIBE(OndrelEngine::CullingGroup, c)
{
    using OndrelEngine::CullingGroup;
    // The delegate type is described with its short name alone; this entry ties it to its
    // enclosing class.
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "CullingGroup").Sealed().HasFinalizer().Nested<CullingGroup::StateChanged>();
    MR_FIELD(c, m_Ptr, mr::Internal);
    MR_FIELD(c, m_OnStateChanged, mr::Private);
    MR_FIELD(c, m_BoundingSpheres, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Init, mr::Private);
    MR_PROPERTY(c, onStateChanged);
    MR_PROPERTY(c, targetCamera);
    MR_METHOD(c, SetBoundingSpheres, mr::Public);
    MR_METHOD(c, SetBoundingSphereCount, mr::Public);
    MR_METHOD(c, Dispose, mr::Public);
    MR_METHOD(c, FinalizerFailure, mr::Private);
    // Described although private, because the engine finds it by name.
    MR_STATIC_METHOD(c, SendEvents, mr::Private);
}

MR_DESCRIBE(OndrelEngine::Gradient, c)
{
    using OndrelEngine::Gradient;
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "Gradient").Sealed().HasFinalizer();
    MR_FIELD(c, m_Ptr, mr::Internal);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Init, mr::Private);
    MR_METHOD(c, Cleanup, mr::Private);
}
