/*
 * Implements script listeners and event receivers that log their calls through ScriptFixture, and
 * describes them to the managed runtime with the attributes that tests query. Listener methods
 * share RecordCall, which adds the name of the game object so that calls on several objects can be
 * told apart. Pinger can also run a hook and throw, both steered by its static members, which keep
 * their values until they are set again. Some classes differ only in their description: which
 * attributes they carry and at which level of the chain.
 */
#include "Tests/Support/Managed/ScriptEventsFixture/ScriptEventsFixture.h"

#include "Managed/OndrelEngine/CoreModule/Attributes/Attributes.h"
#include "Managed/OndrelEngine/CoreModule/GameObject.h"
#include "Platform/ManagedRuntime/Corlib/Exceptions.h"
#include "Tests/Support/Managed/ScriptFixture/ScriptFixture.h"

namespace ScriptEventsFixture
{
namespace
{
// OnInt with 5 on an object named Cube gives "OnInt:Cube=5". An empty argument drops the "=" too,
// so OnText with an empty string reads like a call without an argument. The component must still
// have its game object, as the name is read from it.
void RecordCall(OndrelEngine::Component* self, const char* method, const std::string& argument = std::string())
{
    std::string tag = std::string(method) + ":" + self->get_gameObject()->get_name().ToUtf8();
    if (!argument.empty())
        tag += "=" + argument;
    ScriptFixture::Record(tag.c_str());
}
} // namespace

void Listener::OnNone()
{
    RecordCall(this, "OnNone");
}

void Listener::OnInt(int32_t value)
{
    RecordCall(this, "OnInt", std::to_string(value));
}

void Listener::OnFloat(float value)
{
    // std::to_string writes six decimals, so 0.5 is recorded as "0.500000".
    RecordCall(this, "OnFloat", std::to_string(value));
}

void Listener::OnText(mr::String value)
{
    RecordCall(this, "OnText", value ? value.ToUtf8() : std::string("null"));
}

void Listener::OnFlag(bool value)
{
    RecordCall(this, "OnFlag", value ? "true" : "false");
}

void Listener::OnObject(mr::Ref<OndrelEngine::Object> value)
{
    // The reference is tested before its name is read, so a null argument is recorded as "null".
    RecordCall(this, "OnObject", value ? value->get_name().ToUtf8() : std::string("null"));
}

void Listener::OnTransform(mr::Ref<OndrelEngine::Transform> value)
{
    RecordCall(this, "OnTransform", value ? value->get_name().ToUtf8() : std::string("null"));
}

// Records before throwing, so the log proves that the listener was reached even though the call
// ends in an exception.
void Listener::Fail()
{
    RecordCall(this, "Fail");
    mr::Throw<System::InvalidOperationException>(mr::String::FromUtf8("listener failed"));
}

// The order is record, hook, throw. A dispatch started inside the hook is therefore logged after
// the ping that started it. The name is copied at the start, so the later steps don't go back to
// the game object. g_ThrowOn is compared after the hook, which may have changed it.
void Pinger::OnPing(mr::Ref<mr::Object>)
{
    const std::string name = get_gameObject()->get_name().ToUtf8();
    ScriptFixture::Record(("Pinger.OnPing:" + name).c_str());
    if (g_OnPing)
        g_OnPing(name);
    if (name == g_ThrowOn)
        mr::Throw<System::InvalidOperationException>(mr::String::FromUtf8(("ping failed on " + name).c_str()));
}

// Records once the base constructor has finished, so a logged line means that the base part was
// constructed.
void NamedAsset::ctor()
{
    Base::ctor();
    ScriptFixture::Record("NamedAsset.ctor");
}
} // namespace ScriptEventsFixture

MR_DESCRIBE(ScriptEventsFixture::NamedAsset, c)
{
    c.Name(ScriptEventsFixture::kAssembly, "ScriptEventsFixture", "NamedAsset");
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(ScriptEventsFixture::GlobalAsset, c)
{
    c.Name(ScriptEventsFixture::kAssembly, "", "GlobalAsset");
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(ScriptEventsFixture::AbstractAsset, c)
{
    c.Name(ScriptEventsFixture::kAssembly, "ScriptEventsFixture", "AbstractAsset");
    // The flag makes the class abstract for the runtime only; C++ could still instantiate it.
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract;
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(ScriptEventsFixture::Listener, c)
{
    using ScriptEventsFixture::Listener;
    c.Name(ScriptEventsFixture::kAssembly, "ScriptEventsFixture", "Listener");
    MR_CTOR(c, ctor);
    MR_METHOD(c, OnNone, mr::Public);
    MR_METHOD(c, OnInt, mr::Public);
    // Described as private although the C++ method is public, which gives the class one listener
    // method that the runtime sees as non-public.
    MR_METHOD(c, OnFloat, mr::Private);
    MR_METHOD(c, OnText, mr::Public);
    MR_METHOD(c, OnFlag, mr::Public);
    MR_METHOD(c, OnObject, mr::Public);
    MR_METHOD(c, OnTransform, mr::Public);
    MR_METHOD(c, Fail, mr::Public);
    // Tick is overloaded, so its name alone doesn't select a method; each overload is described
    // with its signature. Both raise the same s_Ticks counter and write no record.
    MR_METHOD_SIG(c, Tick, mr::Public, void());
    MR_METHOD_SIG(c, Tick, mr::Public, void(int32_t));
}

// Describes just its constructor, so a search for a listener method has to go on to the base
// class.
MR_DESCRIBE(ScriptEventsFixture::DerivedListener, c)
{
    c.Name(ScriptEventsFixture::kAssembly, "ScriptEventsFixture", "DerivedListener");
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(ScriptEventsFixture::SingleBase, c)
{
    c.Name(ScriptEventsFixture::kAssembly, "ScriptEventsFixture", "SingleBase").Attr<OndrelEngine::SingleInstanceComponent>();
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(ScriptEventsFixture::SingleDerived, c)
{
    // The attribute is repeated here, so the chain holds it on two neighbouring levels, while
    // SingleLeaf below has none of its own.
    c.Name(ScriptEventsFixture::kAssembly, "ScriptEventsFixture", "SingleDerived").Attr<OndrelEngine::SingleInstanceComponent>();
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(ScriptEventsFixture::SingleLeaf, c)
{
    c.Name(ScriptEventsFixture::kAssembly, "ScriptEventsFixture", "SingleLeaf");
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(ScriptEventsFixture::NeedsBase, c)
{
    c.Name(ScriptEventsFixture::kAssembly, "ScriptEventsFixture", "NeedsBase")
        .Attr<OndrelEngine::RequiresComponents>(mr::TypeOf<OndrelEngine::Transform>())
        .Attr<OndrelEngine::RunInEditMode>()
        .Attr<OndrelEngine::DefaultExecutionOrder>(-50);
    MR_CTOR(c, ctor);
}

// Only the component requirement is declared at this level; edit mode and the execution order of
// -50 are declared on NeedsBase alone.
MR_DESCRIBE(ScriptEventsFixture::NeedsDerived, c)
{
    c.Name(ScriptEventsFixture::kAssembly, "ScriptEventsFixture", "NeedsDerived")
        .Attr<OndrelEngine::RequiresComponents>(mr::TypeOf<OndrelEngine::Behaviour>());
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(ScriptEventsFixture::Plain, c)
{
    c.Name(ScriptEventsFixture::kAssembly, "ScriptEventsFixture", "Plain");
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(ScriptEventsFixture::NeedsBelowPlain, c)
{
    c.Name(ScriptEventsFixture::kAssembly, "ScriptEventsFixture", "NeedsBelowPlain")
        .Attr<OndrelEngine::RequiresComponents>(mr::TypeOf<OndrelEngine::Transform>());
    MR_CTOR(c, ctor);
}

MR_DESCRIBE_INTERFACE(ScriptEventsFixture::IPing, c)
{
    c.Name(ScriptEventsFixture::kAssembly, "ScriptEventsFixture", "IPing");
    c.template ImplementsMetadataOnly<OndrelEngine::EventSystems::IEventReceiver>();
    MR_METHOD(c, OnPing, mr::Public).Virtual();
}

MR_DESCRIBE(ScriptEventsFixture::Pinger, c)
{
    // IEventReceiver is listed beside IPing, although in C++ IPing already derives from it.
    c.Name(ScriptEventsFixture::kAssembly, "ScriptEventsFixture", "Pinger").Implements<ScriptEventsFixture::IPing>().Implements<OndrelEngine::EventSystems::IEventReceiver>();
    MR_CTOR(c, ctor);
    MR_METHOD(c, OnPing, mr::Public).Virtual();
}
