// System.Collections.Generic.KeyValuePair`2: the value type a dictionary enumerates. Any
// attached thread may use it.
#pragma once

#include "Platform/ManagedRuntime/Corlib/Collections/CollectionSupport.h"

namespace System::Collections::Generic {

// Holds a key and a value as a plain copyable struct. C++ callers use the member getters, while
// the class record registers the static KeyOf and ValueOf, which take the pair by value as an
// argument, under the names get_Key and get_Value.
template <class K, class V> struct KeyValuePair {
    K key;
    V value;
    K get_Key() const { return key; }
    V get_Value() const { return value; }
    static K KeyOf(KeyValuePair pair) { return pair.key; }
    static V ValueOf(KeyValuePair pair) { return pair.value; }
};

}  // namespace System::Collections::Generic

MR_DESCRIBE_TEMPLATE((class... KV), System::Collections::Generic::KeyValuePair<KV...>, c)
{
    using K = std::tuple_element_t<0, std::tuple<KV...>>;
    using V = std::tuple_element_t<1, std::tuple<KV...>>;
    using P = System::Collections::Generic::KeyValuePair<K, V>;
    c.Name(mr::kCorlibImageName, "System.Collections.Generic", "KeyValuePair`2").GenericInstance({mr::StorageClassOf<K>(), mr::StorageClassOf<V>()});
    MR_FIELD(c, key, mr::Private);
    MR_FIELD(c, value, mr::Private);
    // The last argument is the setter; null leaves the property read-only, and the same goes for
    // Value below.
    c.Property("Key", c.template ValueMethod<&P::KeyOf>("get_Key", mr::Public).Info(), nullptr);
    c.Property("Value", c.template ValueMethod<&P::ValueOf>("get_Value", mr::Public).Info(), nullptr);
}
