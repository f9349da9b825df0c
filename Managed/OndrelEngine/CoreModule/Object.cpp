// OndrelEngine.Object's members; the descriptions of Object, HideFlags and ScriptableObject.
#include "Managed/OndrelEngine/CoreModule/Object.h"

#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Platform/ManagedRuntime/Corlib/Exceptions.h"
#include "Platform/ManagedRuntime/InternalCallRegistry.h"

namespace OndrelEngine
{
// Tests the references through ObjectStart, because the truth of an engine reference is already
// false for a destroyed wrapper and could not tell it from null. The operators and Equals all rely
// on this answer.
bool Object::CompareObjects(mr::Ref<Object> lhs, mr::Ref<Object> rhs)
{
    const bool lhsNull = lhs.ObjectStart() == nullptr;
    const bool rhsNull = rhs.ObjectStart() == nullptr;
    if (lhsNull && rhsNull)
        return true;
    // With one side null, the answer is whether the other wrapper lacks a native object: cachedPtr
    // 0 gives true, any other value false.
    if (rhsNull)
        return !lhs.get()->IsAlive();
    if (lhsNull)
        return !rhs.get()->IsAlive();
    // Two different destroyed wrappers each equal null yet not each other, so this equality is not
    // transitive.
    return lhs.ObjectStart() == rhs.ObjectStart();
}

bool Object::IsNativeObjectAlive(mr::Ref<Object> object)
{
    return object->IsAlive();
}

bool Object::Equals(mr::Ref<mr::Object> other)
{
    mr::Ref<Object> converted = mr::As<Object>(other);
    // As gives null for an object of another class as well as for null. Without this test, a
    // destroyed wrapper compared with a string would go on as a comparison with null and return
    // true. A null argument passes on, so a destroyed wrapper does equal null here.
    if (other.ObjectStart() != nullptr && converted.ObjectStart() == nullptr)
        return false;
    return CompareObjects(mr::Ref<Object>(this), converted);
}

int32_t Object::GetInstanceID()
{
    // Must come before the read below, which has no address to start from when cachedPtr is 0.
    if (!IsAlive())
        return 0;
    // Filled once; a race stores the same value twice.
    std::atomic_ref<int32_t> offset(S().instanceIDOffset);
    int32_t value = offset.load(std::memory_order_relaxed);
    // cctor stores -1, so the engine is asked for the offset at the first call on a live object
    // and later calls reuse it.
    if (value == -1)
    {
        value = GetOffsetOfInstanceIDInCPlusPlusObject();
        offset.store(value, std::memory_order_relaxed);
    }
    // Reads the ID straight from native memory: with cachedPtr 0x1000 and an offset of 8, the four
    // bytes at 0x1008.
    return *reinterpret_cast<const int32_t*>(cachedPtr.m_Value + value);
}

mr::String Object::ToString()
{
    // The text names the engine function by its managed signature, and the cast gives the C++ type
    // it is called through. The compiler cannot match one against the other, so change both
    // together.
    return MR_ICALL("OndrelEngine.Object::ToString()", mr::String (*)(mr::Ref<Object>))(mr::Ref<Object>(this));
}

mr::String Object::get_name()
{
    return MR_ICALL("OndrelEngine.Object::get_name()", mr::String (*)(mr::Ref<Object>))(mr::Ref<Object>(this));
}

void Object::set_name(mr::String value)
{
    MR_ICALL("OndrelEngine.Object::set_name(System.String)", void (*)(mr::Ref<Object>, mr::String))(mr::Ref<Object>(this), value);
}

void Object::set_hideFlags(HideFlags value)
{
    MR_ICALL("OndrelEngine.Object::set_hideFlags(OndrelEngine.HideFlags)", void (*)(mr::Ref<Object>, int32_t))(mr::Ref<Object>(this),
        static_cast<int32_t>(value));
}

mr::Ref<Object> Object::Internal_CloneSingle(mr::Ref<Object> data)
{
    return MR_ICALL("OndrelEngine.Object::Internal_CloneSingle(OndrelEngine.Object)", mr::Ref<Object> (*)(mr::Ref<Object>))(data);
}

int32_t Object::GetOffsetOfInstanceIDInCPlusPlusObject()
{
    return MR_ICALL("OndrelEngine.Object::GetOffsetOfInstanceIDInCPlusPlusObject()", int32_t (*)())();
}

void Object::CheckNullArgument(mr::Ref<mr::Object> arg, mr::String message)
{
    // Refuses a null reference only: a destroyed wrapper is still an object and gets past this
    // check.
    if (arg.ObjectStart() == nullptr)
        mr::Throw<System::ArgumentException>(message);
}

mr::Ref<Object> Object::Instantiate(mr::Ref<Object> original)
{
    // Checked first because Internal_CloneSingle hands its argument to the engine untested. The
    // typed Instantiate also comes through here, then casts the clone.
    CheckNullArgument(original, u"The Object you want to instantiate is null."_ms);
    return Internal_CloneSingle(original);
}

void Object::Destroy(mr::Ref<Object> obj, float t)
{
    MR_ICALL("OndrelEngine.Object::Destroy(OndrelEngine.Object,System.Single)", void (*)(mr::Ref<Object>, float))(obj, t);
}

void Object::DestroyImmediate(mr::Ref<Object> obj, bool allowDestroyingAssets)
{
    MR_ICALL("OndrelEngine.Object::DestroyImmediate(OndrelEngine.Object,System.Boolean)", void (*)(mr::Ref<Object>, bool))(obj,
        allowDestroyingAssets);
}

void Object::DontDestroyOnLoad(mr::Ref<Object> target)
{
    MR_ICALL("OndrelEngine.Object::DontDestroyOnLoad(OndrelEngine.Object)", void (*)(mr::Ref<Object>))(target);
}

mr::Array<mr::Ref<Object>> Object::FindObjectsOfType(mr::Ref<System::Type> type)
{
    return MR_ICALL("OndrelEngine.Object::FindObjectsOfType(System.Type)", mr::Array<mr::Ref<Object>> (*)(mr::Ref<System::Type>))(type);
}

mr::Ref<Object> Object::FindObjectOfType(mr::Ref<System::Type> type)
{
    // A type that is not an engine class gives no array: reading its length throws.
    mr::Array<mr::Ref<Object>> found = FindObjectsOfType(type);
    // The whole array is fetched even though only its first element is used, so this costs as much
    // as the full search. An empty array gives null.
    return found.get_Length() > 0 ? mr::Ref<Object>(found[0].Get()) : mr::Ref<Object>(nullptr);
}
void ScriptableObject::Internal_CreateScriptableObject(mr::Ref<ScriptableObject> self)
{
    MR_ICALL("OndrelEngine.ScriptableObject::Internal_CreateScriptableObject(OndrelEngine.ScriptableObject)", void (*)(mr::Ref<ScriptableObject>))(self);
}

mr::Ref<ScriptableObject> ScriptableObject::CreateInstanceFromType(mr::Ref<System::Type> type)
{
    return MR_ICALL("OndrelEngine.ScriptableObject::CreateInstanceFromType(System.Type)", mr::Ref<ScriptableObject> (*)(mr::Ref<System::Type>))(type);
}
} // namespace OndrelEngine

using OndrelEngine::kCoreModuleAssembly;

MR_DESCRIBE_ENUM(OndrelEngine::HideFlags, c)
{
    using OndrelEngine::HideFlags;
    c.Name(kCoreModuleAssembly, "OndrelEngine", "HideFlags").Serializable();
    // The last two values are combinations: DontSave is 4 + 16 + 32 = 52, and HideAndDontSave adds
    // HideInHierarchy (1) and NotEditable (8) to make 61, leaving out HideInInspector (2).
    c.Value("None", HideFlags::None)
        .Value("HideInHierarchy", HideFlags::HideInHierarchy)
        .Value("HideInInspector", HideFlags::HideInInspector)
        .Value("DontSaveInEditor", HideFlags::DontSaveInEditor)
        .Value("NotEditable", HideFlags::NotEditable)
        .Value("DontSaveInBuild", HideFlags::DontSaveInBuild)
        .Value("DontUnloadUnusedAsset", HideFlags::DontUnloadUnusedAsset)
        .Value("DontSave", HideFlags::DontSave)
        .Value("HideAndDontSave", HideFlags::HideAndDontSave);
}

MR_DESCRIBE(OndrelEngine::Object, c)
{
    c.Name(kCoreModuleAssembly, "OndrelEngine", "Object").Serializable();
    // The access stated here is the managed one and may differ from C++, where cachedPtr is
    // public.
    MR_FIELD(c, cachedPtr, mr::Private);
    MR_STATIC_FIELD(c, instanceIDOffset, mr::Private);
    MR_CTOR(c, ctor);
    MR_STATIC_METHOD(c, CompareObjects, mr::Private);
    MR_STATIC_METHOD(c, op_Equality, mr::Public);
    MR_STATIC_METHOD(c, op_Inequality, mr::Public);
    MR_STATIC_METHOD(c, op_Implicit, mr::Public);
    MR_STATIC_METHOD(c, IsNativeObjectAlive, mr::Private);
    MR_METHOD(c, Equals, mr::Public).Virtual();
    MR_METHOD(c, GetHashCode, mr::Public).Virtual();
    MR_METHOD(c, ToString, mr::Public).Virtual();
    MR_METHOD(c, GetInstanceID, mr::Public);
    MR_PROPERTY(c, name);
    // Described as a plain method because hideFlags has a setter but no getter, while name above
    // has both.
    c.template Method<&OndrelEngine::Object::set_hideFlags>("set_hideFlags", mr::Public);
    MR_STATIC_METHOD(c, Internal_CloneSingle, mr::Private);
    MR_STATIC_METHOD(c, GetOffsetOfInstanceIDInCPlusPlusObject, mr::Private);
    // The _SIG forms spell out the signature where a name is overloaded or also a template, since
    // the name alone would not pick one function.
    MR_STATIC_METHOD_SIG(c, Instantiate, mr::Public, mr::Ref<OndrelEngine::Object>(mr::Ref<OndrelEngine::Object>));
    MR_STATIC_METHOD(c, CheckNullArgument, mr::Private);
    MR_STATIC_METHOD_SIG(c, Destroy, mr::Public, void(mr::Ref<OndrelEngine::Object>, float));
    MR_STATIC_METHOD_SIG(c, Destroy, mr::Public, void(mr::Ref<OndrelEngine::Object>));
    MR_STATIC_METHOD_SIG(c, DestroyImmediate, mr::Public, void(mr::Ref<OndrelEngine::Object>, bool));
    MR_STATIC_METHOD_SIG(c, DestroyImmediate, mr::Public, void(mr::Ref<OndrelEngine::Object>));
    MR_STATIC_METHOD(c, DontDestroyOnLoad, mr::Public);
    MR_STATIC_METHOD_SIG(c, FindObjectsOfType, mr::Public, mr::Array<mr::Ref<OndrelEngine::Object>>(mr::Ref<System::Type>));
    MR_STATIC_METHOD(c, FindObjectOfType, mr::Public);
}

MR_DESCRIBE(OndrelEngine::ScriptableObject, c)
{
    using OndrelEngine::ScriptableObject;
    c.Name(kCoreModuleAssembly, "OndrelEngine", "ScriptableObject").Serializable();
    MR_CTOR(c, ctor);
    MR_STATIC_METHOD(c, Internal_CreateScriptableObject, mr::Private);
    MR_STATIC_METHOD_SIG(c, CreateInstance, mr::Public, mr::Ref<ScriptableObject>(mr::Ref<System::Type>));
    MR_STATIC_METHOD(c, CreateInstanceFromType, mr::Private);
    // Describes the generic CreateInstance, with one type parameter, beside the overload that
    // takes a Type.
    c.GenericMethodDefinition("CreateInstance", 1);
}

MR_DESCRIBE(OndrelEngine::FailedToLoadScriptObject, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "FailedToLoadScriptObject");
    MR_CTOR(c, ctor);
}
