// OndrelEngine.AnimationEvent's constructor and description.
#include "Managed/OndrelEngine/AnimationModule/AnimationEvent.h"

namespace OndrelEngine
{
// Sets up a new event with neutral values and describes its fields and properties to the runtime.
// The accessors read and write the same fields that are described here, so a value set through a
// property is at once the field's value.
void AnimationEvent::ctor()
{
    Base::ctor();
    m_Time = 0.0f;
    // Both texts start as the empty string, so code that reads them before a setter has run does
    // not meet null.
    m_FunctionName = mr::String::Empty();
    m_StringParameter = mr::String::Empty();
    m_ObjectReferenceParameter = nullptr;
    m_FloatParameter = 0.0f;
    m_IntParameter = 0;
    m_MessageOptions = 0;
    m_Source = 0;
    m_StateSender = nullptr;
}
} // namespace OndrelEngine

MR_DESCRIBE(OndrelEngine::AnimationEvent, c)
{
    c.Name(OndrelEngine::kAnimationModuleAssembly, "OndrelEngine", "AnimationEvent").Sealed();
    MR_FIELD(c, m_Time, mr::Internal);
    MR_FIELD(c, m_FunctionName, mr::Internal);
    MR_FIELD(c, m_StringParameter, mr::Internal);
    MR_FIELD(c, m_ObjectReferenceParameter, mr::Internal);
    MR_FIELD(c, m_FloatParameter, mr::Internal);
    MR_FIELD(c, m_IntParameter, mr::Internal);
    MR_FIELD(c, m_MessageOptions, mr::Internal);
    MR_FIELD(c, m_Source, mr::Internal);
    MR_FIELD(c, m_StateSender, mr::Internal);
    MR_CTOR(c, ctor);
    // Five of the nine fields have a property; the object reference, message options, source and
    // sender are described as fields alone.
    MR_PROPERTY(c, time);
    MR_PROPERTY(c, functionName);
    MR_PROPERTY(c, stringParameter);
    MR_PROPERTY(c, floatParameter);
    MR_PROPERTY(c, intParameter);
}
