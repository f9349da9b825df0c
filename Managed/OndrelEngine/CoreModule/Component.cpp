// OndrelEngine.Component's and Behaviour's members and descriptions.
#include "Managed/OndrelEngine/CoreModule/GameObject.h"
#include "Managed/OndrelEngine/CoreModule/Transform.h"

#include "Platform/ManagedRuntime/InternalCallRegistry.h"

namespace OndrelEngine
{
using TypeRef = mr::Ref<System::Type>;

mr::Ref<Transform> Component::get_transform()
{
    return MR_ICALL("OndrelEngine.Component::get_transform()", mr::Ref<Transform> (*)(mr::Ref<Component>))(mr::Ref<Component>(this));
}

// The three typed queries below start from this call, so they need a component that still has its
// game object.
mr::Ref<GameObject> Component::get_gameObject()
{
    return MR_ICALL("OndrelEngine.Component::get_gameObject()", mr::Ref<GameObject> (*)(mr::Ref<Component>))(mr::Ref<Component>(this));
}

// The search is left entirely to the game object, so asking any of its components gives the same
// answer as asking it directly.
mr::Ref<Component> Component::GetComponent(TypeRef type)
{
    return get_gameObject()->GetComponent(type);
}

mr::Ref<Component> Component::GetComponentInChildren(TypeRef type, bool includeInactive)
{
    return get_gameObject()->GetComponentInChildren(type, includeInactive);
}

mr::Ref<Component> Component::GetComponentInParent(TypeRef type)
{
    return get_gameObject()->GetComponentInParent(type);
}

// The signature string names the enum, while the function type takes its underlying int32_t, which
// is why the options are cast.
void Component::SendMessage(mr::String methodName, mr::Ref<mr::Object> value, SendMessageOptions options)
{
    MR_ICALL("OndrelEngine.Component::SendMessage(System.String,System.Object,OndrelEngine.SendMessageOptions)",
        void (*)(mr::Ref<Component>, mr::String, mr::Ref<mr::Object>, int32_t))(mr::Ref<Component>(this), methodName, value,
        static_cast<int32_t>(options));
}

// The slot must be the address of a managed reference that stays valid for the whole call.
// GetComponentThroughFastPath passes the address of a local set to null beforehand, then converts
// what it finds there to T without a test.
void Component::GetComponentFastPath(TypeRef type, mr::IntPtr resultSlot)
{
    MR_ICALL("OndrelEngine.Component::GetComponentFastPath(System.Type,System.IntPtr)", void (*)(mr::Ref<Component>, TypeRef, mr::IntPtr))(
        mr::Ref<Component>(this), type, resultSlot);
}

// The list is typed as a plain object so that one engine function can serve lists of any component
// type. Both list-taking GetComponents overloads end here, and the element type they pass must
// suit the list.
void Component::GetComponentsForListInternal(TypeRef searchType, mr::Ref<mr::Object> results)
{
    MR_ICALL("OndrelEngine.Component::GetComponentsForListInternal(System.Type,System.Object)",
        void (*)(mr::Ref<Component>, TypeRef, mr::Ref<mr::Object>))(mr::Ref<Component>(this), searchType, results);
}

bool Behaviour::get_enabled()
{
    return MR_ICALL("OndrelEngine.Behaviour::get_enabled()", bool (*)(mr::Ref<Behaviour>))(mr::Ref<Behaviour>(this));
}

void Behaviour::set_enabled(bool value)
{
    MR_ICALL("OndrelEngine.Behaviour::set_enabled(System.Boolean)", void (*)(mr::Ref<Behaviour>, bool))(mr::Ref<Behaviour>(this), value);
}

bool Behaviour::get_isActiveAndEnabled()
{
    return MR_ICALL("OndrelEngine.Behaviour::get_isActiveAndEnabled()", bool (*)(mr::Ref<Behaviour>))(mr::Ref<Behaviour>(this));
}
} // namespace OndrelEngine

using OndrelEngine::kCoreModuleAssembly;

MR_DESCRIBE(OndrelEngine::Component, c)
{
    using OndrelEngine::Component;
    using TypeRef = mr::Ref<System::Type>;
    c.Name(kCoreModuleAssembly, "OndrelEngine", "Component");
    MR_CTOR(c, ctor);
    MR_PROPERTY_GET(c, transform);
    MR_PROPERTY_GET(c, gameObject);
    // GetComponent also exists as a template, so the signature is spelled out to pick the overload
    // that takes a System.Type.
    MR_METHOD_SIG(c, GetComponent, mr::Public, mr::Ref<Component>(TypeRef));
    MR_METHOD(c, GetComponentInChildren, mr::Public);
    MR_METHOD(c, GetComponentInParent, mr::Public);
    MR_METHOD_SIG(c, GetComponents, mr::Public, void(TypeRef, OndrelEngine::ListRef<mr::Ref<Component>>));
    // Both overloads share a managed name and differ only in their parameters. The shorter one
    // calls the longer with RequireReceiver.
    MR_METHOD_SIG(c, SendMessage, mr::Public, void(mr::String, mr::Ref<mr::Object>, OndrelEngine::SendMessageOptions));
    MR_METHOD_SIG(c, SendMessage, mr::Public, void(mr::String, mr::Ref<mr::Object>));
    // Private to managed code but public in C++, where the free template
    // GetComponentThroughFastPath has to call it.
    MR_METHOD(c, GetComponentFastPath, mr::Private);
    MR_METHOD(c, GetComponentsForListInternal, mr::Private);
}

MR_DESCRIBE(OndrelEngine::Behaviour, c)
{
    c.Name(kCoreModuleAssembly, "OndrelEngine", "Behaviour");
    MR_CTOR(c, ctor);
    // Only enabled can be set; isActiveAndEnabled is described with a getter alone.
    MR_PROPERTY(c, enabled);
    MR_PROPERTY_GET(c, isActiveAndEnabled);
}
