/*
 * Attaches the Motion type to the class system during static initialisation and drops the
 * dependents at cleanup.
 */
#include "Runtime/Animation/Motion.h"

#include "Runtime/BaseClasses/ClassRegistration.h"

namespace
{
// Abstract: instances are never created through the class's factory.
Object* ProduceMotion(MemLabelId, ObjectCreationMode)
{
    return nullptr;
}

const bool kMotionAttached =
    AttachClassImplementation(ClassType::Motion, ClassImplementation{&ProduceMotion, static_cast<int32_t>(sizeof(Motion)), nullptr, nullptr, nullptr});
} // namespace

void Motion::CleanupOnMainThread()
{
    // The links go before the base cleanup, while the object is otherwise intact.
    m_Dependents.Clear();
    Super::CleanupOnMainThread();
}

const TypeRecord* Motion::GetType() const
{
    return &ClassType::Motion;
}
