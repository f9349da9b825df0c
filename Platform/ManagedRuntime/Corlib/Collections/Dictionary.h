// System.Collections.Generic.Dictionary`2: keys to values through EqualityComparer<K>.Default or
// a given IEqualityComparer`1. Pairs, keys and values enumerate in insertion order: removing an
// entry leaves no trace, a key added again goes to the end, replacing a value keeps its place.
// Keys and Values are live views. Every mutation advances the version, and the next enumeration
// step after one throws InvalidOperationException. Used by one thread at a time.
#pragma once

#include "Platform/ManagedRuntime/Corlib/Collections/HashedTable.h"
#include "Platform/ManagedRuntime/Corlib/Collections/KeyValuePair.h"

namespace System::Collections::Generic {

// Declared ahead because DictionaryView names Dictionary<K, V> in its field and in
// StepEnumeration, while Dictionary in turn holds references to its two views.
template <class K, class V> class Dictionary;

// One slot of the entries array. HashedTable reaches hashCode, next and key by these names. Stored
// hashes are masked with 0x7FFFFFFF and so are never negative, which leaves -1 free as the removed
// mark.
template <class K, class V> struct DictionaryEntry {
    int32_t hashCode;  // -1: removed
    // Example: 3 leads to entries[2]. New entries go to the head of their chain, so a walk meets
    // the newest entry first.
    int32_t next;      // index + 1 of the next entry of the bucket, 0 at the end
    K key;
    V value;
};

// Runs before the table is touched, since HashedTable hashes and compares whatever it is given.
// For key types that are not handles the test is compiled out.
template <class K> void CheckKey(const K& key)
{
    if constexpr (mr::kIsHandle<K>)
        if (!key.ObjectStart())
            mr::ThrowArgumentNull("key");
}

// Empty tags, used just as template arguments to tell the two kinds of view apart.
struct DictionaryKeys {};
struct DictionaryValues {};

// Keys (Which = DictionaryKeys) or Values (DictionaryValues) of a dictionary: a live view.
template <class K, class V, class Which> class DictionaryView
    : public mr::Object,
      public mr::EnumerableCollection<DictionaryView<K, V, Which>, std::conditional_t<std::is_same_v<Which, DictionaryKeys>, K, V>> {
    MR_CLASS(DictionaryView, mr::Object)
public:
    static constexpr bool kKeys = std::is_same_v<Which, DictionaryKeys>;
    using Item = std::conditional_t<kKeys, K, V>;

    // Set by get_Keys or get_Values right after creation. The view stores no items, so each count,
    // copy and enumeration step goes through this reference.
    mr::Ref<Dictionary<K, V>> dictionary;

    int32_t get_Count() { return dictionary->get_Count(); }
    void CopyTo(mr::Array<Item> array, int32_t index)
    {
        // The check covers get_Count() items from index on, which is what the loop below stores:
        // one per live entry, removed ones skipped.
        mr::CheckCopyTarget(array.get(), index, get_Count());
        for (Item item : *this)
            array.Data()[index++] = item;
    }
    // The dictionary's own version, so a change made through the dictionary also ends an
    // enumeration running over the view.
    int32_t EnumerationVersion() { return dictionary->_version; }
    // cursor is a position in the entries array, not a count of items returned; NextLive leaves it
    // just past the entry it found. With entries A, removed, C and cursor 1, index 1 is passed
    // over, 2 is returned and cursor becomes 3. At the end out is left as it was.
    static bool StepEnumeration(DictionaryView* view, int32_t& cursor, Item& out)
    {
        Dictionary<K, V>* d = view->dictionary.get();
        int32_t i = mr::HashedTable::NextLive(d, cursor);
        if (i < 0)
            return false;
        // Decided at compile time because out has the type K or V, and the other assignment need
        // not compile.
        if constexpr (kKeys)
            out = mr::HashedTable::Entries(d)[i].key;
        else
            out = mr::HashedTable::Entries(d)[i].value;
        return true;
    }
};

template <class K, class V> class Dictionary : public mr::Object, public mr::EnumerableCollection<Dictionary<K, V>, KeyValuePair<K, V>> {
    MR_CLASS(Dictionary, mr::Object)
public:
    using Pair = KeyValuePair<K, V>;
    using Entry = DictionaryEntry<K, V>;
    using KeyCollection = DictionaryView<K, V, DictionaryKeys>;
    using ValueCollection = DictionaryView<K, V, DictionaryValues>;

    mr::Array<int32_t> _buckets;  // null until the first entry
    // Its length is the capacity. The first _count slots are in use, and an append that finds
    // _count equal to the length rebuilds both arrays first.
    mr::Array<Entry> _entries;
    int32_t _count;    // entries used, removed ones included
    // Decides how a full table is rebuilt. With capacity 8 and 5 removed, 3 are live; 3 + 1 <= 4,
    // so the next append compacts at capacity 8 and sets this back to 0. With 2 removed it would
    // grow instead.
    int32_t _removed;  // removed entries not yet dropped
    // HashedTable never changes this, so each mutating method here has to advance it after calling
    // the table.
    int32_t _version;
    mr::Ref<IEqualityComparer<K>> _comparer;  // null: EqualityComparer<K>.Default
    // Both views are created on first request and then kept, so repeated calls return the same
    // object.
    mr::Ref<KeyCollection> _keys;
    mr::Ref<ValueCollection> _values;

    // Allocates nothing: Find answers -1 while _buckets is null, and the first append builds both
    // arrays.
    void ctor() { mr::Object::ctor(); }
    void ctor(int32_t capacity)
    {
        mr::Object::ctor();
        // Capacity 0 allocates nothing. Capacity 10 gives 10 entries and 16 buckets, the next
        // power of two.
        mr::HashedTable::Reserve(this, capacity);
    }
    void ctor(mr::Ref<IEqualityComparer<K>> comparer) { ctor(0, comparer); }
    void ctor(int32_t capacity, mr::Ref<IEqualityComparer<K>> comparer)
    {
        ctor(capacity);
        // The default comparer is stored as null so that lookups take the table's direct default
        // path instead of calls through the interface. A null argument ends up the same way.
        // Setting the field after Reserve is fine because an empty table has hashed no key yet.
        if (comparer.ObjectStart() != EqualityComparer<K>::get_Default().ObjectStart())
            _comparer = comparer;
    }

    // 5 entries used with 2 of them removed count as 3.
    int32_t get_Count() { return _count - _removed; }
    mr::Ref<IEqualityComparer<K>> get_Comparer()
    {
        // Null is an internal mark for the default equality, so it is turned back into the Default
        // object for the caller.
        return _comparer.ObjectStart() ? _comparer : mr::Ref<IEqualityComparer<K>>(EqualityComparer<K>::get_Default());
    }

    // A key already present is ArgumentException.
    void Add(K key, V value)
    {
        CheckKey(key);
        // The search has to come first: Append does not look for an equal key and would chain a
        // second entry for it.
        if (mr::HashedTable::Find(this, key) >= 0)
            mr::ThrowDuplicateKey(mr::ToText(key));
        Insert(key, value);
    }
    // An absent key is KeyNotFoundException naming it.
    V get_Item(K key)
    {
        CheckKey(key);
        int32_t i = mr::HashedTable::Find(this, key);
        if (i < 0)
            mr::ThrowKeyNotFound(mr::ToText(key));
        return mr::HashedTable::Entries(this)[i].value;
    }
    // Replaces the value in place, or adds the key at the end.
    void set_Item(K key, V value)
    {
        CheckKey(key);
        int32_t i = mr::HashedTable::Find(this, key);
        if (i >= 0) {
            // Hash, link and position stay, and so does the key object stored first, even when the
            // new key is a different but equal object.
            mr::HashedTable::Entries(this)[i].value = value;
            ++_version;
            return;
        }
        Insert(key, value);
    }
    bool TryGetValue(K key, V& value)
    {
        CheckKey(key);
        int32_t i = mr::HashedTable::Find(this, key);
        // value is assigned on both paths, so after a miss it holds V{} and not what the caller
        // had in it.
        value = i >= 0 ? mr::HashedTable::Entries(this)[i].value : V{};
        return i >= 0;
    }
    bool ContainsKey(K key)
    {
        CheckKey(key);
        return mr::HashedTable::Find(this, key) >= 0;
    }
    // A linear scan in insertion order. Values are compared with the default equality, as
    // _comparer applies to keys alone, and a null value is a legal argument.
    bool ContainsValue(V value)
    {
        for (const Pair& pair : *this)
            if (mr::DefaultEquals(pair.value, value))
                return true;
        return false;
    }
    bool Remove(K key)
    {
        CheckKey(key);
        // The table unlinks the entry, resets its key and value and raises _removed; _count and
        // the positions of the others stay. A miss changes nothing, so the version stays too.
        if (!mr::HashedTable::Remove(this, key))
            return false;
        ++_version;
        return true;
    }
    void Clear()
    {
        // Both arrays are kept, so the capacity survives for refilling. The table returns early
        // when it is already empty, yet the version still advances.
        mr::HashedTable::Clear(this);
        ++_version;
    }

    mr::Ref<KeyCollection> get_Keys()
    {
        if (!_keys.ObjectStart()) {
            _keys = mr::New<KeyCollection>();
            _keys->dictionary = mr::Ref<Dictionary>(this);
        }
        return _keys;
    }
    mr::Ref<ValueCollection> get_Values()
    {
        if (!_values.ObjectStart()) {
            _values = mr::New<ValueCollection>();
            _values->dictionary = mr::Ref<Dictionary>(this);
        }
        return _values;
    }

    int32_t EnumerationVersion() { return _version; }
    // The pair is a copy of key and value, so replacing a value later does not alter a pair
    // already handed out.
    static bool StepEnumeration(Dictionary* d, int32_t& cursor, Pair& out)
    {
        int32_t i = mr::HashedTable::NextLive(d, cursor);
        if (i < 0)
            return false;
        const Entry& e = mr::HashedTable::Entries(d)[i];
        out = Pair{e.key, e.value};
        return true;
    }

private:
    // The key must be checked for null and known to be absent; Add and set_Item do both before
    // calling.
    void Insert(const K& key, const V& value)
    {
        int32_t i = mr::HashedTable::Append(this, key);
        // Entries is read after Append, never before, because Append may rebuild and replace the
        // array. Append fills hash, key and link but leaves the value to this line.
        mr::HashedTable::Entries(this)[i].value = value;
        ++_version;
    }
};

}  // namespace System::Collections::Generic

MR_DESCRIBE_TEMPLATE((class... KV), System::Collections::Generic::DictionaryEntry<KV...>, c)
{
    using K = std::tuple_element_t<0, std::tuple<KV...>>;
    using V = std::tuple_element_t<1, std::tuple<KV...>>;
    // Described under the name Entry and, through SetDeclaringClass below, nested in the
    // Dictionary with the same K and V.
    c.Name(mr::kCorlibImageName, "System.Collections.Generic", "Entry").GenericInstance({mr::StorageClassOf<K>(), mr::StorageClassOf<V>()});
    MR_FIELD(c, hashCode, mr::Public);
    MR_FIELD(c, next, mr::Public);
    MR_FIELD(c, key, mr::Public);
    MR_FIELD(c, value, mr::Public);
    mr::SetDeclaringClass(c.Class(), mr::ClassOf<System::Collections::Generic::Dictionary<K, V>>());
}

MR_DESCRIBE_TEMPLATE((class... KVW), System::Collections::Generic::DictionaryView<KVW...>, c)
{
    using K = std::tuple_element_t<0, std::tuple<KVW...>>;
    using V = std::tuple_element_t<1, std::tuple<KVW...>>;
    using D = System::Collections::Generic::DictionaryView<KVW...>;
    // One C++ template yields two managed classes, told apart by the tag. The tag chooses the name
    // and is left out of the generic arguments, which are K and V alone.
    c.Name(mr::kCorlibImageName, "System.Collections.Generic", D::kKeys ? "KeyCollection" : "ValueCollection")
        .GenericInstance({mr::StorageClassOf<K>(), mr::StorageClassOf<V>()})
        .Sealed();
    mr::DescribeEnumeration<D, typename D::Item>(c);
    c.template ImplementsMetadataOnly<System::Collections::Generic::ICollection<typename D::Item>>()
        .template ImplementsMetadataOnly<System::Collections::ICollection>();
    MR_FIELD(c, dictionary, mr::Private);
    MR_PROPERTY_GET(c, Count);
    MR_METHOD(c, CopyTo, mr::Public);
    mr::SetDeclaringClass(c.Class(), mr::ClassOf<System::Collections::Generic::Dictionary<K, V>>());
}

MR_DESCRIBE_TEMPLATE((class... KV), System::Collections::Generic::Dictionary<KV...>, c)
{
    using K = std::tuple_element_t<0, std::tuple<KV...>>;
    using V = std::tuple_element_t<1, std::tuple<KV...>>;
    using D = System::Collections::Generic::Dictionary<K, V>;
    c.Name(mr::kCorlibImageName, "System.Collections.Generic", "Dictionary`2")
        .GenericInstance({mr::StorageClassOf<K>(), mr::StorageClassOf<V>()})
        .Serializable();
    mr::DescribeEnumeration<D, typename D::Pair>(c);
    c.template ImplementsMetadataOnly<System::Collections::Generic::ICollection<typename D::Pair>>()
        .template ImplementsMetadataOnly<System::Collections::Generic::IDictionary<K, V>>()
        .template ImplementsMetadataOnly<System::Collections::ICollection>()
        .template ImplementsMetadataOnly<System::Collections::IDictionary>();
    // Fields are described as private although the C++ members are public, which HashedTable and
    // the views need for access.
    MR_FIELD(c, _buckets, mr::Private);
    MR_FIELD(c, _entries, mr::Private);
    MR_FIELD(c, _count, mr::Private);
    MR_FIELD(c, _removed, mr::Private);
    MR_FIELD(c, _version, mr::Private);
    MR_FIELD(c, _comparer, mr::Private);
    MR_FIELD(c, _keys, mr::Private);
    MR_FIELD(c, _values, mr::Private);
    // ctor is overloaded, so the cast selects which one each registration means.
    c.template Method<static_cast<void (D::*)()>(&D::ctor)>(".ctor", mr::Public);
    c.template Method<static_cast<void (D::*)(int32_t)>(&D::ctor)>(".ctor", mr::Public);
    c.template Method<static_cast<void (D::*)(mr::Ref<System::Collections::Generic::IEqualityComparer<K>>)>(&D::ctor)>(".ctor", mr::Public);
    MR_PROPERTY_GET(c, Count);
    // Registers both accessors as methods and joins them into the indexer property through the
    // Info() each registration returns.
    c.Property("Item", MR_METHOD(c, get_Item, mr::Public).Info(), MR_METHOD(c, set_Item, mr::Public).Info());
    MR_PROPERTY_GET(c, Keys);
    MR_PROPERTY_GET(c, Values);
    MR_METHOD(c, Add, mr::Public);
    MR_METHOD(c, TryGetValue, mr::Public);
    MR_METHOD(c, ContainsKey, mr::Public);
    MR_METHOD(c, Remove, mr::Public);
    MR_METHOD(c, Clear, mr::Public);
}
