// The named forms of the script-field value types for the transfers that walk fields by name
// (type-tree building and type-tree-checked reading): the native type each supported managed type
// is transferred as, its stored type name and members, and the filling of such a kind's table
// from its operations. Included by those kinds' table files; the functions run on the thread of
// the transfer.
#pragma once

#include <cstring>
#include <type_traits>

#include "Runtime/Core/CommonString.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Runtime/Serialize/ScriptFields/ScriptFieldClasses.h"
#include "Runtime/Serialize/ScriptFields/ScriptFieldHandlerTable.h"

namespace ScriptFieldValueForms
{
struct Int2Storage
{
    SInt32 x, y;
    static const char* GetTypeString() { return "int2_storage"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.AddMetaFlag(kMetaVectorValue);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
    }
};

struct Int3Storage
{
    SInt32 x, y, z;
    static const char* GetTypeString() { return "int3_storage"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.AddMetaFlag(kMetaVectorValue);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
    }
};

struct RectIntForm
{
    SInt32 x, y, width, height;
    static const char* GetTypeString() { return "RectInt"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(width, "width");
        transfer.Transfer(height, "height");
    }
};

struct BoundsForm
{
    Vector3f m_Center;
    Vector3f m_Extent;
    static const char* GetTypeString() { return CommonString::k_AABB; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Center, "m_Center");
        transfer.Transfer(m_Extent, "m_Extent");
    }
};

struct BoundsIntForm
{
    Int3Storage m_Position;
    Int3Storage m_Size;
    static const char* GetTypeString() { return "BoundsInt"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Position, "m_Position");
        transfer.Transfer(m_Size, "m_Size");
    }
};

// Four-byte aligned (the engine matrix type asks for 16, which managed memory does not give).
struct MatrixForm
{
    float e[16]; // column by column: eRC at R + 4C
    static const char* GetTypeString() { return CommonString::k_Matrix4x4f; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[16] = {"e00", "e10", "e20", "e30", "e01", "e11", "e21", "e31", "e02", "e12", "e22", "e32", "e03",
            "e13", "e23", "e33"};
        for (int row = 0; row < 4; ++row)
        {
            for (int column = 0; column < 4; ++column)
                transfer.Transfer(e[row + 4 * column], kNames[row + 4 * column]);
        }
    }
};

struct Vector2Form
{
    float x, y;
    static const char* GetTypeString() { return CommonString::k_Vector2f; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.AddMetaFlag(kMetaVectorValue);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
    }
};

// Four bytes r, g, b, a held as one "rgba" number; their order in memory is kept whatever the
// stored byte order.
struct Color32Form
{
    uint8_t rgba[4];
    static const char* GetTypeString() { return CommonString::k_ColorRGBA; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        UInt32 value = 0;
        std::memcpy(&value, rgba, sizeof(value));
        // The reader swaps the number; swapping it around the read keeps the bytes in place.
        const bool keepByteOrder = TransferFunction::IsReading() && transfer.ConvertEndianess();
        if (keepByteOrder)
            SwapEndianBytes(value);
        transfer.Transfer(value, "rgba", kMetaInternalField);
        if (keepByteOrder)
            SwapEndianBytes(value);
        if (TransferFunction::IsReading())
            std::memcpy(rgba, &value, sizeof(value));
    }
};

struct PropertyNameForm
{
    SInt32 id;
    static const char* GetTypeString() { return CommonString::k_string; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(id, "id");
        transfer.Align();
    }
};

// An engine-object reference as the two stored halves; the type name is given by the caller.
struct ReferenceForm
{
    SInt32 instanceID = 0;
    static const char* GetTypeString() { return "PPtr<$>"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferPPtr(instanceID);
    }
};

struct RectOffsetForm
{
    RectOffset* value;
    static const char* GetTypeString() { return "RectOffset"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value->left, "m_Left");
        transfer.Transfer(value->right, "m_Right");
        transfer.Transfer(value->top, "m_Top");
        transfer.Transfer(value->bottom, "m_Bottom");
    }
};

// A style state; `Reference` is the form its background reference takes.
template <class Reference>
struct GUIStyleStateFormOf
{
    GUIStyleState* value;
    static const char* GetTypeString() { return "GUIStyleState"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Reference background{value->background};
        transfer.TransferWithTypeString(background, "m_Background", "PPtr<Texture2D>");
        value->background = background.instanceID;
        transfer.Transfer(value->textColor, "m_TextColor");
    }
};
using GUIStyleStateForm = GUIStyleStateFormOf<ReferenceForm>;

// The style's members; `Reference` is the form its texture and font references take.
template <class Reference>
struct GUIStyleFormOf
{
    GUIStyle* value;
    static const char* GetTypeString() { return "GUIStyle"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kStateNames[GUIStyle::kStateCount] = {"m_Normal", "m_Hover", "m_Active", "m_Focused", "m_OnNormal",
            "m_OnHover", "m_OnActive", "m_OnFocused"};
        GUIStyle& s = *value;
        transfer.Transfer(s.name, "m_Name");
        transfer.Align();
        for (int i = 0; i < GUIStyle::kStateCount; ++i)
        {
            GUIStyleStateFormOf<Reference> state{&s.states[i]};
            transfer.Transfer(state, kStateNames[i]);
        }
        RectOffsetForm border{&s.border}, margin{&s.margin}, padding{&s.padding}, overflow{&s.overflow};
        transfer.Transfer(border, "m_Border");
        transfer.Transfer(margin, "m_Margin");
        transfer.Transfer(padding, "m_Padding");
        transfer.Transfer(overflow, "m_Overflow");
        Reference font{s.font};
        transfer.TransferWithTypeString(font, "m_Font", "PPtr<Font>");
        s.font = font.instanceID;
        transfer.Transfer(s.fontSize, "m_FontSize");
        transfer.Transfer(s.fontStyle, "m_FontStyle");
        transfer.Transfer(s.alignment, "m_Alignment");
        transfer.Transfer(s.wordWrap, "m_WordWrap");
        transfer.Transfer(s.richText, "m_RichText");
        transfer.Align();
        transfer.Transfer(s.textClipping, "m_TextClipping");
        transfer.Transfer(s.imagePosition, "m_ImagePosition");
        Vector2Form offset{s.contentOffset.x, s.contentOffset.y};
        transfer.Transfer(offset, "m_ContentOffset");
        s.contentOffset.x = offset.x;
        s.contentOffset.y = offset.y;
        transfer.Transfer(s.fixedWidth, "m_FixedWidth");
        transfer.Transfer(s.fixedHeight, "m_FixedHeight");
        transfer.Transfer(s.stretchWidth, "m_StretchWidth");
        transfer.Transfer(s.stretchHeight, "m_StretchHeight");
        transfer.Align();
    }
};
using GUIStyleForm = GUIStyleFormOf<ReferenceForm>;

// The form a native value is transferred through: itself, or a form pointing at it.
template <class T>
struct FormOf
{
    using Type = T;
    static T& Make(T& value) { return value; }
};
template <>
struct FormOf<RectOffset>
{
    using Type = RectOffsetForm;
    static RectOffsetForm Make(RectOffset& value) { return RectOffsetForm{&value}; }
};
template <>
struct FormOf<GUIStyle>
{
    using Type = GUIStyleForm;
    static GUIStyleForm Make(GUIStyle& value) { return GUIStyleForm{&value}; }
};

template <class T>
const char* StoredTypeName()
{
    return SerializeTraits<typename FormOf<T>::Type>::GetTypeString();
}

// Runs the value's members through the transfer (the caller has opened its node).
template <class T, class TransferFunction>
void TransferMembers(T& value, TransferFunction& transfer)
{
    decltype(auto) form = FormOf<T>::Make(value);
    SerializeTraits<typename FormOf<T>::Type>::Transfer(form, transfer);
}

// Numbers stored in one or two bytes are followed by an Align.
template <class T>
inline constexpr bool kAlignsAfter = std::is_arithmetic_v<T> && sizeof(T) <= 2;
// Value types whose node carries the vector-value flag.
template <class T>
inline constexpr bool kIsVectorValue = std::is_same_v<T, Vector2Form> || std::is_same_v<T, Vector3f> || std::is_same_v<T, Vector4f> ||
                                       std::is_same_v<T, Quaternionf> || std::is_same_v<T, ColorRGBAf> ||
                                       std::is_same_v<T, Int2Storage> || std::is_same_v<T, Int3Storage>;
} // namespace ScriptFieldValueForms

// Fills a named kind's table from its operations: the 31 rows (and the style) with the value,
// array and fixed-buffer functions of their native forms, then the kind-wide functions.
template <class Ops>
void FillNamedScriptFieldTable(ScriptFieldHandlerTable& table)
{
    namespace F = ScriptFieldValueForms;
    ClearScriptFieldTypeHandlers(table);
    ScriptFieldTypeRow rows[32] = {};
    const int rowCount = GetScriptFieldTypeRows(rows);
    auto number = []<class T>(const ScriptFieldTypeRow& row, T*) {
        return ScriptFieldTypeHandler{row.typeClass, &Ops::template Value<T>, &Ops::template Array<T>, &Ops::template Fixed<T>, row.metaFlags,
            false};
    };
    auto value = []<class T>(const ScriptFieldTypeRow& row, T*) {
        return ScriptFieldTypeHandler{row.typeClass, &Ops::template Value<T>, &Ops::template Array<T>, nullptr, row.metaFlags, false};
    };
    auto wrapped = []<class T>(const ScriptFieldTypeRow& row, T*) {
        return ScriptFieldTypeHandler{row.typeClass, &Ops::template WrappedValue<T>, &Ops::template WrappedArray<T>, nullptr, row.metaFlags,
            row.holdsReferences};
    };
    const ScriptFieldTypeHandler records[32] = {
        number(rows[0], (SInt32*)nullptr),
        number(rows[1], (UInt8*)nullptr), // Boolean: its raw byte
        number(rows[2], (float*)nullptr),
        ScriptFieldTypeHandler{rows[3].typeClass, &Ops::StringValue, &Ops::StringArray, nullptr, 0, false},
        value(rows[4], (Vector3f*)nullptr),
        value(rows[5], (F::Int3Storage*)nullptr),
        value(rows[6], (F::Vector2Form*)nullptr),
        value(rows[7], (F::Int2Storage*)nullptr),
        value(rows[8], (Quaternionf*)nullptr),
        value(rows[9], (ColorRGBAf*)nullptr),
        value(rows[10], (F::BoundsForm*)nullptr),
        value(rows[11], (F::BoundsIntForm*)nullptr),
        number(rows[12], (UInt8*)nullptr),
        number(rows[13], (SInt16*)nullptr),
        number(rows[14], (SInt64*)nullptr),
        number(rows[15], (UInt16*)nullptr), // Char
        value(rows[16], (Vector4f*)nullptr),
        value(rows[17], (Rectf*)nullptr),
        value(rows[18], (F::RectIntForm*)nullptr),
        value(rows[19], (F::MatrixForm*)nullptr),
        value(rows[20], (F::Color32Form*)nullptr),
        value(rows[21], (BitField*)nullptr),
        value(rows[22], (F::PropertyNameForm*)nullptr),
        wrapped(rows[23], (AnimationCurve*)nullptr),
        wrapped(rows[24], (Gradient*)nullptr),
        wrapped(rows[25], (RectOffset*)nullptr),
        number(rows[26], (SInt8*)nullptr),
        number(rows[27], (UInt16*)nullptr),
        number(rows[28], (UInt32*)nullptr),
        number(rows[29], (UInt64*)nullptr),
        number(rows[30], (double*)nullptr),
        rowCount > 31 ? wrapped(rows[31], (GUIStyle*)nullptr) : ScriptFieldTypeHandler{},
    };
    for (int i = 0; i < rowCount; ++i)
        AddScriptFieldTypeHandler(table, records[i]);
    table.invokeSerializationCallback = &Ops::InvokeCallback;
    table.transferArrayField = &Ops::ArrayField;
    table.nestedClassHandler = ScriptFieldTypeHandler{nullptr, &Ops::NestedClass, &Ops::NestedClassArray, nullptr, 0, false};
    table.objectReferenceHandler = ScriptFieldTypeHandler{GetScriptFieldClasses().object, &Ops::ReferenceValue, &Ops::ReferenceArray, nullptr, 0, true};
}
