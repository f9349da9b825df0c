// Managed classes of the test assembly "ReflectionFixture.dll": a hierarchy for binding flags,
// methods to invoke, attributes to query, a generic class with shared reference-type code and
// a call chain for stack traces.
#pragma once

#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/Reflection/CustomAttributes.h"

namespace ReflectNs {

inline constexpr const char* kReflectionAssembly = "ReflectionFixture.dll";

// Members of every access, instance and static, in a base and a derived class.
class FlagBase : public mr::Object {
    MR_CLASS(FlagBase, mr::Object)
public:
    int32_t basePublicField;
    int32_t basePrivateField;
    int32_t baseProtectedField;
    struct Statics {
        int32_t baseStaticField;
        int32_t basePrivateStaticField;
    };
    MR_STATICS(Statics)

public:
    int32_t BasePublic() { return 1; }
    int32_t BasePrivate() { return 2; }
    int32_t BaseProtected() { return 3; }
    static int32_t BaseStatic() { return 4; }
    static int32_t BasePrivateStatic() { return 5; }
    virtual int32_t Kind() { return 1; }
    int32_t get_BaseProp() { return basePublicField; }
    static int32_t get_BaseStaticProp() { return 7; }
};

class FlagDerived : public FlagBase {
    MR_CLASS(FlagDerived, FlagBase)
public:
    int32_t ownPublicField;
    int32_t ownPrivateField;
    struct Statics {
        int32_t ownStaticField;
    };
    MR_STATICS(Statics)

public:
    int32_t OwnPublic() { return 11; }
    int32_t OwnPrivate() { return 12; }
    static int32_t OwnStatic() { return 13; }
    static int32_t OwnPrivateStatic() { return 14; }
    int32_t Kind() override { return 2; }
    int32_t get_OwnProp() { return ownPublicField; }
    void set_OwnProp(int32_t v) { ownPublicField = v; }
    int32_t get_Secret() { return ownPrivateField; }
};

struct SmallPoint {
    float x;
    float y;
};

class Invokee : public mr::Object {
    MR_CLASS(Invokee, mr::Object)
public:
    int32_t created;
    double stored;
    mr::String label;
    struct Statics {
        int32_t counter;
        mr::String name;
    };
    MR_STATICS(Statics)

public:
    void ctor()
    {
        Base::ctor();
        created = 1;
    }
    int32_t Add(int32_t a, int32_t b) { return a + b; }
    double Scale(double value, float factor) { return value * factor; }
    mr::String Describe(mr::String text, mr::Ref<mr::Object> other) { return other ? text : mr::String::FromUtf8("none"); }
    void Twice(int32_t& value) { value *= 2; }
    void Rename(mr::String& text) { text = mr::String::FromUtf8("renamed"); }
    SmallPoint Swap(SmallPoint p) { return {p.y, p.x}; }
    void Fail();
    static int32_t Square(int32_t v) { return v * v; }
    // The three levels of the stack-trace test: Level1 and Level3 run through reflection,
    // Level2 is called directly and records its own frame with file information.
    int32_t Level1(int32_t mode);
    int32_t Level2(int32_t mode);
    int32_t Level3(int32_t mode);
    int32_t get_Count() { return created; }
    void set_Count(int32_t v) { created = v; }
    double get_Stored() { return stored; }
    void set_Stored(double v) { stored = v; }
    static mr::String get_StaticName() { return S().name; }
    static void set_StaticName(mr::String v) { S().name = v; }
    // What Level3 saw.
    static inline int32_t s_FrameCount = 0;
    static inline std::string s_Frames;
};

// Only a constructor with a parameter.
class NoDefault : public mr::Object {
    MR_CLASS(NoDefault, mr::Object)
public:
    int32_t value;
    void ctor(int32_t v)
    {
        Base::ctor();
        value = v;
    }
};

class ThrowingCtor : public mr::Object {
    MR_CLASS(ThrowingCtor, mr::Object)
public:
    void ctor();
};

class AbstractThing : public mr::Object {
    MR_CLASS(AbstractThing, mr::Object)
public:
    virtual int32_t Size() = 0;
};

class IThing : public virtual mr::Interface {
public:
    virtual int32_t Size() = 0;
};

// Attributes: inherited by default, a derived one, and one that is not inherited.
class InheritedMark : public System::Attribute {
    MR_CLASS(InheritedMark, System::Attribute)
};
class DerivedMark : public InheritedMark {
    MR_CLASS(DerivedMark, InheritedMark)
};
class LocalMark : public System::Attribute {
    MR_CLASS(LocalMark, System::Attribute)
};

class MarkedBase : public mr::Object {
    MR_CLASS(MarkedBase, mr::Object)
public:
    int32_t tagged;
    virtual void Hook() {}
    int32_t get_Tagged() { return tagged; }
};
class MarkedDerived : public MarkedBase {
    MR_CLASS(MarkedDerived, MarkedBase)
public:
    void Hook() override {}
};

// A stand-in class for the shared code's generic argument: it appears nowhere else.
class SharedArgument : public mr::Object {
    MR_CLASS(SharedArgument, mr::Object)
};

template <class T> class Holder : public mr::Object {
    MR_CLASS(Holder, mr::Object)
public:
    mr::Ref<mr::Object> owner;
    T item;
    void ctor(mr::Ref<mr::Object> by, T value)
    {
        Base::ctor();
        owner = by;
        item = value;
    }
    T get_Item() { return item; }
};

using SharedHolder = Holder<mr::Ref<SharedArgument>>;

}  // namespace ReflectNs

MR_DESCRIBE_TEMPLATE((class T), ReflectNs::Holder<T>, c)
{
    c.Name(ReflectNs::kReflectionAssembly, "ReflectNs", "Holder`1").GenericInstance({mr::StorageClassOf<T>()});
    if constexpr (std::is_same_v<T, mr::Ref<ReflectNs::SharedArgument>>)
        c.SharedForReferenceTypes();
    MR_FIELD(c, owner, mr::Public);
    MR_FIELD(c, item, mr::Public);
    c.template Method<&ReflectNs::Holder<T>::ctor>(".ctor", mr::Public);
    c.Property("Item", c.template Method<&ReflectNs::Holder<T>::get_Item>("get_Item", mr::Public).Info(), nullptr);
}
