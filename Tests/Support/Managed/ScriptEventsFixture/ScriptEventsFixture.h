// Script classes of the test assembly "ScriptEventsFixture.dll" for the script-event tests:
// script objects (in a namespace, in the global namespace, abstract), event listeners with one
// method per argument mode, a class chain carrying the engine's attributes, and receivers of a
// hierarchy event. They record through ScriptFixture::Record.
#pragma once

#include <functional>
#include <string>

#include "Managed/OndrelEngine/CoreModule/EventSystems/HierarchyEvents.h"
#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Managed/OndrelEngine/CoreModule/Transform.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"

namespace ScriptEventsFixture
{
inline constexpr const char* kAssembly = "ScriptEventsFixture.dll";

class NamedAsset : public OndrelEngine::ScriptableObject
{
    MR_CLASS(NamedAsset, OndrelEngine::ScriptableObject)
public:
    void ctor();
};

// Described in the global namespace.
class GlobalAsset : public OndrelEngine::ScriptableObject
{
    MR_CLASS(GlobalAsset, OndrelEngine::ScriptableObject)
public:
    void ctor() { Base::ctor(); }
};

class AbstractAsset : public OndrelEngine::ScriptableObject
{
    MR_CLASS(AbstractAsset, OndrelEngine::ScriptableObject)
public:
    void ctor() { Base::ctor(); }
};
// Records "<method>:<game object>[=<argument>]".
class Listener : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(Listener, OndrelEngine::MonoBehaviour)
public:
    void ctor() { Base::ctor(); }
    void OnNone();
    void OnInt(int32_t value);
    void OnFloat(float value);
    void OnText(mr::String value);
    void OnFlag(bool value);
    void OnObject(mr::Ref<OndrelEngine::Object> value);
    void OnTransform(mr::Ref<OndrelEngine::Transform> value);
    // Throws InvalidOperationException.
    void Fail();
    // Counts without allocating (also with an int argument, ignored).
    static inline int s_Ticks = 0;
    void Tick() { ++s_Ticks; }
    void Tick(int32_t) { ++s_Ticks; }
};

// Finds its listener methods on the base class.
class DerivedListener : public Listener
{
    MR_CLASS(DerivedListener, Listener)
public:
    void ctor() { Base::ctor(); }
};

// The attribute chain: SingleBase and SingleDerived carry SingleInstanceComponent.
class SingleBase : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(SingleBase, OndrelEngine::MonoBehaviour)
public:
    void ctor() { Base::ctor(); }
};
class SingleDerived : public SingleBase
{
    MR_CLASS(SingleDerived, SingleBase)
public:
    void ctor() { Base::ctor(); }
};
class SingleLeaf : public SingleDerived
{
    MR_CLASS(SingleLeaf, SingleDerived)
public:
    void ctor() { Base::ctor(); }
};
// RequiresComponents(Transform) directly below MonoBehaviour; also RunInEditMode and order -50.
class NeedsBase : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(NeedsBase, OndrelEngine::MonoBehaviour)
public:
    void ctor() { Base::ctor(); }
};
// RequiresComponents(Behaviour) one level deeper.
class NeedsDerived : public NeedsBase
{
    MR_CLASS(NeedsDerived, NeedsBase)
public:
    void ctor() { Base::ctor(); }
};
// No attribute of its own, below a class without one.
class Plain : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(Plain, OndrelEngine::MonoBehaviour)
public:
    void ctor() { Base::ctor(); }
};
// RequiresComponents(Transform) one level below Plain.
class NeedsBelowPlain : public Plain
{
    MR_CLASS(NeedsBelowPlain, Plain)
public:
    void ctor() { Base::ctor(); }
};

class IPing : public OndrelEngine::EventSystems::IEventReceiver
{
public:
    virtual void OnPing(mr::Ref<mr::Object> data) = 0;
};

// Records "Pinger.OnPing:<game object>"; throws when its game object is named in g_ThrowOn, and
// runs g_OnPing (a test's re-entrant dispatch) first.
class Pinger : public OndrelEngine::MonoBehaviour, public IPing
{
    MR_CLASS(Pinger, OndrelEngine::MonoBehaviour)
public:
    static inline std::string g_ThrowOn;
    static inline std::function<void(const std::string&)> g_OnPing;
    void ctor() { Base::ctor(); }
    void OnPing(mr::Ref<mr::Object> data) override;
};
} // namespace ScriptEventsFixture
