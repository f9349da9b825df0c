#include "Platform/ManagedRuntime/Delegate.h"

#include "Platform/ManagedRuntime/Corlib/Reflection/MemberInfo.h"
#include "Platform/ManagedRuntime/Corlib/WaitHandle.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"

#include <mutex>
#include <unordered_map>

using mr::kCorlibImageName;

// Direct delegate calls read the target at this offset (mr::DelegateTargetWord).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(System::Delegate, target) == mr::kObjectHeaderSize, "a delegate's target is its first field");
#pragma GCC diagnostic pop

MR_DESCRIBE(System::Delegate, c)
{
    c.Name(kCorlibImageName, "System", "Delegate").Serializable();
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract;
    MR_FIELD(c, target, mr::Private);
    MR_FIELD(c, thunk, mr::Private);
    MR_FIELD(c, methodRecord, mr::Private);
    MR_PROPERTY_GET(c, Target);
    MR_PROPERTY_GET(c, Method);
    MR_METHOD(c, GetInvocationList, mr::Public).Virtual();
    MR_METHOD(c, Equals, mr::Public).Virtual();
    MR_METHOD(c, GetHashCode, mr::Public).Virtual();
    MR_STATIC_METHOD(c, Combine, mr::Public);
    MR_STATIC_METHOD(c, Remove, mr::Public);
    c.Method<static_cast<mr::Ref<System::Delegate> (*)(mr::Ref<System::Type>, mr::Ref<mr::Object>, mr::Ref<System::Reflection::MethodInfo>)>(
        &System::Delegate::CreateDelegate)>("CreateDelegate", mr::Public);
    c.Method<static_cast<mr::Ref<System::Delegate> (*)(mr::Ref<System::Type>, mr::Ref<System::Reflection::MethodInfo>)>(
        &System::Delegate::CreateDelegate)>("CreateDelegate", mr::Public);
}

MR_DESCRIBE(System::MulticastDelegate, c)
{
    c.Name(kCorlibImageName, "System", "MulticastDelegate").Serializable();
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract;
    MR_FIELD(c, invocationList, mr::Private);
}

MR_DESCRIBE_INTERFACE(System::IAsyncResult, c)
{
    c.Name(kCorlibImageName, "System", "IAsyncResult");
    MR_PROPERTY_GET(c, IsCompleted);
    MR_PROPERTY_GET(c, AsyncState);
    MR_PROPERTY_GET(c, AsyncWaitHandle);
}

MR_DESCRIBE_DELEGATE(System::AsyncCallback, c)
{
    c.Name(kCorlibImageName, "System", "AsyncCallback").Serializable();
}

MR_DESCRIBE(mr::ClosureObject, c)
{
    c.Name(kCorlibImageName, "System.Runtime.CompilerServices", "Closure").Sealed();
}

namespace mr {

namespace {

// The single delegates of a delegate, in call order, read in place.
class InvocationView {
public:
    explicit InvocationView(System::Delegate* d)
        : m_Single(d), m_List(static_cast<System::MulticastDelegate*>(d)->invocationList.get())
    {
    }
    size_t Count() const { return m_List ? m_List->m_Length : 1; }
    System::Delegate* At(size_t i) const
    {
        return m_List ? reinterpret_cast<System::Delegate**>(m_List->Elements())[i] : m_Single;
    }

private:
    System::Delegate* m_Single;
    ArrayObject* m_List;
};

bool SameSingleDelegate(const System::Delegate* a, const System::Delegate* b)
{
    if (a->target.ObjectStart() != b->target.ObjectStart())
        return false;
    // A method record names the method whatever thunk calls it (a bound member, the record's invoker).
    if (a->methodRecord.m_Value && b->methodRecord.m_Value)
        return a->methodRecord.m_Value == b->methodRecord.m_Value;
    return a->thunk.m_Value == b->thunk.m_Value && a->methodRecord.m_Value == b->methodRecord.m_Value;
}

void CheckSameDelegateClass(System::Delegate* a, System::Delegate* b)
{
    if (a->GetClass() != b->GetClass())
        Throw<System::ArgumentException>(String::FromUtf8("Delegates must be of the same type."));
    if (!a->GetClass()->IsSubclassOf(ClassOf<System::MulticastDelegate>(), false))
        Throw<System::ArgumentException>(String::FromUtf8("Delegate must be a multicast delegate."), String::FromUtf8("d"));
}

// A delegate of the class calling first's singles, then second's, leaving out first's singles
// [skipBegin, skipBegin + skipCount); the single itself when one is left, null for none.
Ref<System::Delegate> MakeDelegateFromViews(ManagedClass* klass, const InvocationView& first, const InvocationView* second,
                                            size_t skipBegin, size_t skipCount)
{
    size_t firstCount = first.Count();
    size_t count = firstCount - skipCount + (second ? second->Count() : 0);
    auto item = [&](size_t i) {  // i-th of the result
        if (i >= skipBegin)
            i += skipCount;
        return i < firstCount ? first.At(i) : second->At(i - firstCount);
    };
    if (count == 0)
        return nullptr;
    if (count == 1)
        return Ref<System::Delegate>(item(0));
    // The delegate and its invocation list share one block: one allocation per combination.
    if (!klass->m_Construct || klass->IsAbstract() || klass->m_HasFinalizer || klass->m_InstanceSize % alignof(void*))
        Throw<System::ArgumentException>(String::FromUtf8("Delegate class cannot be instantiated."));
    static ManagedClass* const s_ListClass = ArrayClassOf(ClassOf<System::Delegate>());
    size_t bytes = klass->m_InstanceSize + ArrayObject::kArrayElementsOffset + count * sizeof(void*);
    void* memory = GcHeap::AllocateScanned(bytes);
    if (!memory)
        ThrowOutOfMemory();
    klass->m_Construct(memory);
    auto* result = static_cast<System::MulticastDelegate*>(static_cast<Object*>(memory));
    ObjectAccess::SetClass(result, klass);
    ArrayObject* list = ConstructArrayIn(static_cast<char*>(memory) + klass->m_InstanceSize, s_ListClass, count);
    auto** slots = reinterpret_cast<System::Delegate**>(list->Elements());
    for (size_t i = 0; i < count; ++i)
        slots[i] = item(i);
    System::Delegate* last = slots[count - 1];
    result->target = last->target;
    result->thunk = last->thunk;
    result->methodRecord = last->methodRecord;
    result->invocationList = Array<Ref<System::Delegate>>(list);
    return Ref<System::Delegate>(result);
}

[[noreturn]] void ThrowDelegateBindFailure()
{
    Throw<System::ArgumentException>(
        String::FromUtf8("Cannot bind to the target method because its signature is not compatible with that of the delegate type."));
}

// A value of class `given` may be passed where `wanted` is declared.
bool DelegateAcceptsType(const ManagedType* wanted, const ManagedType* given)
{
    if (!wanted || !given)
        return wanted == given;
    if (wanted->m_ByRef != given->m_ByRef)
        return false;
    if (wanted->m_Class == given->m_Class)
        return true;
    return !given->m_ByRef && !wanted->m_Class->m_IsValueType && !given->m_Class->m_IsValueType &&
           wanted->m_Class->IsAssignableFrom(given->m_Class);
}

struct MethodRecordIndex {
    std::mutex m_Mutex;
    std::unordered_map<const void*, const MethodInfo*> m_ByKey;
    size_t m_ClassCount = 0;
};

}  // namespace

const MethodInfo* FindMethodRecord(const void* nativeKey)
{
    static MethodRecordIndex* index = new MethodRecordIndex;
    std::lock_guard lock(index->m_Mutex);
    std::vector<ManagedClass*> classes = ClassRegistry::Get().AllClasses();
    if (classes.size() != index->m_ClassCount) {
        // Classes are only ever added, and generic instances get their methods when described.
        index->m_ByKey.clear();
        for (ManagedClass* k : classes) {
            if (!IsDescribed(k))
                continue;
            for (const MethodInfo& m : k->m_Methods)
                if (m.m_NativeKey)
                    index->m_ByKey.emplace(m.m_NativeKey, &m);
        }
        index->m_ClassCount = classes.size();
    }
    auto it = index->m_ByKey.find(nativeKey);
    return it == index->m_ByKey.end() ? nullptr : it->second;
}

void InitializeDelegate(System::Delegate* d, Object* target, void* thunk, const MethodInfo* method, bool needsTarget)
{
    if (needsTarget && !target)
        Throw<System::ArgumentException>(String::FromUtf8("Delegate to an instance method cannot have null 'this'."));
    d->target = Ref<Object>::FromObject(target);
    d->thunk.m_Value = reinterpret_cast<intptr_t>(thunk);
    d->methodRecord.m_Value = reinterpret_cast<intptr_t>(method);
}

void InitializeDelegateFromRecord(System::Delegate* d, Object* target, const MethodInfo* method, void* thunk,
                                  const ManagedType* const* parameters, size_t parameterCount, const ManagedType* result)
{
    if (!method)
        Throw<System::ArgumentNullException>(String::FromUtf8("method"));
    if (method->m_GenericDefinition || method->m_Parameters.size() != parameterCount)
        ThrowDelegateBindFailure();
    for (size_t i = 0; i < parameterCount; ++i)
        if (!DelegateAcceptsType(method->m_Parameters[i], parameters[i]))
            ThrowDelegateBindFailure();
    // The method's result must fit where the delegate's result is expected.
    if (!DelegateAcceptsType(result, method->m_Return))
        ThrowDelegateBindFailure();
    if (method->IsStatic()) {
        if (target)
            ThrowDelegateBindFailure();
    } else {
        if (!target)
            Throw<System::ArgumentException>(String::FromUtf8("Delegate to an instance method cannot have null 'this'."));
        ManagedClass* declaring = method->m_Declaring;
        bool fits = declaring && (declaring->m_IsValueType ? IsBoxOf(target, declaring) : declaring->IsAssignableFrom(target->GetClass()));
        if (!fits)
            ThrowDelegateBindFailure();
    }
    InitializeDelegate(d, target, thunk, method, false);
}

void ThrowDelegateWithoutMethod()
{
    ThrowNullReference();
}

Object* InvokeMethodRecord(const MethodInfo* method, Object* target, void** arguments)
{
    return mirrak_runtime_invoke(method, target, arguments, nullptr);
}

void FinishClosure(Object* closure)
{
    ObjectAccess::SetClass(closure, ClassOf<ClosureObject>());
}

}  // namespace mr

namespace System {

mr::Array<mr::Ref<Delegate>> Delegate::GetInvocationList()
{
    mr::InvocationView items(this);
    auto list = mr::Array<mr::Ref<Delegate>>::New(static_cast<int64_t>(items.Count()));
    for (size_t i = 0; i < items.Count(); ++i)
        reinterpret_cast<Delegate**>(list->Elements())[i] = items.At(i);
    return list;
}

bool Delegate::Equals(mr::Ref<mr::Object> other)
{
    mr::Object* o = other.ObjectStart();
    if (o == this)
        return true;
    if (!o || o->GetClass() != GetClass())
        return false;
    mr::InvocationView mine(this), theirs(static_cast<Delegate*>(o));
    if (mine.Count() != theirs.Count())
        return false;
    for (size_t i = 0; i < mine.Count(); ++i)
        if (!mr::SameSingleDelegate(mine.At(i), theirs.At(i)))
            return false;
    return true;
}

int32_t Delegate::GetHashCode()
{
    mr::InvocationView items(this);
    uint64_t h = reinterpret_cast<uintptr_t>(GetClass());
    for (size_t i = 0; i < items.Count(); ++i) {
        Delegate* d = items.At(i);
        intptr_t method = d->methodRecord.m_Value ? d->methodRecord.m_Value : d->thunk.m_Value;
        h = h * 0x100000001b3ull ^ (reinterpret_cast<uintptr_t>(d->target.ObjectStart()) ^ static_cast<uint64_t>(method));
    }
    return static_cast<int32_t>(h ^ (h >> 32));
}

mr::Ref<Delegate> Delegate::Combine(mr::Ref<Delegate> a, mr::Ref<Delegate> b)
{
    if (!a.ObjectStart())
        return b;
    if (!b.ObjectStart())
        return a;
    mr::CheckSameDelegateClass(a.get(), b.get());
    mr::InvocationView first(a.get()), second(b.get());
    return mr::MakeDelegateFromViews(a->GetClass(), first, &second, 0, 0);
}

mr::Ref<Delegate> Delegate::Remove(mr::Ref<Delegate> source, mr::Ref<Delegate> value)
{
    if (!source.ObjectStart())
        return nullptr;
    if (!value.ObjectStart())
        return source;
    mr::CheckSameDelegateClass(source.get(), value.get());
    mr::InvocationView items(source.get()), run(value.get());
    size_t n = items.Count(), m = run.Count();
    if (m > n)
        return source;
    for (size_t start = n - m + 1; start-- > 0;) {
        bool match = true;
        for (size_t j = 0; j < m && match; ++j)
            match = mr::SameSingleDelegate(items.At(start + j), run.At(j));
        if (match)
            return mr::MakeDelegateFromViews(source->GetClass(), items, nullptr, start, m);
    }
    return source;
}

}  // namespace System
