// OndrelEngine.AnimationEvent: a call a clip makes at a time: the method name and one argument of
// each kind, as the engine reads them when it fires the event. Main thread.
#pragma once

#include "Managed/OndrelEngine/AnimationModule/Animator.h"

namespace OndrelEngine
{
class AnimationEvent : public mr::Object
{
    MR_CLASS(AnimationEvent, mr::Object)
public:
    float m_Time;
    mr::String m_FunctionName;
    mr::String m_StringParameter;
    mr::Ref<mr::Object> m_ObjectReferenceParameter;
    float m_FloatParameter;
    int32_t m_IntParameter;
    int32_t m_MessageOptions;
    int32_t m_Source;
    mr::Ref<mr::Object> m_StateSender;

    // Time 0, empty (not null) texts, no object, zero numbers.
    void ctor();

    float get_time() { return m_Time; }
    void set_time(float value) { m_Time = value; }
    mr::String get_functionName() { return m_FunctionName; }
    void set_functionName(mr::String value) { m_FunctionName = value; }
    mr::String get_stringParameter() { return m_StringParameter; }
    void set_stringParameter(mr::String value) { m_StringParameter = value; }
    float get_floatParameter() { return m_FloatParameter; }
    void set_floatParameter(float value) { m_FloatParameter = value; }
    int32_t get_intParameter() { return m_IntParameter; }
    void set_intParameter(int32_t value) { m_IntParameter = value; }
};
} // namespace OndrelEngine
