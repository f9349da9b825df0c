// The JSON forms of the script-field value types where they differ from the named forms: Color32
// as four numbers "r", "g", "b", "a", and the style's texture and font references as objects
// {"instanceID": n}. Included by the two JSON kinds' table files; any thread of a transfer.
#pragma once

#include <cstdint>

#include "Runtime/Serialize/ScriptFields/ScriptFieldValueForms.h"

namespace JsonScriptFieldForms
{
namespace F = ScriptFieldValueForms;

// The bytes of a managed Color32 (the same layout as the named form).
struct Color32Form
{
    uint8_t rgba[4];
    static const char* GetTypeString() { return CommonString::k_ColorRGBA; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(rgba[0], "r");
        transfer.Transfer(rgba[1], "g");
        transfer.Transfer(rgba[2], "b");
        transfer.Transfer(rgba[3], "a");
    }
};
static_assert(sizeof(Color32Form) == sizeof(F::Color32Form));

// A style's reference: the instance id itself; 0 when the member lacks "instanceID".
struct InstanceIDForm
{
    SInt32 instanceID = 0;
    static const char* GetTypeString() { return "PPtr<$>"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        if (TransferFunction::IsReading())
            instanceID = 0;
        transfer.Transfer(instanceID, "instanceID");
    }
};

// The JSON form a value of the named table is transferred through.
template <class T>
struct FormOf
{
    using Type = typename F::FormOf<T>::Type;
    static decltype(auto) Make(T& value) { return F::FormOf<T>::Make(value); }
};
template <>
struct FormOf<F::Color32Form>
{
    using Type = Color32Form;
    static Color32Form& Make(F::Color32Form& value) { return reinterpret_cast<Color32Form&>(value); }
};
template <>
struct FormOf<GUIStyle>
{
    using Type = F::GUIStyleFormOf<InstanceIDForm>;
    static Type Make(GUIStyle& value) { return Type{&value}; }
};

// The type name a value is read under.
template <class T>
const char* TypeName()
{
    return SerializeTraits<typename FormOf<T>::Type>::GetTypeString();
}
} // namespace JsonScriptFieldForms
