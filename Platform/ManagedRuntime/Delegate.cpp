#include "Platform/ManagedRuntime/Delegate.h"

#include "Platform/ManagedRuntime/Corlib/WaitHandle.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"

#include <mutex>
#include <unordered_map>
#include <vector>

using mr::kCorlibImageName;

MR_DESCRIBE(System::Delegate, c)
{
    c.Name(kCorlibImageName, "System", "Delegate").Serializable();
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract;
    MR_FIELD(c, target, mr::Private);
    MR_FIELD(c, thunk, mr::Private);
    MR_FIELD(c, methodRecord, mr::Private);
    MR_PROPERTY_GET(c, Target);
    MR_METHOD(c, GetInvocationList, mr::Public).Virtual();
    MR_METHOD(c, Equals, mr::Public).Virtual();
    MR_METHOD(c, GetHashCode, mr::Public).Virtual();
    MR_STATIC_METHOD(c, Combine, mr::Public);
    MR_STATIC_METHOD(c, Remove, mr::Public);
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

// The single delegates of d, in call order.
void AppendInvocationList(System::Delegate* d, std::vector<System::Delegate*>& out)
{
    auto* multicast = static_cast<System::MulticastDelegate*>(d);
    ArrayObject* list = multicast->invocationList.get();
    if (!list) {
        out.push_back(d);
        return;
    }
    auto** items = reinterpret_cast<System::Delegate**>(list->Elements());
    out.insert(out.end(), items, items + list->m_Length);
}

bool SameSingleDelegate(const System::Delegate* a, const System::Delegate* b)
{
    if (a->target.ObjectStart() != b->target.ObjectStart())
        return false;
    // A method record names the method whatever thunk calls it (a bound member, the record's invoker).
    if (a->methodRecord.m_Value && b->methodRecord.m_Value)
        return a->methodRecord.m_Value == b->methodRecord.m_Value;
    return a->thunk.m_Value == b->thunk.m_Value && a->methodRecord.m_Value == b->methodRecord.m_Value;
}

void CheckMulticastDelegate(System::Delegate* d)
{
    if (!d->GetClass()->IsSubclassOf(ClassOf<System::MulticastDelegate>(), false))
        Throw<System::ArgumentException>(String::FromUtf8("Delegate must be a multicast delegate."), String::FromUtf8("d"));
}

void CheckSameDelegateClass(System::Delegate* a, System::Delegate* b)
{
    if (a->GetClass() != b->GetClass())
        Throw<System::ArgumentException>(String::FromUtf8("Delegates must be of the same type."));
    CheckMulticastDelegate(a);
}

// A delegate of the class calling items in order: the item itself when it is alone.
Ref<System::Delegate> MakeDelegateFromList(ManagedClass* klass, const std::vector<System::Delegate*>& items, size_t skipBegin,
                                   size_t skipCount)
{
    size_t count = items.size() - skipCount;
    if (count == 0)
        return nullptr;
    if (count == 1)
        return Ref<System::Delegate>(items[skipCount && skipBegin == 0 ? skipCount : 0]);
    auto* result = static_cast<System::MulticastDelegate*>(Allocate(klass));
    ArrayObject* list = NewArray(ClassOf<System::Delegate>(), static_cast<int64_t>(count));
    auto** slots = reinterpret_cast<System::Delegate**>(list->Elements());
    size_t out = 0;
    for (size_t i = 0; i < items.size(); ++i)
        if (i < skipBegin || i >= skipBegin + skipCount)
            slots[out++] = items[i];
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
    std::vector<Delegate*> items;
    mr::AppendInvocationList(this, items);
    auto list = mr::Array<mr::Ref<Delegate>>::New(static_cast<int64_t>(items.size()));
    for (size_t i = 0; i < items.size(); ++i)
        reinterpret_cast<Delegate**>(list->Elements())[i] = items[i];
    return list;
}

bool Delegate::Equals(mr::Ref<mr::Object> other)
{
    mr::Object* o = other.ObjectStart();
    if (o == this)
        return true;
    if (!o || o->GetClass() != GetClass())
        return false;
    std::vector<Delegate*> mine, theirs;
    mr::AppendInvocationList(this, mine);
    mr::AppendInvocationList(static_cast<Delegate*>(o), theirs);
    if (mine.size() != theirs.size())
        return false;
    for (size_t i = 0; i < mine.size(); ++i)
        if (!mr::SameSingleDelegate(mine[i], theirs[i]))
            return false;
    return true;
}

int32_t Delegate::GetHashCode()
{
    std::vector<Delegate*> items;
    mr::AppendInvocationList(this, items);
    uint64_t h = reinterpret_cast<uintptr_t>(GetClass());
    for (Delegate* d : items) {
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
    std::vector<Delegate*> items;
    mr::AppendInvocationList(a.get(), items);
    mr::AppendInvocationList(b.get(), items);
    return mr::MakeDelegateFromList(a->GetClass(), items, 0, 0);
}

mr::Ref<Delegate> Delegate::Remove(mr::Ref<Delegate> source, mr::Ref<Delegate> value)
{
    if (!source.ObjectStart())
        return nullptr;
    if (!value.ObjectStart())
        return source;
    mr::CheckSameDelegateClass(source.get(), value.get());
    std::vector<Delegate*> items, run;
    mr::AppendInvocationList(source.get(), items);
    mr::AppendInvocationList(value.get(), run);
    if (run.size() > items.size())
        return source;
    for (size_t start = items.size() - run.size() + 1; start-- > 0;) {
        bool match = true;
        for (size_t j = 0; j < run.size() && match; ++j)
            match = mr::SameSingleDelegate(items[start + j], run[j]);
        if (match)
            return mr::MakeDelegateFromList(source->GetClass(), items, start, run.size());
    }
    return source;
}

}  // namespace System
