#pragma once
// Registries of the checked reader: field-name aliases (a field stored under an older name)
// and conversion functions between basic types. Written during start-up before any object is
// read, read-only afterwards.
#include <map>
#include <set>
#include <string>
#include <utility>

class TypeTreeCheckedReadTransfer;
typedef void ConversionFunction(void* data, TypeTreeCheckedReadTransfer& transfer);

/// (type name, requested field name) -> accepted stored field names.
class AllowNameConversions
{
public:
    void Add(const char* typeName, const char* storedName, const char* requestedName);
    /// Whether storedName is accepted for the requested field of the type.
    bool Allows(const char* typeName, const char* requestedName, const char* storedName) const;
    /// The stored names accepted for the requested field of the type, in name order; null for none.
    const std::set<std::string>* GetStoredNames(const char* typeName, const char* requestedName) const;
    void Clear() { m_Names.clear(); }

private:
    std::map<std::pair<std::string, std::string>, std::set<std::string>> m_Names;
};

/// (stored type name, requested type name) -> conversion function.
class ConversionRegistry
{
public:
    void Register(const char* storedType, const char* requestedType, ConversionFunction* function);
    ConversionFunction* Find(const char* storedType, const char* requestedType) const;
    size_t GetCount() const { return m_Functions.size(); }
    void Clear() { m_Functions.clear(); }

private:
    std::map<std::pair<std::string, std::string>, ConversionFunction*> m_Functions;
};

/// The process-wide registries.
AllowNameConversions& GetGlobalAllowNameConversions();
ConversionRegistry& GetConversionRegistry();

void RegisterAllowNameConversion(const char* typeName, const char* storedName, const char* requestedName);
void RegisterConversionFunction(const char* storedType, const char* requestedType, ConversionFunction* function);

/// Looks a persistent class id up in the type registry; all-ones ids never reach it.
typedef const void* PersistentTypeLookup(int persistentTypeID);
/// Replaces the type registry's lookup (null restores it); without a registry ids convert to null.
void SetPersistentTypeLookup(PersistentTypeLookup* lookup);

/// Fills a registry with the standard conversions: float/double, int to float, the integer
/// pairs and the persistent type ids to "Type*". The persistent manager calls it at start-up.
void RegisterStandardConversions(ConversionRegistry& registry);
