/*
 * Binds six physics queries to typed callbacks by reflection, so no physics method is called by
 * name from this code. The default constructor resolves the two physics classes and hands them to
 * the two-argument constructor, which runs Bind once per callback field. Bind returns null for a
 * class or method it can't find, so one failed lookup leaves the other fields usable. get_Instance
 * makes the shared cache on first use. The descriptions at the end give the runtime the names and
 * members of the cache and its nested delegate types.
 */
#include "Managed/OndrelEngine/UI/Events/PhysicsQueryCache.h"

#include <initializer_list>

namespace OndrelEngine::UI
{
namespace
{
using TypeRef = mr::Ref<System::Type>;
using System::Reflection::BindingFlags;

// Builds the managed parameter list that GetMethod expects. Order matters, because a method
// signature is matched position by position.
mr::Array<TypeRef> Types(std::initializer_list<TypeRef> types)
{
    mr::Array<TypeRef> array = mr::Array<TypeRef>::New(int32_t(types.size()));
    int32_t i = 0;
    for (const TypeRef& type : types)
        array[i++] = type;
    return array;
}

// The public static or instance method of exactly these parameter types bound to a callback of
// type D, or null when the class is absent or has no such method.
template <class D>
mr::Ref<D> Bind(TypeRef owner, const char* name, mr::Array<TypeRef> parameters)
{
    // A missing module arrives here as a null type, so this test must come before the GetMethod
    // call on it.
    if (owner.ObjectStart() == nullptr)
        return nullptr;
    // Static and Instance are both given because reflection finds nothing unless at least one of
    // them accompanies Public.
    const BindingFlags flags = BindingFlags::Public | BindingFlags::Static | BindingFlags::Instance;
    mr::Ref<System::Reflection::MethodInfo> method = owner->GetMethod(mr::String::FromUtf8(name), flags, nullptr, parameters, nullptr);
    if (method.ObjectStart() == nullptr)
        return nullptr;
    // A callback of another type is the runtime's invalid-cast error.
    return mr::Cast<D>(mr::Ref<mr::Object>(System::Delegate::CreateDelegate(mr::TypeOf<D>(), method)));
}
} // namespace

void PhysicsQueryCache::ctor()
{
    // GetType yields null for a class it can't find, and the other constructor accepts that null.
    ctor(System::Type::GetType(mr::String::FromUtf8(PhysicsQueryNames::kPhysics3DType)),
        System::Type::GetType(mr::String::FromUtf8(PhysicsQueryNames::kPhysics2DType)));
}

void PhysicsQueryCache::ctor(mr::Ref<System::Type> physics3D, mr::Ref<System::Type> physics2D)
{
    Base::ctor();
    // Counted here and not in the default constructor, which forwards to this one, so each cache
    // adds exactly one.
    ++S().constructions;
    using namespace PhysicsQueryNames;
    const TypeRef ray = mr::TypeOf<Ray>();
    const TypeRef single = mr::TypeOf<float>();
    const TypeRef int32 = mr::TypeOf<int32_t>();
    const TypeRef vector2 = mr::TypeOf<Vector2>();
    const TypeRef hits3D = mr::TypeOf<Hits3D>();
    const TypeRef hits2D = mr::TypeOf<Hits2D>();
    // The hit is an output of the query, so its type must be the by-reference form, matching
    // RaycastHit& in the callback. The plain type would describe a different signature.
    raycast3D = Bind<Raycast3DCallback>(physics3D, kRaycast, Types({ray, mr::TypeOf<RaycastHit>()->MakeByRefType(), single, int32}));
    // The same method name as the 3D query, told apart by the owner class and by two Vector2
    // parameters in place of a ray.
    raycast2D = Bind<Raycast2DCallback>(physics2D, kRaycast, Types({vector2, vector2, single, int32}));
    raycastAll3D = Bind<RaycastAll3DCallback>(physics3D, kRaycastAll3D, Types({ray, single, int32}));
    rayIntersectionAll2D = Bind<RayIntersectionAll2DCallback>(physics2D, kRayIntersectionAll2D, Types({ray, single, int32}));
    // The buffer forms take the caller's hit array as second parameter and return an int32, where
    // the "All" forms return an array.
    rayIntersectionIntoBuffer2D =
        Bind<RayIntersectionIntoBuffer2DCallback>(physics2D, kRayIntersectionIntoBuffer2D, Types({ray, hits2D, single, int32}));
    raycastIntoBuffer3D = Bind<RaycastIntoBuffer3DCallback>(physics3D, kRaycastIntoBuffer3D, Types({ray, hits3D, single, int32}));
}

mr::Ref<PhysicsQueryCache> PhysicsQueryCache::get_Instance()
{
    // Made on first use and then kept, so a query that was null at that moment stays null for this
    // instance; nothing here repeats the lookup.
    if (S().instance.ObjectStart() == nullptr)
        S().instance = mr::New<PhysicsQueryCache>();
    return S().instance;
}
} // namespace OndrelEngine::UI

MR_DESCRIBE_DELEGATE(OndrelEngine::UI::PhysicsQueryCache::Raycast3DCallback, c)
{
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "Raycast3DCallback");
}
MR_DESCRIBE_DELEGATE(OndrelEngine::UI::PhysicsQueryCache::RaycastAll3DCallback, c)
{
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "RaycastAll3DCallback");
}
MR_DESCRIBE_DELEGATE(OndrelEngine::UI::PhysicsQueryCache::Raycast2DCallback, c)
{
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "Raycast2DCallback");
}
MR_DESCRIBE_DELEGATE(OndrelEngine::UI::PhysicsQueryCache::RayIntersectionAll2DCallback, c)
{
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "RayIntersectionAll2DCallback");
}
MR_DESCRIBE_DELEGATE(OndrelEngine::UI::PhysicsQueryCache::RayIntersectionIntoBuffer2DCallback, c)
{
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "RayIntersectionIntoBuffer2DCallback");
}
MR_DESCRIBE_DELEGATE(OndrelEngine::UI::PhysicsQueryCache::RaycastIntoBuffer3DCallback, c)
{
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "RaycastIntoBuffer3DCallback");
}

// Nested lists the delegate types described above, which ties them to this class as their
// declaring type.
MR_DESCRIBE(OndrelEngine::UI::PhysicsQueryCache, c)
{
    using OndrelEngine::UI::PhysicsQueryCache;
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "PhysicsQueryCache")
        .Nested<PhysicsQueryCache::Raycast3DCallback>()
        .Nested<PhysicsQueryCache::RaycastAll3DCallback>()
        .Nested<PhysicsQueryCache::Raycast2DCallback>()
        .Nested<PhysicsQueryCache::RayIntersectionAll2DCallback>()
        .Nested<PhysicsQueryCache::RayIntersectionIntoBuffer2DCallback>()
        .Nested<PhysicsQueryCache::RaycastIntoBuffer3DCallback>();
    MR_FIELD(c, raycast3D, mr::Public);
    MR_FIELD(c, raycastAll3D, mr::Public);
    MR_FIELD(c, raycast2D, mr::Public);
    MR_FIELD(c, rayIntersectionAll2D, mr::Public);
    MR_FIELD(c, rayIntersectionIntoBuffer2D, mr::Public);
    MR_FIELD(c, raycastIntoBuffer3D, mr::Public);
    MR_STATIC_FIELD(c, instance, mr::Private);
    // The constructor is overloaded, so the signature is spelled out; void() selects the one that
    // looks the classes up by name.
    MR_CTOR_SIG(c, ctor, void());
    MR_STATIC_METHOD(c, get_Instance, mr::Public);
}
