// OndrelEngine.AnimationCurve's and Keyframe's members, bindings and descriptions.
#include "Managed/OndrelEngine/CoreModule/AnimationCurve.h"

#include "Platform/ManagedRuntime/InternalCallRegistry.h"

namespace OndrelEngine
{
using AnimationCurveRef = mr::Ref<AnimationCurve>;

// Passes an empty array reference to Init rather than skipping it, since Init is what makes the
// engine curve. The base constructor runs first in both overloads.
void AnimationCurve::ctor()
{
    Base::ctor();
    Init(mr::Array<Keyframe>());
}

void AnimationCurve::ctor(mr::Array<Keyframe> keys)
{
    Base::ctor();
    Init(keys);
}

// Frees the engine curve and runs the base finaliser exactly once on either path.
void AnimationCurve::Finalize()
{
    try
    {
        Cleanup();
    }
    catch (const mr::MirrakExceptionWrapper&)
    {
        Base::Finalize();
        // Passes on the same exception, and leaves before the base call below could run a second
        // time.
        throw;
    }
    Base::Finalize();
}

float AnimationCurve::Evaluate(float time)
{
    return MR_ICALL("OndrelEngine.AnimationCurve::Evaluate(System.Single)", float (*)(AnimationCurveRef, float))(AnimationCurveRef(this), time);
}

void AnimationCurve::Init(mr::Array<Keyframe> keys)
{
    MR_ICALL("OndrelEngine.AnimationCurve::Init(OndrelEngine.Keyframe[])", void (*)(AnimationCurveRef, mr::Array<Keyframe>))(AnimationCurveRef(this), keys);
}

void AnimationCurve::Cleanup()
{
    MR_ICALL("OndrelEngine.AnimationCurve::Cleanup()", void (*)(AnimationCurveRef))(AnimationCurveRef(this));
}

// Each read of the keys property comes here and calls the engine, so a loop over the keys should
// fetch the array once.
mr::Array<Keyframe> AnimationCurve::GetKeys()
{
    return MR_ICALL("OndrelEngine.AnimationCurve::GetKeys()", mr::Array<Keyframe> (*)(AnimationCurveRef))(AnimationCurveRef(this));
}
} // namespace OndrelEngine

MR_DESCRIBE_VALUE(OndrelEngine::Keyframe, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "Keyframe");
    MR_FIELD(c, m_Time, mr::Private);
    MR_FIELD(c, m_Value, mr::Private);
    MR_FIELD(c, m_InTangent, mr::Private);
    MR_FIELD(c, m_OutTangent, mr::Private);
    MR_CTOR(c, ctor);
    MR_PROPERTY_GET(c, time);
    MR_PROPERTY_GET(c, value);
}

MR_DESCRIBE(OndrelEngine::AnimationCurve, c)
{
    using OndrelEngine::AnimationCurve;
    // Without the finaliser mark the runtime would not know to run Finalize, which is where this
    // class calls Cleanup.
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "AnimationCurve").HasFinalizer();
    MR_FIELD(c, m_Ptr, mr::Private);
    // The constructor is overloaded, so each description names the signature it means.
    MR_CTOR_SIG(c, ctor, void());
    MR_CTOR_SIG(c, ctor, void(mr::Array<OndrelEngine::Keyframe>));
    MR_METHOD(c, Evaluate, mr::Public);
    MR_PROPERTY_GET(c, keys);
    MR_METHOD(c, Init, mr::Private);
    MR_METHOD(c, Cleanup, mr::Private);
    MR_METHOD(c, GetKeys, mr::Private);
}
