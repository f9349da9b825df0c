// System.Version: "major.minor[.build[.revision]]" with non-negative components; an absent build
// or revision is -1, so it sorts below 0 ("1.2" < "1.2.0"). Immutable once made: any thread.
#pragma once

#include "Platform/ManagedRuntime/Corlib/CoreInterfaces.h"

namespace System {

class Version : public mr::Object, public IComparable, public IComparableOf<mr::Ref<Version>>, public IEquatable<mr::Ref<Version>> {
    MR_CLASS(Version, mr::Object)
public:
    int32_t _Major;
    int32_t _Minor;
    int32_t _Build;
    int32_t _Revision;

    void ctor();  // 0.0
    // Negative components throw ArgumentOutOfRangeException.
    void ctor(int32_t major, int32_t minor);
    void ctor(int32_t major, int32_t minor, int32_t build);
    void ctor(int32_t major, int32_t minor, int32_t build, int32_t revision);
    void ctor(mr::String text);  // as Parse

    int32_t get_Major() { return _Major; }
    int32_t get_Minor() { return _Minor; }
    int32_t get_Build() { return _Build; }
    int32_t get_Revision() { return _Revision; }

    // null: ArgumentNullException; not 2–4 parts: ArgumentException; a part that is no number:
    // FormatException; past Int32: OverflowException; negative: ArgumentOutOfRangeException.
    static mr::Ref<Version> Parse(mr::String text);
    static bool TryParse(mr::String text, mr::Ref<Version>& result);  // never throws; null on failure

    int32_t CompareTo(mr::Ref<mr::Object> other) override;  // null sorts first; another type: ArgumentException
    int32_t CompareTo(mr::Ref<Version> other) override;
    bool Equals(mr::Ref<mr::Object> other) override;
    bool Equals(mr::Ref<Version> other) override;
    int32_t GetHashCode() override;
    mr::String ToString() override;
    mr::String ToString(int32_t fieldCount);  // 0–4 and no more than are set, else ArgumentException

    // Null-aware comparisons of managed code's operators; a null version sorts first.
    static int32_t Compare(mr::Ref<Version> a, mr::Ref<Version> b);
    static bool op_Equality(mr::Ref<Version> a, mr::Ref<Version> b) { return Compare(a, b) == 0; }
    static bool op_Inequality(mr::Ref<Version> a, mr::Ref<Version> b) { return Compare(a, b) != 0; }
    static bool op_LessThan(mr::Ref<Version> a, mr::Ref<Version> b);
    static bool op_LessThanOrEqual(mr::Ref<Version> a, mr::Ref<Version> b);
    static bool op_GreaterThan(mr::Ref<Version> a, mr::Ref<Version> b) { return op_LessThan(b, a); }
    static bool op_GreaterThanOrEqual(mr::Ref<Version> a, mr::Ref<Version> b) { return op_LessThanOrEqual(b, a); }
};

}  // namespace System
