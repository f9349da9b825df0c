// Enum texts and parsing (System.Enum's static members are declared in CoreTypes.h): member
// names and flag lists, names, comma lists and numbers read back, FlagsAttribute and typed C++
// forms. Enum values come from their class records, in declaration order. Any attached thread.
#pragma once

#include "Platform/ManagedRuntime/Corlib/CoreInterfaces.h"

namespace System {

// Marks an enum whose values combine as bit flags: its text lists the set members ("A, B").
class FlagsAttribute : public Attribute {
    MR_CLASS(FlagsAttribute, Attribute)
};

}  // namespace System

namespace mr {

// The value of an enum (or its underlying integer) at `value`, sign- or zero-extended.
int64_t ReadEnumValue(const ManagedClass* enumClass, const void* value);
// The enum's text under "G" (also empty), "D", "X" or "F"; another format throws FormatException.
void AppendEnumText(std::u16string& out, ManagedClass* enumClass, int64_t value, std::u16string_view format);

// Typed forms for C++ enums.
template <class E> String EnumToString(E value)
{
    int64_t v = static_cast<int64_t>(value);
    std::u16string out;
    AppendEnumText(out, ClassOf<E>(), v, {});
    return String::FromUtf16(out.data(), out.size());
}
template <class E> E EnumParse(String text, bool ignoreCase = false)
{
    return Unbox<E>(System::Enum::Parse(TypeOf<E>(), text, ignoreCase));
}
template <class E> bool EnumTryParse(String text, bool ignoreCase, E& result)
{
    Ref<Object> boxed;
    result = E();
    if (!System::Enum::TryParse(TypeOf<E>(), text, ignoreCase, boxed))
        return false;
    result = Unbox<E>(boxed);
    return true;
}

}  // namespace mr
