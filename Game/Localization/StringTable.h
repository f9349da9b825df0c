// StringTable: a text-to-text map with ordinal keys, as the localized text table keeps its
// languages and its texts. Null keys are refused by the map (ArgumentNullException). Main thread.
#pragma once

#include "Game/GameAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/Collections/Dictionary.h"

namespace Brelloq
{
class StringTable : public mr::Object
{
    MR_CLASS(StringTable, mr::Object)
public:
    using Map = System::Collections::Generic::Dictionary<mr::String, mr::String>;

    mr::Ref<Map> map;

    void ctor();

    int32_t get_Count() { return map->get_Count(); }
    // The key must exist (KeyNotFoundException otherwise).
    mr::String Get(mr::String key) { return map->get_Item(key); }
    // Adds or replaces.
    void Set(mr::String key, mr::String value) { map->set_Item(key, value); }
    void Remove(mr::String key) { map->Remove(key); }
    bool Contains(mr::String key) { return map->ContainsKey(key); }
    // New arrays, in the map's enumeration order.
    mr::Array<mr::String> GetKeys();
    mr::Array<mr::String> GetValues();
};
} // namespace Brelloq
