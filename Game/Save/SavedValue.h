// SavedValue<T>: one persisted setting or progress value under a key, with a default, a rule that
// decides whether an incoming value may replace the current one (the later one, the higher, the
// lower), and the two functions that read it from and write it to the save store. Every instance
// enters the store's registry, through which the store loads, saves and resets it and re-applies
// merged cloud data. Main thread.
#pragma once

#include <cmath>
#include <cstdio>
#include <type_traits>

#include "Game/Save/SaveStore.h"
#include "Platform/ManagedRuntime/Corlib/Decimal.h"

namespace Brelloq
{
namespace SavedValueDetail
{
// Floats and doubles compare at the precision of their general text (7 and 15 significant
// digits), so values that print the same never replace each other.
inline double GeneralForm(double value, int digits)
{
    if (std::isnan(value) || std::isinf(value))
        return value;
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%.*G", digits, value);
    return std::strtod(buffer, nullptr);
}

// -1, 0 or 1 by T's order; 2 when the two are unordered (a NaN).
template <class T>
int Order(const T& a, const T& b)
{
    if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, int64_t>)
        return a < b ? -1 : (b < a ? 1 : 0);
    else if constexpr (std::is_same_v<T, System::DateTime>)
        return a.Ticks() < b.Ticks() ? -1 : (b.Ticks() < a.Ticks() ? 1 : 0);
    else if constexpr (std::is_same_v<T, System::Decimal>)
        return System::Decimal::Compare(a, b);
    else if constexpr (std::is_same_v<T, mr::String>)
    {
        const int32_t la = a.get_Length(); // a missing text raises the null-reference error
        const int32_t lb = b.get_Length();
        return la < lb ? -1 : (lb < la ? 1 : 0);
    }
    else
    {
        const int digits = std::is_same_v<T, float> ? 7 : 15;
        const double x = GeneralForm(static_cast<double>(a), digits);
        const double y = GeneralForm(static_cast<double>(b), digits);
        if (std::isnan(x) || std::isnan(y))
            return 2;
        return x < y ? -1 : (y < x ? 1 : 0);
    }
}
} // namespace SavedValueDetail

template <class T>
class SavedValue : public ISavedEntry
{
    MR_CLASS(SavedValue, ISavedEntry)
public:
    using Loader = T (*)(mr::String key);
    using Saver = void (*)(mr::String key, T value);

    T value{};
    mr::String key;
    MergeMode mergeMode = MergeMode::KeepNewest;
    T defaultValue{};
    Loader loader = nullptr;
    Saver saver = nullptr;

    void ctor(mr::String valueKey, MergeMode mode, T initial, T defaultTo, Loader load, Saver save)
    {
        Base::ctor();
        key = valueKey;
        mergeMode = MergeMode::KeepNewest;
        set_Value(initial); // always taken: the mode is still KeepNewest
        mergeMode = mode;
        defaultValue = defaultTo;
        loader = load;
        saver = save;
        SaveStore::Register(key, mr::Ref<ISavedEntry>(this));
        SaveStore::EnsureLoaded();
    }

    mr::String get_Key() { return key; }
    void set_Key(mr::String text) { key = text; }
    T get_Value() { return value; }
    // Takes the value only when ShouldReplace allows it.
    void set_Value(T incoming)
    {
        if (ShouldReplace(incoming))
            value = incoming;
    }
    MergeMode get_MergeMode() { return mergeMode; }
    void set_MergeMode(MergeMode mode) { mergeMode = mode; }
    T get_Default() { return defaultValue; }
    void set_Default(T defaultTo) { defaultValue = defaultTo; }
    Loader get_Loader() { return loader; }
    void set_Loader(Loader load) { loader = load; }
    Saver get_Saver() { return saver; }
    void set_Saver(Saver save) { saver = save; }

    void Load() override
    {
        if (loader)
            set_Value(loader(key));
    }
    void Save() override
    {
        if (saver)
            saver(key, value);
    }
    // The default, whatever the merge rule says, then written.
    void Reset() override
    {
        value = defaultValue;
        Save();
    }

    // KeepNewest: always; KeepHighest: only a greater value; any other mode: only a smaller one.
    bool ShouldReplace(T incoming)
    {
        if (mergeMode == MergeMode::KeepNewest)
            return true;
        const int order = SavedValueDetail::Order(incoming, value);
        if (order == 2)
            return false;
        return mergeMode == MergeMode::KeepHighest ? order > 0 : order < 0;
    }
};
} // namespace Brelloq

MR_DESCRIBE_TEMPLATE((class T), Brelloq::SavedValue<T>, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "SavedValue`1").GenericInstance({mr::StorageClassOf<T>()});
    MR_FIELD(c, value, mr::Private);
    MR_FIELD(c, key, mr::Private);
    MR_FIELD(c, mergeMode, mr::Private);
    MR_FIELD(c, defaultValue, mr::Private);
    MR_FIELD(c, loader, mr::Private);
    MR_FIELD(c, saver, mr::Private);
    MR_METHOD(c, Save, mr::Public).Virtual();
    MR_METHOD(c, Load, mr::Public).Virtual();
    MR_METHOD(c, Reset, mr::Public).Virtual();
    MR_METHOD(c, ShouldReplace, mr::Public);
}
