// The attribute classes' constructors with checks, and their descriptions.
#include "Managed/OndrelEngine/CoreModule/Attributes/Attributes.h"

#include "Platform/ManagedRuntime/Boxing.h"
#include "Platform/ManagedRuntime/Corlib/Reflection/CustomAttributes.h"
#include "Platform/ManagedRuntime/Corlib/EnumHelpers.h"
#include "Platform/ManagedRuntime/Corlib/Exceptions.h"
#include "Platform/ManagedRuntime/ManagedException.h"

namespace OndrelEngine
{
// Stores the rule as text: format "G" gives the member's name, so TypeOfFirstArgument (3) ends up
// in m_Rule as "TypeOfFirstArgument". The names come from the enum's description further down.
void TypeInferenceRule::ctor(TypeInferenceRules rule)
{
    ctor(System::Enum::Format(mr::TypeOf<TypeInferenceRules>(), mr::Box(rule), mr::String::FromUtf8("G")));
}
} // namespace OndrelEngine

namespace OndrelEngine::Bindings
{
// Goes through the setter so that construction and later assignment refuse the same names.
void BindingDeclaration::ctor(mr::String name)
{
    Base::ctor();
    set_Name(name);
}

// m_Name is written only after both checks, so a refused value leaves the previous name in place.
void BindingDeclaration::set_Name(mr::String value)
{
    // Null has to be ruled out first, since the next check converts the string.
    if (!value)
        mr::Throw<System::ArgumentNullException>(mr::String::FromUtf8("name"));
    // Only a length of zero is refused; a name made of spaces passes.
    if (value.ToUtf8().empty())
        mr::Throw<System::ArgumentException>(mr::String::FromUtf8("A binding name cannot be empty."), mr::String::FromUtf8("name"));
    m_Name = value;
}
} // namespace OndrelEngine::Bindings

namespace
{
constexpr System::AttributeTargets kAttributeClassTargets = System::AttributeTargets::Class;
// A scoped enum has no built-in | operator, so the flags are combined as integers and cast back.
constexpr System::AttributeTargets kAttributeMemberTargets = static_cast<System::AttributeTargets>(
    static_cast<int32_t>(System::AttributeTargets::Class) | static_cast<int32_t>(System::AttributeTargets::Struct) | static_cast<int32_t>(System::AttributeTargets::Method) |
    static_cast<int32_t>(System::AttributeTargets::Property) | static_cast<int32_t>(System::AttributeTargets::Field));
} // namespace


MR_DESCRIBE(OndrelEngine::RequiresComponents, c)
{
    using System::Type;
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "RequiresComponents");
    // The two flags are "allow multiple" and "inherited". Several of these may sit on one class,
    // which is why GetRequiredComponents loops over what it finds on each type.
    c.Attr<System::AttributeUsageAttribute>(kAttributeClassTargets, true, true);
    MR_FIELD(c, type0, mr::Public);
    MR_FIELD(c, type1, mr::Public);
    MR_FIELD(c, type2, mr::Public);
    // The constructor is overloaded, so each form is registered by its signature. The shorter
    // forms fill the remaining slots with null.
    MR_CTOR_SIG(c, ctor, void(mr::Ref<Type>));
    MR_CTOR_SIG(c, ctor, void(mr::Ref<Type>, mr::Ref<Type>));
    MR_CTOR_SIG(c, ctor, void(mr::Ref<Type>, mr::Ref<Type>, mr::Ref<Type>));
}

MR_DESCRIBE(OndrelEngine::SingleInstanceComponent, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "SingleInstanceComponent");
    // At most one per class, but inherited: a subclass is bound by the marker of its base, and
    // GetParentTypeDisallowingMultipleInclusion finds the class that set it.
    c.Attr<System::AttributeUsageAttribute>(kAttributeClassTargets, false, true);
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(OndrelEngine::RunInEditMode, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "RunInEditMode");
    // With the targets alone, the usual attribute defaults apply: one per class, inherited by
    // subclasses.
    c.Attr<System::AttributeUsageAttribute>(kAttributeClassTargets);
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(OndrelEngine::DefaultExecutionOrder, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "DefaultExecutionOrder");
    // Being inheritable matters here: GetDefaultExecutionOrderFor searches with inheritance on, so
    // a subclass without its own order takes the one of its base.
    c.Attr<System::AttributeUsageAttribute>(kAttributeClassTargets);
    MR_FIELD(c, m_Order, mr::Private);
    MR_CTOR(c, ctor);
    MR_PROPERTY_GET(c, order);
}

MR_DESCRIBE(OndrelEngine::ComponentMenuPath, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "ComponentMenuPath");
    // Not inherited, so a subclass does not appear under the menu path of its base.
    c.Attr<System::AttributeUsageAttribute>(kAttributeClassTargets, false, false);
    MR_FIELD(c, m_MenuPath, mr::Private);
    MR_FIELD(c, m_Ordering, mr::Private);
    MR_CTOR_SIG(c, ctor, void(mr::String));
    // The form without an ordering passes 0.
    MR_CTOR_SIG(c, ctor, void(mr::String, int32_t));
    MR_PROPERTY_GET(c, menuPath);
    MR_PROPERTY_GET(c, ordering);
}

MR_DESCRIBE(OndrelEngine::SerializeField, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "SerializeField");
    // Valid on fields only; the marker for a whole class is SerializePrivateVariables.
    c.Attr<System::AttributeUsageAttribute>(System::AttributeTargets::Field);
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(OndrelEngine::SerializePrivateVariables, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "SerializePrivateVariables");
    c.Attr<System::AttributeUsageAttribute>(kAttributeClassTargets);
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(OndrelEngine::PreferBinarySerialization, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "PreferBinarySerialization");
    c.Attr<System::AttributeUsageAttribute>(kAttributeClassTargets);
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(OndrelEngine::AssemblyIsEditorAssembly, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "AssemblyIsEditorAssembly");
    c.Attr<System::AttributeUsageAttribute>(System::AttributeTargets::Assembly);
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(OndrelEngine::ContextMenu, c)
{
    using OndrelEngine::ContextMenu;
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "ContextMenu");
    // One method may carry several menu entries, and an override does not take over those of the
    // method it overrides.
    c.Attr<System::AttributeUsageAttribute>(System::AttributeTargets::Method, true, false);
    MR_FIELD(c, menuItem, mr::Public);
    MR_FIELD(c, validate, mr::Public);
    MR_FIELD(c, priority, mr::Public);
    // The shorter forms chain to the longest: an item text alone becomes a non-validating entry
    // with priority 1000000.
    MR_CTOR_SIG(c, ctor, void(mr::String));
    MR_CTOR_SIG(c, ctor, void(mr::String, bool));
    MR_CTOR_SIG(c, ctor, void(mr::String, bool, int32_t));
}

MR_DESCRIBE(OndrelEngine::FormerlySerializedAsAttribute, c)
{
    // The managed namespace differs from the C++ one, so lookups by name must use
    // OndrelEngine.Serialization.
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine.Serialization", "FormerlySerializedAsAttribute");
    // Repeatable, because a field may have been renamed more than once: one that went from a to b
    // to c carries both "a" and "b".
    c.Attr<System::AttributeUsageAttribute>(System::AttributeTargets::Field, true, false);
    MR_FIELD(c, m_oldName, mr::Private);
    MR_CTOR(c, ctor);
    MR_PROPERTY_GET(c, oldName);
}

MR_DESCRIBE(OndrelEngine::NativeClassName, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "NativeClassName");
    c.Attr<System::AttributeUsageAttribute>(kAttributeClassTargets, false, false);
    MR_FIELD(c, m_QualifiedName, mr::Private);
    MR_CTOR(c, ctor);
    // Described with getter and setter, so the name can still be changed after construction,
    // unlike the read-only properties above.
    MR_PROPERTY(c, qualifiedName);
}

MR_DESCRIBE_ENUM(OndrelEngine::TypeInferenceRules, c)
{
    using R = OndrelEngine::TypeInferenceRules;
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "TypeInferenceRules");
    // These strings are what the enum constructor of TypeInferenceRule stores, so changing one
    // changes the text of the rule.
    c.Value("TypeReferencedByFirstArgument", R::TypeReferencedByFirstArgument);
    c.Value("TypeReferencedBySecondArgument", R::TypeReferencedBySecondArgument);
    c.Value("ArrayOfTypeReferencedByFirstArgument", R::ArrayOfTypeReferencedByFirstArgument);
    c.Value("TypeOfFirstArgument", R::TypeOfFirstArgument);
}

MR_DESCRIBE(OndrelEngine::TypeInferenceRule, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "TypeInferenceRule");
    c.Attr<System::AttributeUsageAttribute>(System::AttributeTargets::Method);
    MR_FIELD(c, m_Rule, mr::Private);
    MR_CTOR_SIG(c, ctor, void(OndrelEngine::TypeInferenceRules));
    // Takes any text unchecked, so m_Rule need not match a member of the enum.
    MR_CTOR_SIG(c, ctor, void(mr::String));
    // Overrides the general ToString, so the rule can be read as text without knowing this class.
    MR_METHOD(c, ToString, mr::Public).Virtual();
}

MR_DESCRIBE(OndrelEngine::MonoPInvokeCallback, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "MonoPInvokeCallback");
    c.Attr<System::AttributeUsageAttribute>(System::AttributeTargets::Method);
    // The constructor takes a type that it does not store, so no field is described and the
    // argument cannot be read back from the object.
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(OndrelEngine::ImageEffectOpaque, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "ImageEffectOpaque");
    // This marker and the two after it go on the image-effect method itself, not on the script
    // class.
    c.Attr<System::AttributeUsageAttribute>(System::AttributeTargets::Method);
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(OndrelEngine::ImageEffectAfterScale, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "ImageEffectAfterScale");
    c.Attr<System::AttributeUsageAttribute>(System::AttributeTargets::Method);
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(OndrelEngine::ImageEffectTransformsToLDR, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "ImageEffectTransformsToLDR");
    c.Attr<System::AttributeUsageAttribute>(System::AttributeTargets::Method);
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(OndrelEngine::Bindings::BindingDeclaration, c)
{
    // The base of the binding markers sets no usage of its own; each derived marker below states
    // its targets.
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine.Bindings", "BindingDeclaration");
    MR_FIELD(c, m_Name, mr::Private);
    MR_FIELD(c, m_IsThreadSafe, mr::Private);
    MR_FIELD(c, m_IsFreeFunction, mr::Private);
    // This form skips the name check and leaves m_Name unset until the Name property is assigned.
    MR_CTOR_SIG(c, ctor, void());
    MR_CTOR_SIG(c, ctor, void(mr::String));
    // Writing this property runs set_Name, so the null and empty checks also hold for names given
    // after construction.
    MR_PROPERTY(c, Name);
    MR_PROPERTY(c, IsThreadSafe);
    MR_PROPERTY(c, IsFreeFunction);
}

MR_DESCRIBE(OndrelEngine::Bindings::BindingHeaderAttribute, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine.Bindings", "BindingHeaderAttribute");
    // Repeatable, so one declaration can name several headers. There is no form without a name.
    c.Attr<System::AttributeUsageAttribute>(kAttributeMemberTargets, true, false);
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(OndrelEngine::Bindings::BindingNameAttribute, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine.Bindings", "BindingNameAttribute");
    c.Attr<System::AttributeUsageAttribute>(kAttributeMemberTargets);
    MR_CTOR_SIG(c, ctor, void());
    MR_CTOR_SIG(c, ctor, void(mr::String));
}

MR_DESCRIBE(OndrelEngine::Bindings::BindingMethodAttribute, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine.Bindings", "BindingMethodAttribute");
    c.Attr<System::AttributeUsageAttribute>(System::AttributeTargets::Method);
    MR_CTOR_SIG(c, ctor, void());
    MR_CTOR_SIG(c, ctor, void(mr::String));
    // The name is checked before the flag is stored, so a refused name throws with the flag
    // untouched.
    MR_CTOR_SIG(c, ctor, void(mr::String, bool));
}

MR_DESCRIBE(OndrelEngine::Bindings::BindingPropertyAttribute, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine.Bindings", "BindingPropertyAttribute");
    // Derives from the method marker but narrows the target to properties. A name given here
    // passes through that class to the check in set_Name.
    c.Attr<System::AttributeUsageAttribute>(System::AttributeTargets::Property);
    MR_FIELD(c, m_TargetType, mr::Private);
    MR_CTOR_SIG(c, ctor, void());
    MR_CTOR_SIG(c, ctor, void(mr::String));
    // The second argument is the target type, not the free-function flag of the base; that flag is
    // set through its property.
    MR_CTOR_SIG(c, ctor, void(mr::String, int32_t));
}

MR_DESCRIBE(OndrelEngine::Bindings::BindingAccessorAttribute, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine.Bindings", "BindingAccessorAttribute");
    c.Attr<System::AttributeUsageAttribute>(kAttributeMemberTargets);
    // Set only by the two-argument constructor; the other leaves the field as it was allocated.
    MR_FIELD(c, m_Kind, mr::Private);
    MR_CTOR_SIG(c, ctor, void(mr::String));
    MR_CTOR_SIG(c, ctor, void(mr::String, int32_t));
}
