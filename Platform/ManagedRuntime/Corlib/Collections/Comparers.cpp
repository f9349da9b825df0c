/*
 * Orders objects and boxed values for the default comparison rules, and implements the ordinal
 * string comparers. CompareReferences settles identity and null, then tries IComparable, then the
 * boxed comparison that CompareValuesOfClass enters directly. Values that cannot be compared end
 * in one InvalidOperationException with the cause inside. The string comparers are two shared
 * instances, created on first use, that differ only in ignoreCase.
 */
#include "Platform/ManagedRuntime/Corlib/Collections/Comparers.h"

#include "Platform/ManagedRuntime/GcHandles.h"
#include "Platform/ManagedRuntime/ManagedException.h"

namespace mr {

namespace ComparersFile {
[[noreturn]] void ThrowNotComparable(Ref<System::Exception> inner)
{
    // A caller without a cause passes null and gets an ArgumentException made here, so the outer
    // exception has an inner one either way.
    if (!inner.ObjectStart())
        inner = Ref<System::Exception>(New<System::ArgumentException>(String::FromUtf8("At least one object must implement IComparable.")));
    Throw<System::InvalidOperationException>(String::FromUtf8("Failed to compare two elements in the array."), inner);
}

int32_t CompareBoxes(Object* a, Object* b)
{
    try {
        return CompareObjects(Ref<Object>::FromObject(a), Ref<Object>::FromObject(b));
    } catch (const MirrakExceptionWrapper& e) {
        // Only ArgumentException is taken to mean "not comparable"; anything else is rethrown
        // unchanged.
        if (!e.Is<System::ArgumentException>())
            throw;
        ThrowNotComparable(e.Get());
    }
}
}  // namespace ComparersFile

int32_t CompareReferences(Object* a, Object* b)
{
    // Also covers two nulls, so the next two tests each see exactly one null.
    if (a == b)
        return 0;
    if (!a)
        return -1;
    if (!b)
        return 1;
    if (auto* comparable = dynamic_cast<System::IComparable*>(a))
        return comparable->CompareTo(Ref<Object>::FromObject(b));
    ManagedClass* k = a->GetClass();
    // Boxes and strings that the cast did not match are still compared by value; other classes
    // have no order and throw.
    if (k->m_IsValueType || k == ClassOf<StringObject>())
        return ComparersFile::CompareBoxes(a, b);
    ComparersFile::ThrowNotComparable(nullptr);
}

int32_t CompareValuesOfClass(ManagedClass* valueClass, const void* a, const void* b)
{
    // DefaultCompare comes here only for types without a usable C++ CompareTo, as each comparison
    // creates two boxes.
    return ComparersFile::CompareBoxes(BoxValue(valueClass, a), BoxValue(valueClass, b));
}

}  // namespace mr

namespace System {

int32_t StringComparer::Compare(mr::String x, mr::String y)
{
    if (!x.ObjectStart() || !y.ObjectStart())
        return x.ObjectStart() ? 1 : y.ObjectStart() ? -1 : 0;
    // Unlike DefaultCompare, the result is not reduced to -1, 0 or 1, so callers should rely on
    // its sign only.
    return ignoreCase ? mr::CompareOrdinalIgnoreCaseText(x.View(), y.View()) : mr::CompareOrdinalText(x.View(), y.View());
}

bool StringComparer::Equals(mr::String x, mr::String y)
{
    // At least one side is null here, so the pointers match only when both are.
    if (!x.ObjectStart() || !y.ObjectStart())
        return x.ObjectStart() == y.ObjectStart();
    if (!ignoreCase)
        return x.View() == y.View();
    return x.View().size() == y.View().size() && mr::CompareOrdinalIgnoreCaseText(x.View(), y.View()) == 0;
}

int32_t StringComparer::GetHashCode(mr::String value)
{
    if (!value.ObjectStart())
        return 0;
    // Must follow the same ignoreCase choice as Equals: if "Key" and "KEY" are equal, their hashes
    // have to match too.
    return ignoreCase ? mr::OrdinalIgnoreCaseHash(value.View()) : mr::OrdinalHash(value.View());
}

namespace StringComparerFile {
mr::Object* MakeComparer(bool ignoreCase)
{
    mr::Ref<StringComparer> c = mr::New<StringComparer>();
    // Set before the instance is shared; changing it later would alter the comparer for every
    // user.
    c->ignoreCase = ignoreCase;
    return mr::KeepForProcess(c.ObjectStart());
}
}  // namespace StringComparerFile

mr::Ref<StringComparer> StringComparer::get_Ordinal()
{
    // The static is initialized once, even with several threads calling, and KeepForProcess keeps
    // the object behind the raw pointer alive.
    static mr::Object* const s_Comparer = StringComparerFile::MakeComparer(false);
    return mr::Ref<StringComparer>::FromObject(s_Comparer);
}

mr::Ref<StringComparer> StringComparer::get_OrdinalIgnoreCase()
{
    static mr::Object* const s_Comparer = StringComparerFile::MakeComparer(true);
    return mr::Ref<StringComparer>::FromObject(s_Comparer);
}

}  // namespace System

MR_DESCRIBE(System::StringComparer, c)
{
    using C = System::StringComparer;
    c.Name(mr::kCorlibImageName, "System", "StringComparer");
    c.Implements<System::Collections::Generic::IComparer<mr::String>>().Implements<System::Collections::Generic::IEqualityComparer<mr::String>>();
    MR_FIELD(c, ignoreCase, mr::Private);
    c.Method<&C::Compare>("Compare", mr::Public).Virtual();
    // The cast picks the string overload, because the class also brings Object's Equals into
    // scope.
    c.Method<static_cast<bool (C::*)(mr::String, mr::String)>(&C::Equals)>("Equals", mr::Public).Virtual();
    c.Method<static_cast<int32_t (C::*)(mr::String)>(&C::GetHashCode)>("GetHashCode", mr::Public).Virtual();
    c.Property("Ordinal", c.Method<&C::get_Ordinal>("get_Ordinal", mr::Public).Info(), nullptr);
    c.Property("OrdinalIgnoreCase", c.Method<&C::get_OrdinalIgnoreCase>("get_OrdinalIgnoreCase", mr::Public).Info(), nullptr);
}
