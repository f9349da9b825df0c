// OndrelEngine.AttributeHelperEngine's queries and the descriptions of it and ScriptingUtils.
#include "Managed/OndrelEngine/CoreModule/Attributes/AttributeHelperEngine.h"

#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Platform/ManagedRuntime/Corlib/Collections/List.h"
#include "Platform/ManagedRuntime/Corlib/Collections/Stack.h"
#include "Platform/ManagedRuntime/Corlib/Reflection/MemberInfo.h"

namespace OndrelEngine
{
namespace
{
using TypeRef = mr::Ref<System::Type>;

// The loop condition of the walks below. Null counts as the end too, which covers a null argument
// and a chain that runs out of bases without meeting MonoBehaviour.
bool IsBelowMonoBehaviour(TypeRef type)
{
    return type && type.ObjectStart() != mr::TypeOf<MonoBehaviour>().ObjectStart();
}

// Asks for attributes declared on the type itself (inherit is false), because the callers climb
// the bases on their own. The type must not be null.
template <class A>
bool Carries(TypeRef type)
{
    return type->GetCustomAttributes(mr::TypeOf<A>(), false).get_Length() > 0;
}
} // namespace

void AttributeHelperEngine::cctor()
{
    Statics& s = StaticsStorage();
    s._disallowMultipleComponentArray = mr::Array<mr::Ref<SingleInstanceComponent>>::New(1);
    s._executeInEditModeArray = mr::Array<mr::Ref<RunInEditMode>>::New(1);
    s._requireComponentArray = mr::Array<mr::Ref<RequiresComponents>>::New(1);
}

TypeRef AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion(TypeRef type)
{
    // The walk goes from derived to base, but the most basic carrier is wanted, so the stack
    // reverses it. For C : B : A : MonoBehaviour it pushes C, B, A and pops A first; if A and C
    // both carry the attribute, A is returned.
    mr::Ref<System::Collections::Generic::Stack<TypeRef>> chain = mr::New<System::Collections::Generic::Stack<TypeRef>>(16);
    for (TypeRef t = type; IsBelowMonoBehaviour(t); t = t->get_BaseType())
        chain->Push(t);
    while (chain->get_Count() > 0)
    {
        TypeRef t = chain->Pop();
        if (Carries<SingleInstanceComponent>(t))
            return t;
    }
    return nullptr;
}

mr::Array<TypeRef> AttributeHelperEngine::GetRequiredComponents(TypeRef klass)
{
    using TypeList = System::Collections::Generic::List<TypeRef>;
    // Stays null until an attribute has to be merged, so it also tells whether a more derived
    // class has already contributed.
    mr::Ref<TypeList> list;
    for (TypeRef t = klass; IsBelowMonoBehaviour(t);)
    {
        // Own attributes only: with inheritance on, a base's requirements would be added again
        // when the walk reaches that base.
        mr::Array<mr::Ref<mr::Object>> found = t->GetCustomAttributes(mr::TypeOf<RequiresComponents>(), false);
        TypeRef baseType = t->get_BaseType();
        for (int32_t i = 0; i < found.get_Length(); ++i)
        {
            mr::Ref<RequiresComponents> attribute = mr::Cast<RequiresComponents>(mr::Ref<mr::Object>(found[i].Get()));
            // A single attribute directly on a MonoBehaviour subclass answers its three slots as they are.
            if (!list && found.get_Length() == 1 && baseType.ObjectStart() == mr::TypeOf<MonoBehaviour>().ObjectStart())
            {
                // This result has length three even with empty slots: an attribute naming only X
                // gives X, null, null. Callers must accept null elements here, while the merged
                // list below leaves them out.
                mr::Array<TypeRef> slots = mr::Array<TypeRef>::New(3);
                slots[0] = attribute->type0;
                slots[1] = attribute->type1;
                slots[2] = attribute->type2;
                return slots;
            }
            if (!list)
                list = mr::New<TypeList>();
            // Types are appended from the most derived class upwards without removing duplicates:
            // if the class requires X and Y and its base requires X, the result is X, Y, X.
            for (TypeRef required : {attribute->type0, attribute->type1, attribute->type2})
                if (required)
                    list->Add(required);
        }
        t = baseType;
    }
    return list ? list->ToArray() : mr::Array<TypeRef>();
}

// One marked class anywhere between klass and MonoBehaviour is enough, so marking a base covers
// its subclasses. Null gives false.
bool AttributeHelperEngine::CheckIsEditorScript(TypeRef klass)
{
    for (TypeRef t = klass; IsBelowMonoBehaviour(t); t = t->get_BaseType())
        if (Carries<RunInEditMode>(t))
            return true;
    return false;
}

int32_t AttributeHelperEngine::GetDefaultExecutionOrderFor(TypeRef klass)
{
    // Unlike the walks above, this leaves the search through the bases to the attribute lookup and
    // does not stop at MonoBehaviour.
    mr::Ref<DefaultExecutionOrder> attribute = GetCustomAttributeOfType<DefaultExecutionOrder>(klass);
    return attribute ? attribute->get_order() : 0;
}
} // namespace OndrelEngine

MR_DESCRIBE(OndrelEngine::AttributeHelperEngine, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "AttributeHelperEngine");
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract; // a static class
    MR_STATIC_FIELD(c, _disallowMultipleComponentArray, mr::Private);
    MR_STATIC_FIELD(c, _executeInEditModeArray, mr::Private);
    MR_STATIC_FIELD(c, _requireComponentArray, mr::Private);
    // The engine finds these queries by name, so renaming one here breaks its caller even though
    // the C++ still builds.
    MR_STATIC_METHOD(c, GetParentTypeDisallowingMultipleInclusion, mr::Private);
    MR_STATIC_METHOD(c, GetRequiredComponents, mr::Private);
    MR_STATIC_METHOD(c, CheckIsEditorScript, mr::Private);
    MR_STATIC_METHOD(c, GetDefaultExecutionOrderFor, mr::Private);
}

MR_DESCRIBE(OndrelEngine::ScriptingUtils, c)
{
    using System::Type;
    using System::Reflection::MethodInfo;
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "ScriptingUtils");
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract; // a static class
    // Both overloads share one name, so each is picked by its full signature. The order of
    // arguments differs: the method comes first when there is a target, the delegate type when
    // there is none.
    MR_STATIC_METHOD_SIG(c, CreateDelegate, mr::Public, mr::Ref<System::Delegate>(mr::Ref<MethodInfo>, mr::Ref<Type>, mr::Ref<mr::Object>));
    MR_STATIC_METHOD_SIG(c, CreateDelegate, mr::Public, mr::Ref<System::Delegate>(mr::Ref<Type>, mr::Ref<MethodInfo>));
    MR_STATIC_METHOD(c, GetMethodInfo, mr::Public);
}
