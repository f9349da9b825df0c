// OndrelEngine.UI.ChangeSetter: stores a new value into a field only when it differs from the
// stored one and says whether it did, so that a setter marks its component dirty only for a real
// change (redundant assignments from scripts or animation queue nothing). Main thread.
#pragma once

#include <type_traits>

#include "Managed/OndrelEngine/CoreModule/Math/Color.h"
#include "Managed/OndrelEngine/UI/UIAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/Collections/Comparers.h"

namespace OndrelEngine::UI
{
class ChangeSetter : public mr::Object
{
    MR_CLASS(ChangeSetter, mr::Object)
public:
    // Unchanged when both are absent, or when the stored object's own equality (the engine's
    // object comparison for engine objects) finds the new value equal.
    template <class T>
    static bool SetReferenceIfChanged(mr::Ref<T>& field, mr::Ref<T> value)
    {
        mr::Object* stored = field.ObjectStart();
        if (stored == nullptr && value.ObjectStart() == nullptr)
            return false;
        if (stored != nullptr && stored->Equals(mr::Ref<mr::Object>::FromObject(value.ObjectStart())))
            return false;
        field = value;
        return true;
    }

    // The value type's default equality: exact for numbers and enumerations, the record's own
    // equality for records (ControlColors compares its colours approximately).
    template <class T>
    static bool SetValueIfChanged(T& field, T value)
    {
        if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T>)
        {
            if (mr::DefaultEquals(field, value)) // NaN equals NaN, as in the managed default
                return false;
        }
        else if (field.Equals(value))
        {
            return false;
        }
        field = value;
        return true;
    }

    // Exact per-channel comparison, unlike the engine's approximate colour equality.
    static bool SetColorIfChanged(Color& field, Color value)
    {
        if (field.r == value.r && field.g == value.g && field.b == value.b && field.a == value.a)
            return false;
        field = value;
        return true;
    }
};
} // namespace OndrelEngine::UI
