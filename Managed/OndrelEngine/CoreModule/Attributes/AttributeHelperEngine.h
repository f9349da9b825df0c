// OndrelEngine.AttributeHelperEngine: the attribute queries the engine calls by name when it
// builds a script's cache and when components are added; and the reflection shims the event
// code uses. Walks along a class's bases stop before OndrelEngine.MonoBehaviour. Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/Attributes/Attributes.h"

namespace OndrelEngine
{
class AttributeHelperEngine : public mr::Object
{
    MR_CLASS(AttributeHelperEngine, mr::Object)
    struct Statics
    {
        mr::Array<mr::Ref<SingleInstanceComponent>> _disallowMultipleComponentArray;
        mr::Array<mr::Ref<RunInEditMode>> _executeInEditModeArray;
        mr::Array<mr::Ref<RequiresComponents>> _requireComponentArray;
    };
    MR_STATICS(Statics)
public:
    static void cctor();
    // The most basic class of the chain carrying SingleInstanceComponent, or null (also for null).
    static mr::Ref<System::Type> GetParentTypeDisallowingMultipleInclusion(mr::Ref<System::Type> type);
    // The required component types, or null when none (also for null).
    static mr::Array<mr::Ref<System::Type>> GetRequiredComponents(mr::Ref<System::Type> klass);
    static bool CheckIsEditorScript(mr::Ref<System::Type> klass);
    // Inherited attributes count; 0 without one; NullReferenceException for null.
    static int32_t GetDefaultExecutionOrderFor(mr::Ref<System::Type> klass);

    // The first attribute of type T on klass, inherited ones included (a type-tested cast).
    template <class T>
    static mr::Ref<T> GetCustomAttributeOfType(mr::Ref<System::Type> klass)
    {
        mr::Array<mr::Ref<mr::Object>> found = klass->GetCustomAttributes(mr::TypeOf<T>(), true);
        return found.get_Length() > 0 ? mr::Cast<T>(mr::Ref<mr::Object>(found[0].Get())) : mr::Ref<T>();
    }
};

// The reflection shims of the event code.
class ScriptingUtils : public mr::Object
{
    MR_CLASS(ScriptingUtils, mr::Object)
public:
    static mr::Ref<System::Delegate> CreateDelegate(mr::Ref<System::Reflection::MethodInfo> method, mr::Ref<System::Type> delegateType,
        mr::Ref<mr::Object> target)
    {
        return System::Delegate::CreateDelegate(delegateType, target, method);
    }
    static mr::Ref<System::Delegate> CreateDelegate(mr::Ref<System::Type> delegateType, mr::Ref<System::Reflection::MethodInfo> method)
    {
        return System::Delegate::CreateDelegate(delegateType, method);
    }
    // NullReferenceException for a null delegate.
    static mr::Ref<System::Reflection::MethodInfo> GetMethodInfo(mr::Ref<System::Delegate> d) { return d->get_Method(); }
};
} // namespace OndrelEngine
