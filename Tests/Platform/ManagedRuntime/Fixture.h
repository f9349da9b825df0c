// Managed classes of the test assembly "Fixture.dll", written as managed code is.
#pragma once

#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/CoreTypes.h"

#include <atomic>

namespace FixtureNs {

inline constexpr const char* kFixtureAssembly = "Fixture.dll";

enum class FixtureColor : int32_t { Red = 1, Green = 2 };
enum class WideEnum : int64_t { Big = 1 };

struct FixturePoint {
    float x;
    float y;
};

// A value type holding a fixed-size buffer.
struct BufferHolder {
    int32_t lead;
    int32_t buf[4];
};

// A value type with a method that changes it in place.
struct Counter {
    int32_t count;
    void Increment() { ++count; }
    int32_t Get() { return count; }
};

class FixtureAttribute : public System::Attribute {
    MR_CLASS(FixtureAttribute, System::Attribute)
};
class DerivedFixtureAttribute : public FixtureAttribute {
    MR_CLASS(DerivedFixtureAttribute, FixtureAttribute)
};

class FormerlyNamedAttribute : public System::Attribute {
    MR_CLASS(FormerlyNamedAttribute, System::Attribute)
public:
    mr::String oldName;
    void ctor(mr::String name)
    {
        Base::ctor();
        oldName = name;
    }
};

class FixtureTarget : public mr::Object {
    MR_CLASS(FixtureTarget, mr::Object)
public:
    int32_t value;
    void ctor()
    {
        Base::ctor();
        value = 5;
    }
};

template <class T> class GenericBox : public mr::Object {
    MR_CLASS(GenericBox, mr::Object)
public:
    T item;
};

// A box whose second field is left out of its description, for the coverage check.
template <class T> class LeakyBox : public mr::Object {
    MR_CLASS(LeakyBox, mr::Object)
public:
    T described;
    T forgotten;
};

// Described derived-first: the checks that need the base's fields must wait for it.
class LateBase : public mr::Object {
    MR_CLASS(LateBase, mr::Object)
public:
    int64_t baseValue;
};
class EarlyDerived : public LateBase {
    MR_CLASS(EarlyDerived, LateBase)
public:
    int64_t ownValue;
};

class Outer : public mr::Object {
    MR_CLASS(Outer, mr::Object)
public:
    class Inner : public mr::Object {
        MR_CLASS(Inner, mr::Object)
    public:
        int32_t depth;
    };
};

class IFixtureGreeter : public virtual mr::Interface {
public:
    virtual int32_t Greet() = 0;
};

class AbstractShape : public mr::Object {
    MR_CLASS(AbstractShape, mr::Object)
public:
    virtual int32_t Corners() = 0;
};

// First field fixed at 16 in a base without interfaces, then an interface.
class GreeterBase : public mr::Object {
    MR_CLASS(GreeterBase, mr::Object)
public:
    void* m_OwnedNativePtr;
};
class Greeter : public GreeterBase, public IFixtureGreeter {
    MR_CLASS(Greeter, GreeterBase)
public:
    int32_t greetings;
    int32_t Greet() override { return ++greetings; }
};

class FieldFixture : public mr::Object {
    MR_CLASS(FieldFixture, mr::Object)
public:
    bool b;
    char16_t ch;
    int8_t i8;
    uint8_t u8;
    int16_t i16;
    uint16_t u16;
    int32_t i32;
    uint32_t u32;
    int64_t i64;
    uint64_t u64;
    float f;
    double d;
    mr::String s;
    FixturePoint point;
    mr::Ref<FixtureTarget> target;
    mr::Ref<GenericBox<int32_t>> generic;
    mr::IntPtr ptr;
    mr::Ref<mr::Object> obj;
    mr::Array<int32_t> arr;
    FixtureColor color;
    int32_t hidden;     // private, not serialized
    int32_t readOnly;   // init-only, with an attribute
    struct Statics {
        mr::Ref<FixtureTarget> shared;
    };
    MR_STATICS(Statics)
};

class Calculator : public mr::Object {
    MR_CLASS(Calculator, mr::Object)
public:
    bool touched;
    int32_t base;
    void ctor()
    {
        Base::ctor();
        base = 100;
    }
    void Touch() { touched = true; }
    int32_t Add(int32_t a, int32_t b) { return base + a + b; }
    mr::Ref<mr::Object> Me() { return mr::Ref<mr::Object>(this); }
    mr::String Echo(mr::String s) { return s; }
    void Double(int32_t& x) { x *= 2; }
    void Fail();
    virtual int32_t Kind() { return 1; }
    static int32_t Twice(int32_t v) { return 2 * v; }
};

class DerivedCalculator : public Calculator {
    MR_CLASS(DerivedCalculator, Calculator)
public:
    int32_t Kind() override { return 2; }
};

class Finalizable : public mr::Object {
    MR_CLASS(Finalizable, mr::Object)
public:
    static inline std::atomic<int> s_Finalized{0};
    void Finalize() override { s_Finalized.fetch_add(1); }
};

// A finalizer that takes a while: it sets s_Finished only at its end.
class SlowFinalizable : public mr::Object {
    MR_CLASS(SlowFinalizable, mr::Object)
public:
    static inline std::atomic<bool> s_Finished{false};
    void Finalize() override;
};

class ThrowingFinalizable : public mr::Object {
    MR_CLASS(ThrowingFinalizable, mr::Object)
public:
    static inline std::atomic<int> s_Attempts{0};
    void Finalize() override;
};

// Owns a native block, as engine wrappers do; leak-checked at exit under AddressSanitizer.
class NativeOwner : public mr::Object {
    MR_CLASS(NativeOwner, mr::Object)
public:
    mr::IntPtr native;
    struct Statics {
        mr::Ref<NativeOwner> keep;
    };
    MR_STATICS(Statics)
};

class ThrowingStatics : public mr::Object {
    MR_CLASS(ThrowingStatics, mr::Object)
public:
    struct Statics {
        int32_t value;
        int32_t reentered;
    };
    MR_STATICS(Statics)
    static void cctor();
};

class SlowStatics : public mr::Object {
    MR_CLASS(SlowStatics, mr::Object)
public:
    struct Statics {
        int32_t value;
    };
    MR_STATICS(Statics)
    static void cctor();
};

// Hooks the slow static constructor waits on.
struct SlowStaticsLatch {
    static std::atomic<bool> s_Started;
    static std::atomic<bool> s_Release;
};

}  // namespace FixtureNs

MR_DESCRIBE_TEMPLATE((class T), FixtureNs::GenericBox<T>, c)
{
    c.Name(FixtureNs::kFixtureAssembly, "FixtureNs", "GenericBox`1").GenericInstance({mr::StorageClassOf<T>()});
    MR_FIELD(c, item, mr::Public);
}

MR_DESCRIBE_TEMPLATE((class T), FixtureNs::LeakyBox<T>, c)
{
    c.Name(FixtureNs::kFixtureAssembly, "FixtureNs", "LeakyBox`1").GenericInstance({mr::StorageClassOf<T>()});
    MR_FIELD(c, described, mr::Public);
}
