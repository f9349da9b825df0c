/*
 * Holds two process-wide tables used when stored data no longer matches what the code asks for:
 * one says which stored field names may stand in for a requested name within a type, the other
 * maps a stored and a requested type name to a converter. The free registration functions and the
 * getters reach both tables through Ensure, which makes a missing one on demand. A converter reads
 * the stored value at the transfer's current position and writes the result through an untyped
 * pointer. Nothing here locks the tables, so registration must not overlap lookups; only the type
 * lookup hook is atomic.
 */
#include "Runtime/Serialize/TransferNameConversions.h"

#include <atomic>
#include <type_traits>

#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Serialize/TypeTreeCheckedReadTransfer.h"
#include "Runtime/Utilities/RegisteredStatic.h"

void AllowNameConversions::Add(const char* typeName, const char* storedName, const char* requestedName)
{
    // The key is the type with the requested name, so several stored names can gather under one
    // field; adding the same one twice changes nothing.
    m_Names[{typeName, requestedName}].insert(storedName);
}

// Takes the requested name before the stored one, the reverse of Add; swapped arguments compile
// and simply fail to match.
bool AllowNameConversions::Allows(const char* typeName, const char* requestedName, const char* storedName) const
{
    if (typeName == nullptr || m_Names.empty())
        return false;
    const auto found = m_Names.find({typeName, requestedName});
    return found != m_Names.end() && found->second.count(storedName) != 0;
}

// The result points into the table's own set, so a later Add for the same pair shows through it.
// Null means no alternative names are registered.
const std::set<std::string>* AllowNameConversions::GetStoredNames(const char* typeName, const char* requestedName) const
{
    if (typeName == nullptr || requestedName == nullptr || m_Names.empty())
        return nullptr;
    const auto found = m_Names.find({typeName, requestedName});
    return found != m_Names.end() ? &found->second : nullptr;
}

void ConversionRegistry::Register(const char* storedType, const char* requestedType, ConversionFunction* function)
{
    // A second registration for the same pair replaces the first, so the last one wins.
    m_Functions[{storedType, requestedType}] = function;
}

ConversionFunction* ConversionRegistry::Find(const char* storedType, const char* requestedType) const
{
    const auto found = m_Functions.find({storedType, requestedType});
    return found != m_Functions.end() ? found->second : nullptr;
}

namespace
{
// Made in the static initialiser (registrations run from class registration code, possibly
// before start-up) and destroyed by the runtime clean-up pass.
RegisteredStatic<AllowNameConversions> s_AllowNameConversions(kMemSerialization);
RegisteredStatic<ConversionRegistry> s_ConversionRegistry(kMemSerialization);

struct RegistriesSetup
{
    RegistriesSetup()
    {
        s_AllowNameConversions.Init("AllowNameConversions", "Serialize", kRegisteredStaticCreateNow, 0);
        s_ConversionRegistry.Init("ConversionRegistry", "Serialize", kRegisteredStaticCreateNow, 0);
    }
} s_RegistriesSetup;

// The null test comes on every access, so callers may register or look up at any point of the
// program's life.
template<class T>
T& Ensure(RegisteredStatic<T>& holder)
{
    // Asked for before the static set-up ran or after the clean-up pass: made at once.
    if (holder.Get() == nullptr)
        RegisteredStatic<T>::Create(&holder);
    return *holder;
}
}

AllowNameConversions& GetGlobalAllowNameConversions()
{
    return Ensure(s_AllowNameConversions);
}

ConversionRegistry& GetConversionRegistry()
{
    return Ensure(s_ConversionRegistry);
}

void RegisterAllowNameConversion(const char* typeName, const char* storedName, const char* requestedName)
{
    GetGlobalAllowNameConversions().Add(typeName, storedName, requestedName);
}

void RegisterConversionFunction(const char* storedType, const char* requestedType, ConversionFunction* function)
{
    GetConversionRegistry().Register(storedType, requestedType, function);
}

namespace
{
// While null, type ids are resolved through the type manager.
std::atomic<PersistentTypeLookup*> s_TypeLookup{nullptr};

// TStored must have the width of the stored field, since it decides how the bytes are read.
template<class TStored>
TStored ReadStored(TypeTreeCheckedReadTransfer& transfer)
{
    TStored value{};
    transfer.ReadValueAt(value, transfer.CurrentBytePosition());
    return value;
}

// Integers keep the low bits of the stored value, sign-extended from signed stored types.
template<class TStored, class TRequested>
void ConvertInteger(void* data, TypeTreeCheckedReadTransfer& transfer)
{
    const TStored stored = ReadStored<TStored>(transfer);
    // Signed values widen through int64_t first, so a stored SInt8 of -1 becomes 65535 as UInt16
    // and -1 as int, while a stored UInt8 of 255 stays 255 as int.
    const uint64_t wide = std::is_signed_v<TStored> ? static_cast<uint64_t>(static_cast<int64_t>(stored)) : static_cast<uint64_t>(stored);
    TRequested result;
    // Truth is tested on the whole value: a stored 256 gives true, though its low byte is zero.
    if constexpr (std::is_same_v<TRequested, bool>)
        result = wide != 0;
    else
        result = static_cast<TRequested>(wide);
    *static_cast<TRequested*>(data) = result;
}

template<class TStored, class TRequested>
void ConvertFloat(void* data, TypeTreeCheckedReadTransfer& transfer)
{
    *static_cast<TRequested*>(data) = static_cast<TRequested>(ReadStored<TStored>(transfer));
}

// Turns a stored type id into a type pointer; data must point to a pointer variable.
template<class TStored>
void ConvertToType(void* data, TypeTreeCheckedReadTransfer& transfer)
{
    typedef std::make_unsigned_t<TStored> Unsigned;
    const TStored stored = ReadStored<TStored>(transfer);
    const void* type = nullptr;
    // All bits set means no type, in either signedness: SInt16 -1 and UInt16 65535 both leave
    // null. The outer cast is needed because ~ promotes a 16-bit operand to int, giving -1, which
    // would never equal 65535.
    if (static_cast<Unsigned>(stored) != static_cast<Unsigned>(~Unsigned(0)))
    {
        // An installed hook replaces the type manager entirely; its null result is final. With
        // neither available the pointer stays null.
        if (PersistentTypeLookup* lookup = s_TypeLookup.load(std::memory_order_acquire))
            type = lookup(static_cast<int>(stored));
        else if (const TypeManager* types = GetTypeManager())
            type = types->FindTypeByPersistentID(static_cast<int32_t>(stored));
    }
    *static_cast<const void**>(data) = type;
}

// The requested names must match the C++ types beside them, as the converter writes exactly that
// many bytes through data.
template<class TStored>
void RegisterFrom(ConversionRegistry& registry, const char* storedName)
{
    registry.Register(storedName, "UInt64", &ConvertInteger<TStored, UInt64>);
    registry.Register(storedName, "SInt64", &ConvertInteger<TStored, SInt64>);
    registry.Register(storedName, "int", &ConvertInteger<TStored, SInt32>);
    registry.Register(storedName, "unsigned int", &ConvertInteger<TStored, UInt32>);
    registry.Register(storedName, "UInt16", &ConvertInteger<TStored, UInt16>);
    registry.Register(storedName, "SInt16", &ConvertInteger<TStored, SInt16>);
    registry.Register(storedName, "UInt8", &ConvertInteger<TStored, UInt8>);
    registry.Register(storedName, "SInt8", &ConvertInteger<TStored, SInt8>);
    registry.Register(storedName, "bool", &ConvertInteger<TStored, bool>);
}
}

void SetPersistentTypeLookup(PersistentTypeLookup* lookup)
{
    // Release pairs with the acquire load in ConvertToType, so whatever was set up before
    // installing the hook is visible to a thread that calls it.
    s_TypeLookup.store(lookup, std::memory_order_release);
}

// Fills the registry it is given, not necessarily the global one.
void RegisterStandardConversions(ConversionRegistry& registry)
{
    registry.Register("float", "double", &ConvertFloat<float, double>);
    registry.Register("double", "float", &ConvertFloat<double, float>);
    registry.Register("int", "float", &ConvertFloat<SInt32, float>);

    RegisterFrom<UInt64>(registry, "UInt64");
    RegisterFrom<SInt32>(registry, "int");
    RegisterFrom<UInt32>(registry, "unsigned int");
    RegisterFrom<UInt16>(registry, "UInt16");
    RegisterFrom<SInt16>(registry, "SInt16");
    RegisterFrom<UInt8>(registry, "UInt8");
    RegisterFrom<SInt8>(registry, "SInt8");
    // A stored bool is one byte, zero-extended like the unsigned types.
    RegisterFrom<UInt8>(registry, "bool");

    registry.Register("SInt16", "Type*", &ConvertToType<SInt16>);
    registry.Register("UInt16", "Type*", &ConvertToType<UInt16>);
    registry.Register("int", "Type*", &ConvertToType<SInt32>);
    registry.Register("unsigned int", "Type*", &ConvertToType<UInt32>);
}
