// Script classes of the test assembly "AnimatorFixture.dll" for the animator's messages: a
// receiver of "OnAnimatorMove" and of an animation event that records "Mover.Move" and
// "Mover.Step" through ScriptFixture's recorder, and a receiver of "OnAnimatorIK" that records
// "Reacher.IK(<layer>)", so that tests can act on the engine from inside the message.
#pragma once

#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"

namespace AnimatorFixture
{
inline constexpr const char* kAssembly = "AnimatorFixture.dll";

class Mover : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(Mover, OndrelEngine::MonoBehaviour)
public:
    void ctor() { Base::ctor(); }
    void OnAnimatorMove();
    /// An animation event's handler: records "Mover.Step".
    void Step();
};

class Reacher : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(Reacher, OndrelEngine::MonoBehaviour)
public:
    void ctor() { Base::ctor(); }
    void OnAnimatorIK(int32_t layer);
};
} // namespace AnimatorFixture
