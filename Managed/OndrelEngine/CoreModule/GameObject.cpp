// OndrelEngine.GameObject's and NoAllocHelpers' members and descriptions.
#include "Managed/OndrelEngine/CoreModule/GameObject.h"
#include "Managed/OndrelEngine/CoreModule/Transform.h"

#include "Platform/ManagedRuntime/InternalCallRegistry.h"

namespace OndrelEngine
{
using TypeRef = mr::Ref<System::Type>;

// Runs the base constructor first, then hands the new managed object to the engine with a null
// name; the other constructors pass the caller's name.
void GameObject::ctor()
{
    Base::ctor();
    Internal_CreateGameObject(mr::Ref<GameObject>(this), nullptr);
}

void GameObject::ctor(mr::String name)
{
    Base::ctor();
    Internal_CreateGameObject(mr::Ref<GameObject>(this), name);
}

// The engine object is created before the loop, because AddComponent works on this object through
// the engine. Components are added in array order, so one that relies on another should come after
// it. An empty array adds nothing.
void GameObject::ctor(mr::String name, mr::Array<TypeRef> components)
{
    Base::ctor();
    Internal_CreateGameObject(mr::Ref<GameObject>(this), name);
    const int32_t count = components.get_Length();
    for (int32_t i = 0; i < count; ++i)
        AddComponent(components[i]);
}

// Static, so the object is an ordinary first parameter and appears in the name string. The
// instance calls below leave the receiver out of their string, yet still pass it first in the C++
// function type.
void GameObject::Internal_CreateGameObject(mr::Ref<GameObject> self, mr::String name)
{
    MR_ICALL("OndrelEngine.GameObject::Internal_CreateGameObject(OndrelEngine.GameObject,System.String)",
        void (*)(mr::Ref<GameObject>, mr::String))(self, name);
}

// The result is typed as the base Component whatever type was asked for; a caller that needs the
// exact class has to cast it.
mr::Ref<Component> GameObject::Internal_AddComponentWithType(TypeRef componentType)
{
    return MR_ICALL("OndrelEngine.GameObject::Internal_AddComponentWithType(System.Type)", mr::Ref<Component> (*)(mr::Ref<GameObject>, TypeRef))(
        mr::Ref<GameObject>(this), componentType);
}

mr::Ref<Component> GameObject::GetComponent(TypeRef type)
{
    return MR_ICALL("OndrelEngine.GameObject::GetComponent(System.Type)", mr::Ref<Component> (*)(mr::Ref<GameObject>, TypeRef))(
        mr::Ref<GameObject>(this), type);
}

// Returns nothing, so the result can reach the caller only through the address in resultSlot. That
// memory has to stay valid for the whole call.
void GameObject::GetComponentFastPath(TypeRef type, mr::IntPtr resultSlot)
{
    MR_ICALL("OndrelEngine.GameObject::GetComponentFastPath(System.Type,System.IntPtr)", void (*)(mr::Ref<GameObject>, TypeRef, mr::IntPtr))(
        mr::Ref<GameObject>(this), type, resultSlot);
}

// The flag is part of the registered signature as System.Boolean, so a change to the parameters
// here must be made in the string and the function type too.
mr::Ref<Component> GameObject::GetComponentInChildren(TypeRef type, bool includeInactive)
{
    return MR_ICALL("OndrelEngine.GameObject::GetComponentInChildren(System.Type,System.Boolean)",
        mr::Ref<Component> (*)(mr::Ref<GameObject>, TypeRef, bool))(mr::Ref<GameObject>(this), type, includeInactive);
}

mr::Ref<Component> GameObject::GetComponentInParent(TypeRef type)
{
    return MR_ICALL("OndrelEngine.GameObject::GetComponentInParent(System.Type)", mr::Ref<Component> (*)(mr::Ref<GameObject>, TypeRef))(
        mr::Ref<GameObject>(this), type);
}

// Four bools stand side by side, so swapping two would still compile. Their order is search type
// as array type, recursive, include inactive, reverse, and it must be the same in the declaration
// and the call. The result is a plain object because its actual type depends on the arguments.
mr::Ref<mr::Object> GameObject::GetComponentsInternal(TypeRef type, bool useSearchTypeAsArrayReturnType, bool recursive, bool includeInactive,
    bool reverse, mr::Ref<mr::Object> resultList)
{
    return MR_ICALL("OndrelEngine.GameObject::GetComponentsInternal(System.Type,System.Boolean,System.Boolean,System.Boolean,System.Boolean,System.Object)",
        mr::Ref<mr::Object> (*)(mr::Ref<GameObject>, TypeRef, bool, bool, bool, bool, mr::Ref<mr::Object>))(
        mr::Ref<GameObject>(this), type, useSearchTypeAsArrayReturnType, recursive, includeInactive, reverse, resultList);
}

mr::Ref<Transform> GameObject::get_transform()
{
    return MR_ICALL("OndrelEngine.GameObject::get_transform()", mr::Ref<Transform> (*)(mr::Ref<GameObject>))(mr::Ref<GameObject>(this));
}

int32_t GameObject::get_layer()
{
    return MR_ICALL("OndrelEngine.GameObject::get_layer()", int32_t (*)(mr::Ref<GameObject>))(mr::Ref<GameObject>(this));
}

void GameObject::set_layer(int32_t value)
{
    MR_ICALL("OndrelEngine.GameObject::set_layer(System.Int32)", void (*)(mr::Ref<GameObject>, int32_t))(mr::Ref<GameObject>(this), value);
}

void GameObject::SetActive(bool value)
{
    MR_ICALL("OndrelEngine.GameObject::SetActive(System.Boolean)", void (*)(mr::Ref<GameObject>, bool))(mr::Ref<GameObject>(this), value);
}

bool GameObject::get_activeSelf()
{
    return MR_ICALL("OndrelEngine.GameObject::get_activeSelf()", bool (*)(mr::Ref<GameObject>))(mr::Ref<GameObject>(this));
}

bool GameObject::get_activeInHierarchy()
{
    return MR_ICALL("OndrelEngine.GameObject::get_activeInHierarchy()", bool (*)(mr::Ref<GameObject>))(mr::Ref<GameObject>(this));
}

// The string names the enum type, while the C++ function type takes its int32_t value, hence the
// cast. The message value travels as a plain object.
void GameObject::SendMessage(mr::String methodName, mr::Ref<mr::Object> value, SendMessageOptions options)
{
    MR_ICALL("OndrelEngine.GameObject::SendMessage(System.String,System.Object,OndrelEngine.SendMessageOptions)",
        void (*)(mr::Ref<GameObject>, mr::String, mr::Ref<mr::Object>, int32_t))(mr::Ref<GameObject>(this), methodName, value,
        static_cast<int32_t>(options));
}

// Static in managed code too, so no receiver is passed and the name is the sole argument.
mr::Ref<GameObject> GameObject::Find(mr::String name)
{
    return MR_ICALL("OndrelEngine.GameObject::Find(System.String)", mr::Ref<GameObject> (*)(mr::String))(name);
}

// Takes and returns plain objects, so one entry point serves lists of any element type. The caller
// has to cast the result to the right array type.
mr::Ref<mr::Object> NoAllocHelpers::ExtractArrayFromList(mr::Ref<mr::Object> list)
{
    return MR_ICALL("OndrelEngine.NoAllocHelpers::ExtractArrayFromList(System.Object)", mr::Ref<mr::Object> (*)(mr::Ref<mr::Object>))(list);
}
} // namespace OndrelEngine

using OndrelEngine::kCoreModuleAssembly;

MR_DESCRIBE_ENUM(OndrelEngine::SendMessageOptions, c)
{
    c.Name(kCoreModuleAssembly, "OndrelEngine", "SendMessageOptions");
    c.Value("RequireReceiver", OndrelEngine::SendMessageOptions::RequireReceiver)
        .Value("DontRequireReceiver", OndrelEngine::SendMessageOptions::DontRequireReceiver);
}

// Ties the managed names to the C++ members. Overloaded members are listed with an explicit
// signature, since the name alone would not tell the compiler which one is meant.
MR_DESCRIBE(OndrelEngine::GameObject, c)
{
    using OndrelEngine::GameObject;
    using TypeRef = mr::Ref<System::Type>;
    c.Name(kCoreModuleAssembly, "OndrelEngine", "GameObject").Sealed();
    // Three constructors share one C++ name, and each signature here selects one of them.
    MR_CTOR_SIG(c, ctor, void());
    MR_CTOR_SIG(c, ctor, void(mr::String));
    MR_CTOR_SIG(c, ctor, void(mr::String, mr::Array<TypeRef>));
    MR_STATIC_METHOD(c, Internal_CreateGameObject, mr::Private);
    MR_METHOD(c, AddComponent, mr::Public);
    // Private to managed code, like the other internal entry points; AddComponent is the public
    // way in.
    MR_METHOD(c, Internal_AddComponentWithType, mr::Private);
    MR_METHOD_SIG(c, GetComponent, mr::Public, mr::Ref<OndrelEngine::Component>(TypeRef));
    MR_METHOD(c, GetComponentFastPath, mr::Private);
    MR_METHOD_SIG(c, GetComponentInChildren, mr::Public, mr::Ref<OndrelEngine::Component>(TypeRef, bool));
    MR_METHOD(c, GetComponentInParent, mr::Public);
    MR_METHOD(c, GetComponentsInternal, mr::Private);
    MR_METHOD_SIG(c, GetComponents, mr::Public, mr::Array<mr::Ref<OndrelEngine::Component>>(TypeRef));
    // Described with a getter only, whereas layer below has both a getter and a setter.
    MR_PROPERTY_GET(c, transform);
    MR_PROPERTY(c, layer);
    MR_METHOD(c, SetActive, mr::Public);
    MR_PROPERTY_GET(c, activeSelf);
    MR_PROPERTY_GET(c, activeInHierarchy);
    // Both overloads are described: this one carries a value for the receiver, the next only the
    // options.
    MR_METHOD_SIG(c, SendMessage, mr::Public, void(mr::String, mr::Ref<mr::Object>, OndrelEngine::SendMessageOptions));
    MR_METHOD_SIG(c, SendMessage, mr::Public, void(mr::String, OndrelEngine::SendMessageOptions));
    MR_STATIC_METHOD(c, Find, mr::Public);
}

// Holds a single static helper and describes no constructor.
MR_DESCRIBE(OndrelEngine::NoAllocHelpers, c)
{
    c.Name(kCoreModuleAssembly, "OndrelEngine", "NoAllocHelpers").Sealed();
    MR_STATIC_METHOD(c, ExtractArrayFromList, mr::Public);
}
