// OndrelEngine.Object: the managed wrapper of an engine object. Its one field caches the native
// object's address; the engine clears it when the native object goes, after which the wrapper
// tests false (and equal to null) in managed code. Identity, equality, the name and hide flags,
// cloning, destruction, keeping across scene loads and finding objects by type. Attached threads
// (the members that reach the engine: the main thread).
#pragma once

#include <atomic>

#include "Managed/OndrelEngine/CoreModule/CoreModuleAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/CoreTypes.h"
#include "Platform/ManagedRuntime/ManagedException.h"

namespace OndrelEngine
{
// The engine keeps seven flag bits.
enum class HideFlags : int32_t
{
    None = 0,
    HideInHierarchy = 1,
    HideInInspector = 2,
    DontSaveInEditor = 4,
    NotEditable = 8,
    DontSaveInBuild = 16,
    DontUnloadUnusedAsset = 32,
    DontSave = 52,
    HideAndDontSave = 61,
};

class Object : public mr::Object
{
    MR_CLASS(Object, mr::Object)
    struct Statics
    {
        // Byte offset of the instance ID in the engine object: -1 until the first GetInstanceID.
        int32_t instanceIDOffset;
    };
    MR_STATICS(Statics)
public:
    mr::IntPtr cachedPtr; // the native object, null when unconnected or destroyed

    static void cctor() { StaticsStorage().instanceIDOffset = -1; }
    void ctor()
    {
        (void)S();
        Base::ctor();
    }
    bool IsAlive() const { return cachedPtr.m_Value != 0; }

    // Equality in which a destroyed object equals null; two live or dead wrappers compare by identity.
    static bool CompareObjects(mr::Ref<Object> lhs, mr::Ref<Object> rhs);
    static bool op_Equality(mr::Ref<Object> lhs, mr::Ref<Object> rhs) { return CompareObjects(lhs, rhs); }
    static bool op_Inequality(mr::Ref<Object> lhs, mr::Ref<Object> rhs) { return !CompareObjects(lhs, rhs); }
    static bool op_Implicit(mr::Ref<Object> exists) { return !CompareObjects(exists, nullptr); }
    // Throws NullReferenceException for a null reference.
    static bool IsNativeObjectAlive(mr::Ref<Object> object);

    bool Equals(mr::Ref<mr::Object> other) override;
    int32_t GetHashCode() override { return Base::GetHashCode(); }
    int32_t GetInstanceID();
    mr::String ToString() override;

    mr::String get_name();
    void set_name(mr::String value);
    void set_hideFlags(HideFlags value);

    static mr::Ref<Object> Internal_CloneSingle(mr::Ref<Object> data);
    static int32_t GetOffsetOfInstanceIDInCPlusPlusObject();
    static mr::Ref<Object> Instantiate(mr::Ref<Object> original);
    template <class T>
    static mr::Ref<T> Instantiate(mr::Ref<T> original)
    {
        return mr::Cast<T>(Instantiate(mr::Ref<Object>(original)));
    }
    static void CheckNullArgument(mr::Ref<mr::Object> arg, mr::String message);

    static void Destroy(mr::Ref<Object> obj, float t);
    static void Destroy(mr::Ref<Object> obj) { Destroy(obj, 0.0f); }
    static void DestroyImmediate(mr::Ref<Object> obj, bool allowDestroyingAssets);
    static void DestroyImmediate(mr::Ref<Object> obj) { DestroyImmediate(obj, false); }
    static void DontDestroyOnLoad(mr::Ref<Object> target);

    static mr::Array<mr::Ref<Object>> FindObjectsOfType(mr::Ref<System::Type> type);
    static mr::Ref<Object> FindObjectOfType(mr::Ref<System::Type> type);
    template <class T>
    static mr::Array<mr::Ref<T>> FindObjectsOfType()
    {
        mr::Array<mr::Ref<Object>> found = FindObjectsOfType(mr::TypeOf<T>());
        mr::Array<mr::Ref<T>> result = mr::Array<mr::Ref<T>>::New(found.get_Length());
        for (int32_t i = 0; i < found.get_Length(); ++i)
            result[i] = mr::Cast<T>(mr::Ref<mr::Object>(found[i].Get()));
        return result;
    }

    static int32_t InstanceIDOffsetForTests() { return std::atomic_ref<int32_t>(StaticsStorage().instanceIDOffset).load(std::memory_order_relaxed); }
};
static_assert(sizeof(Object) == 24, "the cached pointer is the first field, at 16");

// The placeholder the engine stands in for a script object whose class it could not load.
class FailedToLoadScriptObject : public Object
{
    MR_CLASS(FailedToLoadScriptObject, Object)
public:
    void ctor() { Base::ctor(); }
};
} // namespace OndrelEngine

// A reference to an engine object is true only while its native object exists.
template <class T>
    requires std::is_base_of_v<OndrelEngine::Object, T>
struct mr::RefTruth<T>
{
    static bool Test(const mr::Object* object) { return object != nullptr && static_cast<const OndrelEngine::Object*>(object)->IsAlive(); }
};
