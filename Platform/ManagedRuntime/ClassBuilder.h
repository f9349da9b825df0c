// The builder that describes a C++ managed class to the runtime (MR_DESCRIBE and friends).
// Descriptions run once, on the thread that starts the runtime or first uses a generic instance.
#pragma once

#include "Platform/ManagedRuntime/ClassInitialization.h"
#include "Platform/ManagedRuntime/GcHandles.h"
#include "Platform/ManagedRuntime/Invokers.h"

#include <atomic>
#include <cstddef>
#include <initializer_list>

namespace mr {

// Extra layout facts the coverage check needs: where the C++ interface subobjects sit.
struct DescriptionFacts {
    std::vector<std::pair<uint32_t, uint32_t>> m_DispatchSlots;  // (offset, size) of vptrs
    uint32_t m_Alignment = 8;
    bool m_LayoutKnown = true;
};

void NameClass(ManagedClass* klass, const char* assembly, const char* nameSpace, const char* name);
void MakeGenericInstance(ManagedClass* klass, std::initializer_list<ManagedClass*> arguments);
// A generic instance whose code serves every list of reference-type arguments: reflection makes
// instances over other reference types from it (Type.MakeGenericType). Its signatures are
// rewritten by replacing its generic argument classes, so those classes should appear in them
// only where a generic parameter stands.
void RegisterSharedGenericInstance(ManagedClass* sharedInstance);
void SetDeclaringClass(ManagedClass* nested, ManagedClass* outer);
void FinishDescription(ManagedClass* klass, const DescriptionFacts& facts);
ManagedClass* MakeFixedBufferClass(ManagedClass* owner, const std::string& fieldName, ManagedClass* element,
                                   uint32_t elementSize, uint32_t elementAlignment, uint32_t count);
ManagedClass* FixedBufferAttributeClass();
Object* NewFixedBufferAttribute(ManagedClass* element, int32_t count);

// Attribute arguments live in the attribute factory, outside the collected heap: managed
// arguments are kept by a strong handle for the life of the process.
template <class A> void KeepAttributeArgument(const A& argument)
{
    if constexpr (requires { argument.ObjectStart(); })
        if (argument.ObjectStart())
            GcHandleTable::Global().NewStrong(argument.ObjectStart(), false);
}

template <class A, class... Args> AttributeRecord MakeAttributeRecord(Args... args)
{
    (KeepAttributeArgument(args), ...);
    return {ClassOf<A>(), [=]() -> Object* { return New<A>(args...).ObjectStart(); }};
}

class FieldBuilder {
public:
    explicit FieldBuilder(FieldInfo* field) : m_Field(field) {}
    template <class A, class... Args> FieldBuilder& Attr(Args... args)
    {
        m_Field->m_Attributes.push_back(MakeAttributeRecord<A>(args...));
        return *this;
    }
    FieldBuilder& NonSerialized()
    {
        m_Field->m_Flags |= kFieldNotSerialized;
        return *this;
    }
    FieldInfo* Info() const { return m_Field; }

private:
    FieldInfo* m_Field;
};

class MethodBuilder {
public:
    explicit MethodBuilder(MethodInfo* method) : m_Method(method) {}
    MethodBuilder& Virtual()
    {
        m_Method->m_Flags |= kMethodVirtual;
        return *this;
    }
    template <class A, class... Args> MethodBuilder& Attr(Args... args)
    {
        m_Method->m_Attributes.push_back(MakeAttributeRecord<A>(args...));
        return *this;
    }
    MethodInfo* Info() const { return m_Method; }

private:
    MethodInfo* m_Method;
};

// One address per C++ function registered as a method, so that a delegate bound to the
// function can find its method record without instantiating anything for it.
template <auto Fn> inline constexpr char kMethodKey = 0;

template <class T> class ClassBuilder {
public:
    using Type = T;
    explicit ClassBuilder(ManagedClass* klass) : m_Class(klass) {}
    ManagedClass* Class() const { return m_Class; }

    // Assembly image name ("Fixture.dll"), namespace ("" for none) and name ("List`1" style).
    ClassBuilder& Name(const char* assembly, const char* nameSpace, const char* name)
    {
        NameClass(m_Class, assembly, nameSpace, name);
        return *this;
    }
    ClassBuilder& Serializable()
    {
        m_Class->m_TypeAttributes |= kTypeSerializable;
        return *this;
    }
    ClassBuilder& Sealed()
    {
        m_Class->m_TypeAttributes |= kTypeSealed;
        return *this;
    }
    // Instances get their Finalize() run on the finalizer thread once unreachable.
    ClassBuilder& HasFinalizer()
    {
        m_Class->m_HasFinalizer = true;
        return *this;
    }
    template <class A, class... Args> ClassBuilder& Attr(Args... args)
    {
        m_Class->m_Attributes.push_back(MakeAttributeRecord<A>(args...));
        return *this;
    }
    template <class I> ClassBuilder& Implements()
    {
        static_assert(std::is_base_of_v<I, T>, "Implements<I> needs the C++ base; see ImplementsMetadataOnly");
        m_Class->m_Interfaces.push_back(ClassOf<I>());
        return *this;
    }
    // Declared for type tests and reflection only; C++ code uses the concrete type.
    template <class I> ClassBuilder& ImplementsMetadataOnly()
    {
        m_Class->m_Interfaces.push_back(ClassOf<I>());
        return *this;
    }
    template <class Inner> ClassBuilder& Nested()
    {
        SetDeclaringClass(ClassOf<Inner>(), m_Class);
        return *this;
    }
    ClassBuilder& GenericInstance(std::initializer_list<ManagedClass*> arguments)
    {
        MakeGenericInstance(m_Class, arguments);
        return *this;
    }
    // After GenericInstance: this instance's code serves all reference-type arguments.
    ClassBuilder& SharedForReferenceTypes()
    {
        RegisterSharedGenericInstance(m_Class);
        return *this;
    }

    template <class M, class C> FieldBuilder Field(const char* name, M C::*, size_t offset, uint32_t flags)
    {
        static_assert(std::is_trivially_destructible_v<M>, "managed objects hold no RAII members");
        FieldInfo& f = m_Class->m_Fields.emplace_back();
        f.m_Name = name ? name : "";
        f.m_Parent = m_Class;
        f.m_Type = &StorageClassOf<M>()->m_ByValue;
        // Offsets count the object header, value-type fields included (as in a box).
        f.m_Offset = static_cast<uint32_t>(offset + (std::is_base_of_v<Object, T> ? 0 : kObjectHeaderSize));
        f.m_Size = sizeof(M);
        f.m_Flags = flags & ~kFieldStatic;
        m_Alignments.push_back(static_cast<uint32_t>(alignof(M)));
        return FieldBuilder(&f);
    }
    // A fixed-size buffer field (E name[N]): typed as a synthesised nested value type holding
    // "FixedElementField", and carrying FixedBufferAttribute(typeof(E), N).
    template <class E, size_t N> FieldBuilder FixedBuffer(const char* name, size_t offset, uint32_t flags)
    {
        FieldInfo& f = m_Class->m_Fields.emplace_back();
        f.m_Name = name ? name : "";
        f.m_Parent = m_Class;
        ManagedClass* buffer = MakeFixedBufferClass(m_Class, f.m_Name, StorageClassOf<E>(), static_cast<uint32_t>(sizeof(E)),
                                                    static_cast<uint32_t>(alignof(E)), static_cast<uint32_t>(N));
        f.m_Type = &buffer->m_ByValue;
        f.m_Offset = static_cast<uint32_t>(offset + (std::is_base_of_v<Object, T> ? 0 : kObjectHeaderSize));
        f.m_Size = static_cast<uint32_t>(sizeof(E) * N);
        f.m_Flags = flags & ~kFieldStatic;
        f.m_Attributes.push_back({FixedBufferAttributeClass(), [] { return NewFixedBufferAttribute(StorageClassOf<E>(), static_cast<int32_t>(N)); }});
        m_Alignments.push_back(static_cast<uint32_t>(alignof(E)));
        return FieldBuilder(&f);
    }
    // A static field in the class's statics storage (MR_STATICS).
    template <class M> FieldBuilder StaticField(const char* name, M* address, uint32_t flags)
    {
        FieldInfo& f = m_Class->m_Fields.emplace_back();
        f.m_Name = name ? name : "";
        f.m_Parent = m_Class;
        f.m_Type = &StorageClassOf<M>()->m_ByValue;
        f.m_Size = sizeof(M);
        f.m_Flags = flags | kFieldStatic;
        f.m_StaticAddress = address;
        m_Alignments.push_back(0);
        return FieldBuilder(&f);
    }
    template <auto Fn> MethodBuilder Method(const char* name, uint32_t flags)
    {
        using F = FnTraits<decltype(Fn)>;
        MethodInfo& m = m_Class->m_Methods.emplace_back();
        m.m_Name = name ? name : "";
        m.m_Declaring = m_Class;
        m.m_Flags = flags | (F::kStatic ? kMethodStatic : 0);
        m.m_Invoker = &Invoke<Fn>;
        m.m_NativeKey = &kMethodKey<Fn>;
        if constexpr (std::is_base_of_v<Object, T> || kIsInterface<T> || F::kStatic) {
            m.m_DirectCall = DirectCallOf<Fn>();
            m.m_CallSignature = CallSignatureKeyOf<Fn>();
        }
        [&]<size_t... I>(std::index_sequence<I...>) {
            (m.m_Parameters.push_back(ParameterType<std::tuple_element_t<I, typename F::Args>>()), ...);
        }(std::make_index_sequence<F::kArity>{});
        m.m_Return = ReturnType<typename F::Ret>();
        return MethodBuilder(&m);
    }
    // An instance method of a value type given as a free function taking the value first.
    template <auto Fn> MethodBuilder ValueMethod(const char* name, uint32_t flags)
    {
        using F = FnTraits<decltype(Fn)>;
        static_assert(F::kStatic && F::kArity >= 1, "a value method takes the value first");
        MethodInfo& m = m_Class->m_Methods.emplace_back();
        m.m_Name = name ? name : "";
        m.m_Declaring = m_Class;
        m.m_Flags = flags & ~kMethodStatic;
        m.m_Invoker = &InvokeOnValue<Fn>;
        m.m_NativeKey = &kMethodKey<Fn>;
        [&]<size_t... I>(std::index_sequence<I...>) {
            (m.m_Parameters.push_back(ParameterType<std::tuple_element_t<I + 1, typename F::Args>>()), ...);
        }(std::make_index_sequence<F::kArity - 1>{});
        m.m_Return = ReturnType<typename F::Ret>();
        return MethodBuilder(&m);
    }
    // A generic method definition: declared without code, so lookups skip it.
    MethodBuilder GenericMethodDefinition(const char* name, uint32_t arity, uint32_t flags = Public)
    {
        MethodInfo& m = m_Class->m_Methods.emplace_back();
        m.m_Name = name ? name : "";
        m.m_Declaring = m_Class;
        m.m_Flags = flags;
        m.m_GenericDefinition = true;
        m.m_GenericArity = arity;
        return MethodBuilder(&m);
    }
    ClassBuilder& Property(const char* name, MethodInfo* getter, MethodInfo* setter)
    {
        PropertyInfo& p = m_Class->m_Properties.emplace_back();
        p.m_Name = name ? name : "";
        p.m_Parent = m_Class;
        p.m_Get = getter;
        p.m_Set = setter;
        return *this;
    }
    // An attribute on the property described last.
    template <class A, class... Args> ClassBuilder& PropertyAttr(Args... args)
    {
        m_Class->m_Properties.back().m_Attributes.push_back(MakeAttributeRecord<A>(args...));
        return *this;
    }
    // Enumerations: one named value.
    ClassBuilder& Value(const char* name, T value)
        requires std::is_enum_v<T>
    {
        m_Class->m_EnumValues.push_back({name ? name : "", static_cast<int64_t>(value)});
        return *this;
    }

    void Finish()
    {
        DescriptionFacts facts;
        facts.m_Alignment = alignof(T);
        if constexpr (std::is_base_of_v<Object, T>) {
            if constexpr (requires { &T::cctor; }) {
                if constexpr (requires { &T::Base::cctor; }) {
                    if (&T::cctor != &T::Base::cctor)
                        m_Class->m_StaticConstructor = &T::cctor;
                } else {
                    m_Class->m_StaticConstructor = &T::cctor;
                }
            }
            if (m_Class->m_Construct) {
                // Where the C++ interface subobjects put their dispatch pointers.
                void* memory = ::operator new(sizeof(T), std::align_val_t(alignof(T)));
                std::memset(memory, 0, sizeof(T));
                m_Class->m_Construct(memory);
                Object* o = static_cast<Object*>(static_cast<T*>(memory));
                auto addSlot = [&](void* sub) {
                    if (sub)
                        facts.m_DispatchSlots.push_back({static_cast<uint32_t>(static_cast<char*>(sub) - static_cast<char*>(memory)), 8});
                };
                if constexpr (std::is_base_of_v<Interface, T>)
                    addSlot(dynamic_cast<Interface*>(o));
                for (ManagedClass* k = m_Class; k; k = k->m_Parent)
                    CollectInterfaceSlots(k, o, addSlot);
                static_cast<T*>(memory)->~T();
                ::operator delete(memory, std::align_val_t(alignof(T)));
            } else if constexpr (std::is_base_of_v<Interface, T>) {
                facts.m_LayoutKnown = false;
            }
        }
        m_Class->m_FieldAlignments = m_Alignments;
        FinishDescription(m_Class, facts);
    }

private:
    template <class Add> static void CollectInterfaceSlots(ManagedClass* k, Object* o, Add& add)
    {
        for (ManagedClass* i : k->m_Interfaces) {
            if (i->m_InterfaceCast)
                add(i->m_InterfaceCast(o));
            CollectInterfaceSlots(i, o, add);
        }
    }

    ManagedClass* m_Class;
    std::vector<uint32_t> m_Alignments;
};

template <class T> void DescribeWith(ManagedClass* klass, void (*run)(ClassBuilder<T>&))
{
    ClassBuilder<T> builder(klass);
    run(builder);
    builder.Finish();
}

template <class T> void DescribeTemplateThunk(ManagedClass* klass)
{
    DescribeWith<T>(klass, &TemplateDescriber<T>::Run);
}
template <class T> void DescribeThunk(ManagedClass* klass)
{
    DescribeWith<T>(klass, &Describer<T>::Run);
}

template <class T> struct DescribeRegistrar {
    DescribeRegistrar() { QueueDescription(ClassOf<T>(), &DescribeThunk<T>); }
};

template <class C, class Sig> struct MemberSignature;
template <class C, class R, class... A> struct MemberSignature<C, R(A...)> {
    using Type = R (C::*)(A...);
};
template <class Sig> struct FreeSignature;
template <class R, class... A> struct FreeSignature<R(A...)> {
    using Type = R (*)(A...);
};

}  // namespace mr

#define MR_CONCAT_INNER(a, b) a##b
#define MR_CONCAT(a, b) MR_CONCAT_INNER(a, b)
#define MR_UNPAREN(...) __VA_ARGS__

// The class being described inside an MR_DESCRIBE block.
#define MR_SELF(c) std::remove_reference_t<decltype(c)>::Type

#define MR_OFFSETOF(c, name)                                                     \
    ([]() {                                                                      \
        _Pragma("GCC diagnostic push")                                           \
        _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"")                 \
        constexpr size_t kOffset = offsetof(typename MR_SELF(c), name);          \
        _Pragma("GCC diagnostic pop")                                            \
        return kOffset;                                                          \
    }())

// Describes a non-template class; use at global namespace scope in one .cpp file.
#define MR_DESCRIBE_KIND(T, c)                                                   \
    template <> struct mr::Describer<T> {                                        \
        static void Run(::mr::ClassBuilder<T>& c);                               \
    };                                                                           \
    static const ::mr::DescribeRegistrar<T> MR_CONCAT(s_MrDescribe, __COUNTER__){}; \
    void mr::Describer<T>::Run(::mr::ClassBuilder<T>& c)

#define MR_DESCRIBE(T, c) MR_DESCRIBE_KIND(T, c)
#define MR_DESCRIBE_VALUE(T, c) MR_DESCRIBE_KIND(T, c)
#define MR_DESCRIBE_ENUM(T, c) MR_DESCRIBE_KIND(T, c)
#define MR_DESCRIBE_INTERFACE(T, c) MR_DESCRIBE_KIND(T, c)

// Declares an assembly image that may hold no class (a facade); use at global scope in one .cpp.
#define MR_ASSEMBLY(imageName) \
    static const bool MR_CONCAT(s_MrAssembly, __COUNTER__) = ::mr::DeclareAssemblyImage(imageName)

// Describes every instance of a class template, at global scope in its header:
// MR_DESCRIBE_TEMPLATE((class T), List<T>, c) { c.Name(...).GenericInstance({mr::ClassOf<T>()}); }
#define MR_DESCRIBE_TEMPLATE(PARAMS, TYPE, c)                                    \
    template <MR_UNPAREN PARAMS> struct mr::TemplateDescriber<TYPE> {            \
        static void Run(::mr::ClassBuilder<TYPE>& c);                            \
    };                                                                           \
    template <MR_UNPAREN PARAMS> void mr::TemplateDescriber<TYPE>::Run(::mr::ClassBuilder<TYPE>& c)

#define MR_FIELD(c, name, flags) c.Field(#name, &MR_SELF(c)::name, MR_OFFSETOF(c, name), flags)
#define MR_FIXED_BUFFER(c, name, flags)                                                                   \
    c.template FixedBuffer<std::remove_extent_t<decltype(MR_SELF(c)::name)>, std::extent_v<decltype(MR_SELF(c)::name)>>( \
        #name, MR_OFFSETOF(c, name), flags)
#define MR_STATIC_FIELD(c, name, flags) c.StaticField(#name, &MR_SELF(c)::StaticsStorage().name, flags)
#define MR_METHOD(c, name, flags) c.template Method<&MR_SELF(c)::name>(#name, flags)
#define MR_STATIC_METHOD(c, name, flags) c.template Method<&MR_SELF(c)::name>(#name, flags)
#define MR_METHOD_SIG(c, name, flags, ...) \
    c.template Method<static_cast<typename ::mr::MemberSignature<MR_SELF(c), __VA_ARGS__>::Type>(&MR_SELF(c)::name)>(#name, flags)
#define MR_STATIC_METHOD_SIG(c, name, flags, ...) \
    c.template Method<static_cast<typename ::mr::FreeSignature<__VA_ARGS__>::Type>(&MR_SELF(c)::name)>(#name, flags)
#define MR_CTOR(c, name) c.template Method<&MR_SELF(c)::name>(".ctor", ::mr::Public)
#define MR_CTOR_SIG(c, name, ...) \
    c.template Method<static_cast<typename ::mr::MemberSignature<MR_SELF(c), __VA_ARGS__>::Type>(&MR_SELF(c)::name)>(".ctor", ::mr::Public)
// A property with both accessors get_name and set_name; MR_PROPERTY_GET for read-only ones.
#define MR_PROPERTY(c, name)                                                          \
    c.Property(#name, c.template Method<&MR_SELF(c)::get_##name>("get_" #name, ::mr::Public).Info(), \
               c.template Method<&MR_SELF(c)::set_##name>("set_" #name, ::mr::Public).Info())
#define MR_PROPERTY_GET(c, name) \
    c.Property(#name, c.template Method<&MR_SELF(c)::get_##name>("get_" #name, ::mr::Public).Info(), nullptr)

// Inside a managed class: its static fields in one struct, reached through S(), which runs
// the class's static constructor (static void cctor()) first. The storage is a collector root.
// Once the constructor has run (or the described class has none), S() reads one flag.
#define MR_STATICS(STRUCT)                                                       \
public:                                                                          \
    static STRUCT& StaticsStorage() { return s_MrStatics; }                      \
    static STRUCT& S()                                                           \
    {                                                                            \
        if (!s_MrStaticsReady.load(std::memory_order_acquire)) [[unlikely]]      \
            MrPrepareStatics();                                                  \
        return s_MrStatics;                                                      \
    }                                                                            \
    [[gnu::noinline]] static void MrPrepareStatics()                             \
    {                                                                            \
        if (::mr::StaticsReadyAfterInitialization(::mr::ClassOf<Self>()))        \
            s_MrStaticsReady.store(true, std::memory_order_release);             \
    }                                                                            \
                                                                                 \
private:                                                                         \
    static inline STRUCT s_MrStatics{};                                          \
    static inline std::atomic<bool> s_MrStaticsReady{false};
