// ListUtil and EnumerableUtil: the game's null-tolerant queries and loops over lists and sequences.
// A list is a managed List<T> or an array (any collection with a count and access by position);
// the count is read once, before a loop starts, and elements are visited from index 0. Missing
// lists and callbacks are tolerated exactly as each member says; anything else that reaches a
// missing object raises NullReferenceException to the caller. Main thread (any attached thread
// for the pure queries).
#pragma once

#include <type_traits>

#include "Game/GameAssembly.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/GameObject.h"
#include "Managed/OndrelEngine/CoreModule/Random.h"
#include "Managed/OndrelEngine/CoreModule/Transform.h"
#include "Platform/ManagedRuntime/Corlib/Collections/Comparers.h"
#include "Platform/ManagedRuntime/Corlib/Collections/List.h"
#include "Platform/ManagedRuntime/Corlib/Delegates.h"
#include "Platform/ManagedRuntime/Corlib/Reflection/Activator.h"

namespace Brelloq
{
// How the helpers read a list: its element type, count and elements.
template <class L>
struct ListTraits;
template <class T>
struct ListTraits<mr::Ref<System::Collections::Generic::List<T>>>
{
    using Element = T;
    static int32_t Count(const mr::Ref<System::Collections::Generic::List<T>>& list) { return list->get_Count(); }
    static T At(const mr::Ref<System::Collections::Generic::List<T>>& list, int32_t index) { return list->get_Item(index); }
    static bool Contains(const mr::Ref<System::Collections::Generic::List<T>>& list, const T& item) { return list->Contains(item); }
};
template <class T>
struct ListTraits<mr::Array<T>>
{
    using Element = T;
    static int32_t Count(const mr::Array<T>& list) { return list.get_Length(); }
    static T At(const mr::Array<T>& list, int32_t index) { return list[index]; }
    static bool Contains(const mr::Array<T>& list, const T& item)
    {
        const int32_t count = list.get_Length();
        for (int32_t i = 0; i < count; ++i)
        {
            if (mr::DefaultEquals(static_cast<T>(list[i]), item))
                return true;
        }
        return false;
    }
};

template <class L>
using ListElement = typename ListTraits<std::remove_cvref_t<L>>::Element;

class ListUtil : public mr::Object
{
    MR_CLASS(ListUtil, mr::Object)
public:
    template <class T>
    using List = System::Collections::Generic::List<T>;

    template <class L>
    static bool HasItems(const L& list)
    {
        return list.ObjectStart() != nullptr && ListTraits<L>::Count(list) > 0;
    }

    // False for a missing list or predicate; true at the first element that holds.
    template <class L>
    static bool Any(const L& list, mr::Ref<System::Predicate<ListElement<L>>> predicate)
    {
        if (!list.ObjectStart() || !predicate.ObjectStart())
            return false;
        const int32_t count = ListTraits<L>::Count(list);
        for (int32_t i = 0; i < count; ++i)
        {
            if (predicate->Invoke(ListTraits<L>::At(list, i)))
                return true;
        }
        return false;
    }

    // True for a missing list or predicate; false at the first element that fails.
    template <class L>
    static bool All(const L& list, mr::Ref<System::Predicate<ListElement<L>>> predicate)
    {
        if (!list.ObjectStart() || !predicate.ObjectStart())
            return true;
        const int32_t count = ListTraits<L>::Count(list);
        for (int32_t i = 0; i < count; ++i)
        {
            if (!predicate->Invoke(ListTraits<L>::At(list, i)))
                return false;
        }
        return true;
    }

    // The collection's own containment test; false for a missing list.
    template <class L>
    static bool Contains(const L& list, const ListElement<L>& item)
    {
        return list.ObjectStart() != nullptr && ListTraits<L>::Contains(list, item);
    }
    template <class L>
    static bool DoesNotContain(const L& list, const ListElement<L>& item)
    {
        return !Contains(list, item);
    }

    template <class L>
    static void ForEach(const L& list, mr::Ref<System::Action<ListElement<L>>> action)
    {
        if (!list.ObjectStart() || !action.ObjectStart())
            return;
        const int32_t count = ListTraits<L>::Count(list);
        for (int32_t i = 0; i < count; ++i)
            action->Invoke(ListTraits<L>::At(list, i));
    }

    // Each element with its position; a missing action fails at the first element.
    template <class L>
    static void ForEachIndexed(const L& list, mr::Ref<System::Action<ListElement<L>, int32_t>> action)
    {
        if (!list.ObjectStart())
            return;
        const int32_t count = ListTraits<L>::Count(list);
        for (int32_t i = 0; i < count; ++i)
            action->Invoke(ListTraits<L>::At(list, i), i);
    }

    // A new list of the elements that hold, in order; a missing list gives an empty list and a
    // missing predicate fails at the first element.
    template <class L>
    static mr::Ref<List<ListElement<L>>> Where(const L& list, mr::Ref<System::Predicate<ListElement<L>>> predicate)
    {
        mr::Ref<List<ListElement<L>>> result = mr::New<List<ListElement<L>>>();
        if (!list.ObjectStart())
            return result;
        const int32_t count = ListTraits<L>::Count(list);
        for (int32_t i = 0; i < count; ++i)
        {
            ListElement<L> item = ListTraits<L>::At(list, i);
            if (predicate->Invoke(item))
                result->Add(item);
        }
        return result;
    }

    template <class L>
    static ListElement<L> FirstOrDefault(const L& list)
    {
        return HasItems(list) ? ListTraits<L>::At(list, 0) : ListElement<L>{};
    }

    // The first element that holds, or the default value (also for a missing list or predicate).
    template <class L>
    static ListElement<L> Find(const L& list, mr::Ref<System::Predicate<ListElement<L>>> predicate)
    {
        if (!list.ObjectStart() || !predicate.ObjectStart())
            return ListElement<L>{};
        const int32_t count = ListTraits<L>::Count(list);
        for (int32_t i = 0; i < count; ++i)
        {
            ListElement<L> item = ListTraits<L>::At(list, i);
            if (predicate->Invoke(item))
                return item;
        }
        return ListElement<L>{};
    }

    template <class L>
    static ListElement<L> LastOrDefault(const L& list)
    {
        return HasItems(list) ? ListTraits<L>::At(list, ListTraits<L>::Count(list) - 1) : ListElement<L>{};
    }

    // 0 for an empty list (as for a list of one); a missing list raises NullReferenceException.
    template <class L>
    static int32_t LastIndex(const L& list)
    {
        const int32_t count = ListTraits<L>::Count(NonNullList(list));
        return count == 0 ? 0 : count - 1;
    }

    // False for an empty list; a missing list raises NullReferenceException.
    template <class L>
    static bool IsValidIndex(const L& list, int32_t index)
    {
        const int32_t count = ListTraits<L>::Count(NonNullList(list));
        return count > 0 && index >= 0 && index < count;
    }

    // An element at a uniform random position (the engine's random integer in [0, count)); a
    // missing or empty list logs an error and gives the default value.
    template <class L>
    static ListElement<L> RandomItem(const L& list)
    {
        if (!HasItems(list))
        {
            LogNoRandomItem();
            return ListElement<L>{};
        }
        return ListTraits<L>::At(list, OndrelEngine::Random::Range(0, ListTraits<L>::Count(list)));
    }

    // The negation of the predicate, for the same element.
    template <class T>
    static mr::Ref<System::Predicate<T>> Not(mr::Ref<System::Predicate<T>> predicate)
    {
        return mr::New<System::Predicate<T>>(mr::FromLambda([predicate](T item) { return !predicate->Invoke(item); }));
    }

    // Brings the list to count entries: shrinking removes from the end, calling removal (when
    // present) on each entry just before it goes; growing appends factory results (without a
    // factory, new elements of T's parameterless constructor, found by reflection). A negative
    // count logs an error and counts as 0. A missing list raises NullReferenceException.
    template <class T>
    static void Resize(mr::Ref<List<T>> list, int32_t count, mr::Ref<System::Func<T>> factory, mr::Ref<System::Action<T>> removal)
    {
        if (count < 0)
        {
            LogNegativeCount(count);
            count = 0;
        }
        if (list->get_Count() == count)
            return;
        while (list->get_Count() > count)
        {
            const int32_t last = list->get_Count() - 1;
            if (removal.ObjectStart())
                removal->Invoke(list->get_Item(last));
            list->RemoveAt(last);
        }
        while (list->get_Count() < count)
            list->Add(factory.ObjectStart() ? factory->Invoke() : NewByReflection<T>());
    }
    template <class T>
    static void Resize(mr::Ref<List<T>> list, int32_t count)
    {
        Resize<T>(list, count, nullptr, nullptr);
    }

    // Resize over clones of the template's game object (placed beside it under parent, or under
    // the template's own parent), dropping removed entries' game objects with the safe destroy.
    // A missing (or destroyed) template logs an error and changes nothing.
    template <class T>
    static void ResizeInstances(mr::Ref<List<mr::Ref<T>>> list, int32_t count, mr::Ref<T> templateComponent, mr::Ref<OndrelEngine::Transform> parent)
    {
        if (!templateComponent)
        {
            LogMissingTemplate();
            return;
        }
        mr::Ref<System::Func<mr::Ref<T>>> factory = mr::New<System::Func<mr::Ref<T>>>(mr::FromLambda([templateComponent, parent]() {
            mr::Ref<OndrelEngine::GameObject> clone = CloneBeside(templateComponent->get_gameObject(), parent);
            return clone->template GetComponent<T>();
        }));
        mr::Ref<System::Action<mr::Ref<T>>> removal =
            mr::New<System::Action<mr::Ref<T>>>(mr::FromLambda([](mr::Ref<T> entry) { DestroyEntry(mr::Ref<OndrelEngine::Component>(entry)); }));
        Resize<mr::Ref<T>>(list, count, factory, removal);
    }

private:
    template <class L>
    static const L& NonNullList(const L& list)
    {
        if (!list.ObjectStart())
            mr::ThrowNullReference();
        return list;
    }
    template <class T>
    struct IsObjectRef : std::false_type
    {
    };
    template <class T>
    struct IsObjectRef<mr::Ref<T>> : std::true_type
    {
    };
    // T's parameterless constructor found by reflection (MissingMethodException when it has
    // none); a value type's default value.
    template <class T>
    static T NewByReflection()
    {
        if constexpr (IsObjectRef<T>::value)
            return mr::Cast<typename T::Element>(System::Activator::CreateInstance(mr::TypeOf<typename T::Element>()));
        else if constexpr (mr::kIsHandle<T>)
            ThrowNoParameterlessConstructor();
        else
            return T{};
    }
    [[noreturn]] static void ThrowNoParameterlessConstructor();
    static void LogNoRandomItem();
    static void LogNegativeCount(int32_t count);
    static void LogMissingTemplate();
    static mr::Ref<OndrelEngine::GameObject> CloneBeside(mr::Ref<OndrelEngine::GameObject> model, mr::Ref<OndrelEngine::Transform> parent);
    static void DestroyEntry(mr::Ref<OndrelEngine::Component> entry);
};

class EnumerableUtil : public mr::Object
{
    MR_CLASS(EnumerableUtil, mr::Object)
public:
    // Enumerates the whole sequence (also without an action), calling the action on each element;
    // the enumerator is disposed at the end, also when the action throws. A missing sequence does
    // nothing.
    template <class T>
    static void ForEach(mr::Ref<System::Collections::Generic::IEnumerable<T>> sequence, mr::Ref<System::Action<T>> action)
    {
        if (!sequence.ObjectStart())
            return;
        for (T item : mr::Foreach(sequence))
        {
            if (action.ObjectStart())
                action->Invoke(item);
        }
    }
};
} // namespace Brelloq
