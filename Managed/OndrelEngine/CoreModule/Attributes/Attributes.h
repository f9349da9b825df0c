// The core module's attribute classes: the facts script classes declare for the engine (required
// components, one instance per game object, running in edit mode, default execution order, menu
// path), the serialization markers the script-field serializer keys on, the image-effect markers
// of OnRenderImage, and the declarative markers of the bindings. Their code only keeps the
// constructor arguments. Any attached thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/CoreModuleAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/CoreTypes.h"

namespace OndrelEngine
{
// The component classes a script needs on its game object (each slot may be null).
class RequiresComponents : public System::Attribute
{
    MR_CLASS(RequiresComponents, System::Attribute)
public:
    mr::Ref<System::Type> type0, type1, type2;
    void ctor(mr::Ref<System::Type> requiredComponent) { ctor(requiredComponent, nullptr, nullptr); }
    void ctor(mr::Ref<System::Type> requiredComponent, mr::Ref<System::Type> requiredComponent2) { ctor(requiredComponent, requiredComponent2, nullptr); }
    void ctor(mr::Ref<System::Type> requiredComponent, mr::Ref<System::Type> requiredComponent2, mr::Ref<System::Type> requiredComponent3)
    {
        Base::ctor();
        type0 = requiredComponent;
        type1 = requiredComponent2;
        type2 = requiredComponent3;
    }
};

// Only one instance of the script (or of the most basic class carrying it) per game object.
class SingleInstanceComponent : public System::Attribute
{
    MR_CLASS(SingleInstanceComponent, System::Attribute)
public:
    void ctor() { Base::ctor(); }
};

class RunInEditMode : public System::Attribute
{
    MR_CLASS(RunInEditMode, System::Attribute)
public:
    void ctor() { Base::ctor(); }
};

class DefaultExecutionOrder : public System::Attribute
{
    MR_CLASS(DefaultExecutionOrder, System::Attribute)
public:
    int32_t m_Order;
    void ctor(int32_t order)
    {
        Base::ctor();
        m_Order = order;
    }
    int32_t get_order() { return m_Order; }
};

class ComponentMenuPath : public System::Attribute
{
    MR_CLASS(ComponentMenuPath, System::Attribute)
public:
    mr::String m_MenuPath;
    int32_t m_Ordering;
    void ctor(mr::String menuPath) { ctor(menuPath, 0); }
    void ctor(mr::String menuPath, int32_t order)
    {
        Base::ctor();
        m_MenuPath = menuPath;
        m_Ordering = order;
    }
    mr::String get_menuPath() { return m_MenuPath; }
    int32_t get_ordering() { return m_Ordering; }
};

class SerializeField : public System::Attribute
{
    MR_CLASS(SerializeField, System::Attribute)
public:
    void ctor() { Base::ctor(); }
};

// On a class: its private fields serialize without SerializeField.
class SerializePrivateVariables : public System::Attribute
{
    MR_CLASS(SerializePrivateVariables, System::Attribute)
public:
    void ctor() { Base::ctor(); }
};

// On a script-object class: its assets are stored in binary form.
class PreferBinarySerialization : public System::Attribute
{
    MR_CLASS(PreferBinarySerialization, System::Attribute)
public:
    void ctor() { Base::ctor(); }
};

// On an assembly: it belongs to the editor (a player has none).
class AssemblyIsEditorAssembly : public System::Attribute
{
    MR_CLASS(AssemblyIsEditorAssembly, System::Attribute)
public:
    void ctor() { Base::ctor(); }
};

// On a method of a script: an entry of the component's context menu, with its item text.
class ContextMenu : public System::Attribute
{
    MR_CLASS(ContextMenu, System::Attribute)
public:
    mr::String menuItem;
    bool validate;
    int32_t priority;
    void ctor(mr::String itemName) { ctor(itemName, false); }
    void ctor(mr::String itemName, bool isValidateFunction) { ctor(itemName, isValidateFunction, 1000000); }
    void ctor(mr::String itemName, bool isValidateFunction, int32_t menuPriority)
    {
        Base::ctor();
        menuItem = itemName;
        validate = isValidateFunction;
        priority = menuPriority;
    }
};

// The names a serialized field was stored under before.
class FormerlySerializedAsAttribute : public System::Attribute
{
    MR_CLASS(FormerlySerializedAsAttribute, System::Attribute)
public:
    mr::String m_oldName;
    void ctor(mr::String oldName)
    {
        Base::ctor();
        m_oldName = oldName;
    }
    mr::String get_oldName() { return m_oldName; }
};

class NativeClassName : public System::Attribute
{
    MR_CLASS(NativeClassName, System::Attribute)
public:
    mr::String m_QualifiedName;
    void ctor(mr::String qualifiedName)
    {
        Base::ctor();
        m_QualifiedName = qualifiedName;
    }
    mr::String get_qualifiedName() { return m_QualifiedName; }
    void set_qualifiedName(mr::String value) { m_QualifiedName = value; }
};

enum class TypeInferenceRules : int32_t
{
    TypeReferencedByFirstArgument = 0,
    TypeReferencedBySecondArgument = 1,
    ArrayOfTypeReferencedByFirstArgument = 2,
    TypeOfFirstArgument = 3,
};

class TypeInferenceRule : public System::Attribute
{
    MR_CLASS(TypeInferenceRule, System::Attribute)
public:
    mr::String m_Rule;
    void ctor(TypeInferenceRules rule);
    void ctor(mr::String rule)
    {
        Base::ctor();
        m_Rule = rule;
    }
    mr::String ToString() override { return m_Rule; }
};

// Marks a static method that native code calls back; keeps nothing.
class MonoPInvokeCallback : public System::Attribute
{
    MR_CLASS(MonoPInvokeCallback, System::Attribute)
public:
    void ctor(mr::Ref<System::Type>) { Base::ctor(); }
};

// OnRenderImage markers: run before the opaque pass ends, after the scale, from HDR to LDR.
class ImageEffectOpaque : public System::Attribute
{
    MR_CLASS(ImageEffectOpaque, System::Attribute)
public:
    void ctor() { Base::ctor(); }
};
class ImageEffectAfterScale : public System::Attribute
{
    MR_CLASS(ImageEffectAfterScale, System::Attribute)
public:
    void ctor() { Base::ctor(); }
};
class ImageEffectTransformsToLDR : public System::Attribute
{
    MR_CLASS(ImageEffectTransformsToLDR, System::Attribute)
public:
    void ctor() { Base::ctor(); }
};
} // namespace OndrelEngine

namespace OndrelEngine::Bindings
{
// The declarative markers of the binding layer: each keeps a name and flags given to it. A name
// must be given: null raises ArgumentNullException naming the parameter, "" ArgumentException.
class BindingDeclaration : public System::Attribute
{
    MR_CLASS(BindingDeclaration, System::Attribute)
public:
    mr::String m_Name;
    bool m_IsThreadSafe;
    bool m_IsFreeFunction;
    void ctor() { Base::ctor(); }
    void ctor(mr::String name);
    mr::String get_Name() { return m_Name; }
    void set_Name(mr::String value);
    bool get_IsThreadSafe() { return m_IsThreadSafe; }
    void set_IsThreadSafe(bool value) { m_IsThreadSafe = value; }
    bool get_IsFreeFunction() { return m_IsFreeFunction; }
    void set_IsFreeFunction(bool value) { m_IsFreeFunction = value; }
};

// The engine header a bound class is declared in.
class BindingHeaderAttribute : public BindingDeclaration
{
    MR_CLASS(BindingHeaderAttribute, BindingDeclaration)
public:
    void ctor(mr::String header) { Base::ctor(header); }
};
// The engine name of a bound member or type.
class BindingNameAttribute : public BindingDeclaration
{
    MR_CLASS(BindingNameAttribute, BindingDeclaration)
public:
    void ctor() { Base::ctor(); }
    void ctor(mr::String name) { Base::ctor(name); }
};
// The engine function behind a bound method.
class BindingMethodAttribute : public BindingDeclaration
{
    MR_CLASS(BindingMethodAttribute, BindingDeclaration)
public:
    void ctor() { Base::ctor(); }
    void ctor(mr::String name) { Base::ctor(name); }
    void ctor(mr::String name, bool isFreeFunction)
    {
        Base::ctor(name);
        m_IsFreeFunction = isFreeFunction;
    }
};
// The engine accessor pair behind a bound property.
class BindingPropertyAttribute : public BindingMethodAttribute
{
    MR_CLASS(BindingPropertyAttribute, BindingMethodAttribute)
public:
    int32_t m_TargetType;
    void ctor() { Base::ctor(); }
    void ctor(mr::String name) { Base::ctor(name); }
    void ctor(mr::String name, int32_t targetType)
    {
        Base::ctor(name);
        m_TargetType = targetType;
    }
};
// The engine object a static binding reaches.
class BindingAccessorAttribute : public BindingDeclaration
{
    MR_CLASS(BindingAccessorAttribute, BindingDeclaration)
public:
    int32_t m_Kind;
    void ctor(mr::String name) { Base::ctor(name); }
    void ctor(mr::String name, int32_t kind)
    {
        Base::ctor(name);
        m_Kind = kind;
    }
};
} // namespace OndrelEngine::Bindings
