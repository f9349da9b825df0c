// Script classes of the test assembly "LegacyAnimationFixture.dll" for the legacy animation's
// events: receivers whose methods take each parameter shape an event can fill (none, float, int,
// string, an enum, an engine object, two parameters), recording "<Class>.<Method> <value>"
// through ScriptFixture's recorder so that tests can act on the engine from inside a handler.
#pragma once

#include <cstdint>

#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Managed/OndrelEngine/CoreModule/Object.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"

namespace LegacyAnimationFixture
{
inline constexpr const char* kAssembly = "LegacyAnimationFixture.dll";

enum class Gait : int32_t
{
    Walk = 0,
    Trot = 1,
    Gallop = 2,
};

class Listener : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(Listener, OndrelEngine::MonoBehaviour)
public:
    void ctor() { Base::ctor(); }
    void Step();
    void Tick(float value);
    void Count(int32_t value);
    void Say(mr::String text);
    void Pace(Gait gait);
    void Touch(mr::Ref<OndrelEngine::Object> object);
    void Pair(float a, int32_t b);
};

// A second receiver of the same event names: both are called, in component order.
class Echo : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(Echo, OndrelEngine::MonoBehaviour)
public:
    void ctor() { Base::ctor(); }
    void Step();
    void Pair();
};
} // namespace LegacyAnimationFixture
