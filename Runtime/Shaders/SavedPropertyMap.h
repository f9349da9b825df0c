// The map type of a material's saved properties: property id to value, ordered by signed id,
// keys unique. Keys and values lie in two arrays in key order, so that finding an id (every
// property write of a material looks its id up in the saved map of its kind) compares a few
// adjacent keys at a time instead of walking from node to node. Inserting moves the entries
// after the new one: a material has a few dozen.
// The usual ordered-map operations; an entry reads as a pair of references (id, value), and an
// insertion or erasure invalidates iterators. Not thread safe.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

template<class TValue>
class SavedPropertyMap
{
public:
    using key_type = int32_t;
    using mapped_type = TValue;
    using value_type = std::pair<int32_t, TValue>;

    template<bool kConst>
    class Iterator
    {
    public:
        using MapType = std::conditional_t<kConst, const SavedPropertyMap, SavedPropertyMap>;
        using Value = std::conditional_t<kConst, const TValue, TValue>;
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::pair<int32_t, TValue>;
        using difference_type = std::ptrdiff_t;
        using reference = std::pair<const int32_t&, Value&>;
        struct pointer
        {
            reference entry;
            reference* operator->() { return &entry; }
        };

        Iterator() = default;
        Iterator(MapType* map, size_t index) : m_Map(map), m_Index(index) {}
        // A mutable iterator converts to a constant one.
        template<bool kOther, class = std::enable_if_t<kConst && !kOther>>
        Iterator(const Iterator<kOther>& other) : m_Map(other.m_Map), m_Index(other.m_Index)
        {
        }

        reference operator*() const { return reference(m_Map->m_Keys[m_Index], m_Map->m_Values[m_Index]); }
        pointer operator->() const { return pointer{**this}; }
        Iterator& operator++()
        {
            ++m_Index;
            return *this;
        }
        Iterator operator++(int)
        {
            Iterator before = *this;
            ++m_Index;
            return before;
        }
        friend bool operator==(const Iterator& a, const Iterator& b) { return a.m_Index == b.m_Index && a.m_Map == b.m_Map; }
        friend bool operator!=(const Iterator& a, const Iterator& b) { return !(a == b); }
        size_t Index() const { return m_Index; }

    private:
        template<bool>
        friend class Iterator;
        MapType* m_Map = nullptr;
        size_t m_Index = 0;
    };
    using iterator = Iterator<false>;
    using const_iterator = Iterator<true>;

    SavedPropertyMap() = default;
    // The first entry of a repeated key stays, as when inserting them one by one.
    SavedPropertyMap(std::initializer_list<value_type> entries)
    {
        for (const value_type& entry : entries)
            insert(entry);
    }

    iterator begin() { return iterator(this, 0); }
    iterator end() { return iterator(this, m_Keys.size()); }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, m_Keys.size()); }
    size_t size() const { return m_Keys.size(); }
    bool empty() const { return m_Keys.empty(); }
    void clear()
    {
        m_Keys.clear();
        m_Values.clear();
    }

    iterator find(int32_t key) { return iterator(this, FindIndex(key)); }
    const_iterator find(int32_t key) const { return const_iterator(this, FindIndex(key)); }
    size_t count(int32_t key) const { return FindIndex(key) != m_Keys.size() ? 1 : 0; }
    TValue& at(int32_t key)
    {
        const size_t index = FindIndex(key);
        if (index == m_Keys.size())
            throw std::out_of_range("SavedPropertyMap::at");
        return m_Values[index];
    }
    const TValue& at(int32_t key) const
    {
        const size_t index = FindIndex(key);
        if (index == m_Keys.size())
            throw std::out_of_range("SavedPropertyMap::at");
        return m_Values[index];
    }
    TValue& operator[](int32_t key) { return m_Values[emplace(key).first.Index()]; }

    // Adds the entry unless the key has one; the entry of the key and whether it was added.
    template<class... TArgs>
    std::pair<iterator, bool> emplace(int32_t key, TArgs&&... args)
    {
        const size_t at = static_cast<size_t>(std::lower_bound(m_Keys.begin(), m_Keys.end(), key) - m_Keys.begin());
        if (at < m_Keys.size() && m_Keys[at] == key)
            return {iterator(this, at), false};
        m_Values.insert(m_Values.begin() + static_cast<std::ptrdiff_t>(at), TValue(std::forward<TArgs>(args)...));
        m_Keys.insert(m_Keys.begin() + static_cast<std::ptrdiff_t>(at), key);
        return {iterator(this, at), true};
    }
    // Any pair of an id and a value (an entry of another map, for one).
    template<class TPair>
    std::pair<iterator, bool> insert(const TPair& entry)
    {
        return emplace(entry.first, entry.second);
    }
    size_t erase(int32_t key)
    {
        const size_t index = FindIndex(key);
        if (index == m_Keys.size())
            return 0;
        m_Keys.erase(m_Keys.begin() + static_cast<std::ptrdiff_t>(index));
        m_Values.erase(m_Values.begin() + static_cast<std::ptrdiff_t>(index));
        return 1;
    }

    bool operator==(const SavedPropertyMap& other) const { return m_Keys == other.m_Keys && m_Values == other.m_Values; }
    bool operator!=(const SavedPropertyMap& other) const { return !(*this == other); }

private:
    // The index of the key, or size() when absent. A few dozen keys are compared four at a
    // time (they are unique, so the first equal one is the one); more are searched in halves.
    size_t FindIndex(int32_t key) const
    {
        const int32_t* keys = m_Keys.data();
        const size_t count = m_Keys.size();
        if (count > 64)
        {
            const int32_t* found = std::lower_bound(keys, keys + count, key);
            return found != keys + count && *found == key ? static_cast<size_t>(found - keys) : count;
        }
        size_t i = 0;
#if defined(__SSE2__)
        const __m128i wanted = _mm_set1_epi32(key);
        for (; i + 4 <= count; i += 4)
        {
            const __m128i equal = _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(keys + i)), wanted);
            const int mask = _mm_movemask_ps(_mm_castsi128_ps(equal));
            if (mask != 0)
                return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
        }
#endif
        for (; i < count; ++i)
            if (keys[i] == key)
                return i;
        return count;
    }

    std::vector<int32_t> m_Keys;
    std::vector<TValue> m_Values;
};
