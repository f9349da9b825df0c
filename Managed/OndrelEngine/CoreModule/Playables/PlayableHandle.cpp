// The playable handle values: null values set by the static initialisers, identity, the two
// handle queries' bindings, and their descriptions.
#include "Managed/OndrelEngine/CoreModule/Playables/PlayableHandle.h"

#include "Platform/ManagedRuntime/Boxing.h"
#include "Platform/ManagedRuntime/InternalCallRegistry.h"

namespace OndrelEngine::Playables
{
namespace
{
// One block holds the null values of four types, but each field is written by its own type's
// cctor. A field is therefore meaningful only once that particular type has been initialised.
struct PlayableValueStatics
{
    PlayableHandle nullHandle;
    PlayableOutputHandle nullOutputHandle;
    Playable nullPlayable;
    PlayableOutput nullOutput;
};

PlayableValueStatics& PlayableValueStaticsStorage()
{
    static PlayableValueStatics statics;
    return statics;
}

// T picks whose cctor must have run, while the storage returned is the same for every T. The
// caller has to name the type that owns the field it reads: asking for PlayableHandle and then
// reading nullPlayable could see a value not yet set.
template <class T>
const PlayableValueStatics& PlayableValueStaticsFor()
{
    mr::EnsureClassInitialized(mr::ClassOf<T>());
    return PlayableValueStaticsStorage();
}

// The pointer's two halves folded with the version.
int32_t HandleHash(mr::IntPtr handle, int32_t version)
{
    // The unsigned 64-bit form makes the shift below bring in zeros rather than copies of a sign
    // bit.
    const uint64_t bits = static_cast<uint64_t>(handle.m_Value);
    // For pointer 0x0000000100000002 and version 10 the halves give 2 ^ 1 = 3, and 3 ^ 10 = 9. The
    // null playable handle hashes to its version, 10.
    return static_cast<int32_t>(static_cast<uint32_t>(bits) ^ static_cast<uint32_t>(bits >> 32)) ^ version;
}

// Shared by both handle types. The class test is exact, so a boxed PlayableOutputHandle does not
// equal a PlayableHandle even when pointer and version agree.
template <class T>
bool SameBoxedHandle(mr::Ref<mr::Object> other, const T& self)
{
    // The null test has to come first, since GetClass is called through the reference. The class
    // test in turn guards the Unbox below, which needs a box of exactly T.
    if (other.ObjectStart() == nullptr || other->GetClass() != mr::ClassOf<T>())
        return false;
    return T::op_Equality(mr::Unbox<T>(other), self);
}
} // namespace

void PlayableHandle::cctor()
{
    // The null handle is not the all-zero value: a zeroed PlayableHandle has version 0 and
    // compares unequal to this one, so code should start from get_Null.
    PlayableValueStaticsStorage().nullHandle = PlayableHandle{mr::IntPtr{0}, kNullPlayableVersion};
}

PlayableHandle PlayableHandle::get_Null()
{
    return PlayableValueStaticsFor<PlayableHandle>().nullHandle;
}

bool PlayableHandle::IsValid()
{
    // The handle is passed by reference, which is why this method and GetPlayableType are not
    // const.
    return IsValid_Injected(*this);
}

mr::Ref<System::Type> PlayableHandle::GetPlayableType()
{
    return GetPlayableType_Injected(*this);
}

bool PlayableHandle::IsValid_Injected(PlayableHandle& handle)
{
    // The string is the lookup key for the engine's function and the cast gives its C++ type. The
    // two must agree with each other and with the registered entry; the compiler does not check
    // the text.
    return MR_ICALL("OndrelEngine.Playables.PlayableHandle::IsValid_Injected(OndrelEngine.Playables.PlayableHandle&)",
        bool (*)(PlayableHandle&))(handle);
}

mr::Ref<System::Type> PlayableHandle::GetPlayableType_Injected(PlayableHandle& handle)
{
    return MR_ICALL("OndrelEngine.Playables.PlayableHandle::GetPlayableType_Injected(OndrelEngine.Playables.PlayableHandle&)",
        mr::Ref<System::Type> (*)(PlayableHandle&))(handle);
}

bool PlayableHandle::Equals(mr::Ref<mr::Object> other) const
{
    return SameBoxedHandle(other, *this);
}

int32_t PlayableHandle::GetHashCode() const
{
    // The hash takes in the same two fields that op_Equality compares, so equal handles have equal
    // hashes.
    return HandleHash(m_Handle, m_Version);
}

void PlayableOutputHandle::cctor()
{
    // Only the version differs from the null playable handle: 2147483647 here, 10 there.
    PlayableValueStaticsStorage().nullOutputHandle = PlayableOutputHandle{mr::IntPtr{0}, kNullPlayableOutputVersion};
}

PlayableOutputHandle PlayableOutputHandle::get_Null()
{
    return PlayableValueStaticsFor<PlayableOutputHandle>().nullOutputHandle;
}

bool PlayableOutputHandle::Equals(mr::Ref<mr::Object> other) const
{
    return SameBoxedHandle(other, *this);
}

int32_t PlayableOutputHandle::GetHashCode() const
{
    return HandleHash(m_Handle, m_Version);
}

void Playable::cctor()
{
    // Going through PlayableHandle::get_Null runs that type's initialiser first if it is still
    // pending. Reading nullHandle straight from the storage could copy a zeroed handle with
    // version 0 into the null playable.
    PlayableValueStaticsStorage().nullPlayable = Playable{PlayableHandle::get_Null()};
}

Playable Playable::get_Null()
{
    return PlayableValueStaticsFor<Playable>().nullPlayable;
}

void PlayableOutput::cctor()
{
    // The same dependency as in Playable::cctor: get_Null makes sure the output handle's null
    // value exists before it is copied.
    PlayableValueStaticsStorage().nullOutput = PlayableOutput{PlayableOutputHandle::get_Null()};
}

PlayableOutput PlayableOutput::get_Null()
{
    return PlayableValueStaticsFor<PlayableOutput>().nullOutput;
}
} // namespace OndrelEngine::Playables

MR_DESCRIBE_VALUE(OndrelEngine::Playables::PlayableHandle, c)
{
    using OndrelEngine::Playables::PlayableHandle;
    c.Name(OndrelEngine::kCoreModuleAssembly, OndrelEngine::Playables::kPlayablesNamespace, "PlayableHandle");
    // This links the cctor to the class, so that EnsureClassInitialized in PlayableValueStaticsFor
    // has something to run before the null value is read.
    c.Class()->m_StaticConstructor = &PlayableHandle::cctor;
    MR_FIELD(c, m_Handle, mr::Internal);
    MR_FIELD(c, m_Version, mr::Internal);
    MR_PROPERTY_GET(c, Null);
    MR_METHOD(c, IsValid, mr::Internal);
    MR_METHOD(c, GetPlayableType, mr::Internal);
    MR_STATIC_METHOD(c, IsValid_Injected, mr::Private);
    MR_STATIC_METHOD(c, GetPlayableType_Injected, mr::Private);
    MR_STATIC_METHOD(c, op_Equality, mr::Public);
    MR_STATIC_METHOD(c, op_Inequality, mr::Public);
    // Equals and GetHashCode are registered as virtual so that calls through the base object type,
    // as hashed collections make, reach these versions.
    MR_METHOD(c, Equals, mr::Public).Virtual();
    MR_METHOD(c, GetHashCode, mr::Public).Virtual();
}

MR_DESCRIBE_VALUE(OndrelEngine::Playables::PlayableOutputHandle, c)
{
    using OndrelEngine::Playables::PlayableOutputHandle;
    c.Name(OndrelEngine::kCoreModuleAssembly, OndrelEngine::Playables::kPlayablesNamespace, "PlayableOutputHandle");
    c.Class()->m_StaticConstructor = &PlayableOutputHandle::cctor;
    MR_FIELD(c, m_Handle, mr::Internal);
    MR_FIELD(c, m_Version, mr::Internal);
    MR_PROPERTY_GET(c, Null);
    MR_STATIC_METHOD(c, op_Equality, mr::Public);
    MR_STATIC_METHOD(c, op_Inequality, mr::Public);
    MR_METHOD(c, Equals, mr::Public).Virtual();
    MR_METHOD(c, GetHashCode, mr::Public).Virtual();
}

MR_DESCRIBE_VALUE(OndrelEngine::Playables::Playable, c)
{
    using OndrelEngine::Playables::Playable;
    c.Name(OndrelEngine::kCoreModuleAssembly, OndrelEngine::Playables::kPlayablesNamespace, "Playable");
    c.Class()->m_StaticConstructor = &Playable::cctor;
    // The field is private to scripts, so GetHandle is their way to the handle.
    MR_FIELD(c, m_Handle, mr::Private);
    MR_PROPERTY_GET(c, Null);
    MR_METHOD(c, GetHandle, mr::Public);
}

MR_DESCRIBE_VALUE(OndrelEngine::Playables::PlayableOutput, c)
{
    using OndrelEngine::Playables::PlayableOutput;
    c.Name(OndrelEngine::kCoreModuleAssembly, OndrelEngine::Playables::kPlayablesNamespace, "PlayableOutput");
    c.Class()->m_StaticConstructor = &PlayableOutput::cctor;
    MR_FIELD(c, m_Handle, mr::Private);
    MR_PROPERTY_GET(c, Null);
    MR_METHOD(c, GetHandle, mr::Public);
}

// Only the two fields are described: there is no static constructor and no Null property, so this
// type takes no part in the shared null values above.
MR_DESCRIBE_VALUE(OndrelEngine::Playables::PlayableGraph, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, OndrelEngine::Playables::kPlayablesNamespace, "PlayableGraph");
    MR_FIELD(c, m_Handle, mr::Internal);
    MR_FIELD(c, m_Version, mr::Internal);
}
