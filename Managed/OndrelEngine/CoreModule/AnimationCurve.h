// OndrelEngine.AnimationCurve: the thin owner of an engine float curve (made by the constructor,
// freed by the finaliser on the finaliser thread) that scripts evaluate and read keys from; and
// OndrelEngine.Keyframe, a key laid out as the engine's (time, value, inSlope, outSlope). Main
// thread, except the finaliser.
#pragma once

#include "Managed/OndrelEngine/CoreModule/CoreModuleAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/ManagedArray.h"

namespace OndrelEngine
{
struct Keyframe
{
    float m_Time;
    float m_Value;
    float m_InTangent;
    float m_OutTangent;

    constexpr Keyframe() : m_Time(0.0f), m_Value(0.0f), m_InTangent(0.0f), m_OutTangent(0.0f) {}
    // Both tangents 0.
    constexpr Keyframe(float time, float value) : m_Time(time), m_Value(value), m_InTangent(0.0f), m_OutTangent(0.0f) {}
    void ctor(float time, float value) { *this = Keyframe(time, value); }
    float get_time() const { return m_Time; }
    float get_value() const { return m_Value; }
};

class AnimationCurve : public mr::Object
{
    MR_CLASS(AnimationCurve, mr::Object)
public:
    mr::IntPtr m_Ptr; // the engine curve, null once cleaned up

    // A curve without keys.
    void ctor();
    // Keys with a NaN or infinite time or value are dropped; the rest are sorted by time.
    void ctor(mr::Array<Keyframe> keys);
    // Cleanup, then the base finaliser (also when Cleanup throws, which is then re-thrown).
    void Finalize() override;

    // NullReferenceException "GetRef" once the curve is gone.
    float Evaluate(float time);
    mr::Array<Keyframe> get_keys() { return GetKeys(); }

    void Init(mr::Array<Keyframe> keys);
    void Cleanup();
    mr::Array<Keyframe> GetKeys();
};
} // namespace OndrelEngine
