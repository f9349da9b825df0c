/*
 * Makes the map that the other members work on, so ctor must run first, and copies its keys or its
 * values out into new arrays. Both copies walk the map the same way, so with no change between the
 * two calls, keys[i] belongs to values[i].
 */
#include "Game/Localization/StringTable.h"

namespace Brelloq
{
void StringTable::ctor()
{
    Base::ctor();
    map = mr::New<Map>(); // the default text comparer is ordinal
}

mr::Array<mr::String> StringTable::GetKeys()
{
    // An empty map gives an array of length 0, not null.
    mr::Array<mr::String> keys = mr::Array<mr::String>::New(map->get_Count());
    int32_t i = 0;
    for (const auto& pair : *map)
        keys.Data()[i++] = pair.key;
    return keys;
}

mr::Array<mr::String> StringTable::GetValues()
{
    mr::Array<mr::String> values = mr::Array<mr::String>::New(map->get_Count());
    int32_t i = 0;
    for (const auto& pair : *map)
        values.Data()[i++] = pair.value;
    return values;
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::StringTable, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "StringTable");
    MR_FIELD(c, map, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, get_Count, mr::Public);
    MR_METHOD(c, Get, mr::Public);
    MR_METHOD(c, Set, mr::Public);
    MR_METHOD(c, Remove, mr::Public);
    MR_METHOD(c, Contains, mr::Public);
    MR_METHOD(c, GetKeys, mr::Public);
    MR_METHOD(c, GetValues, mr::Public);
}
