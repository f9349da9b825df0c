// The stored forms the binary script-field kinds share: the plain value layouts of the supported
// types (size, word size for byte swapping, trailing Align, row-order matrices), the layouts of
// the engine values held by wrappers, and the filling of a kind's table from its operations.
// Included by the binary kinds' table files only; the functions run on the transfer's thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Runtime/Serialize/ScriptFields/ScriptFieldClasses.h"
#include "Runtime/Serialize/ScriptFields/ScriptFieldHandlerTable.h"

namespace BinaryScriptFieldLayouts
{
// kSize bytes held as kWord-byte numbers (1: bytes taken as stored), Align after one value,
// or a 4x4 matrix held column by column and stored row by row.
template <uint32_t kSize, uint32_t kWord, bool kAlign, bool kMatrix = false>
struct Plain
{
    static constexpr uint32_t size = kSize;
    static constexpr uint32_t word = kWord;
    static constexpr bool align = kAlign;
    static constexpr bool matrix = kMatrix;
};
using Word4 = Plain<4, 4, false>;
using OneByte = Plain<1, 1, true>;
using TwoBytes = Plain<2, 2, true>;
using Word8 = Plain<8, 8, false>;
using Vector2 = Plain<8, 4, false>;
using Vector3 = Plain<12, 4, false>;
using Vector4 = Plain<16, 4, false>;
using Bounds = Plain<24, 4, false>;
using Matrix = Plain<64, 4, false, true>;
using Color32 = Plain<4, 1, false>;
using PropertyName = Plain<4, 4, true>;

// The widest whole number the value can be moved in: the bytes are the same in memory and in the
// stream, so a plain value moves as 8-, 4-, 2- or 1-byte chunks through the typed fast paths.
template <class Layout>
constexpr uint32_t ChunkSize()
{
    if constexpr (Layout::size % 8 == 0 && Layout::word == 8)
        return 8;
    else if constexpr (Layout::size % 4 == 0)
        return 4;
    else
        return Layout::size % 2 == 0 ? 2 : 1;
}
template <uint32_t kSize>
struct ChunkType;
template <>
struct ChunkType<1>
{
    using Type = uint8_t;
};
template <>
struct ChunkType<2>
{
    using Type = uint16_t;
};
template <>
struct ChunkType<4>
{
    using Type = uint32_t;
};
template <>
struct ChunkType<8>
{
    using Type = uint64_t;
};

// The memory index of the i-th stored matrix element.
constexpr uint32_t MatrixIndex(uint32_t stored)
{
    return (stored % 4) * 4 + stored / 4;
}

template <class TransferFunction>
void TransferRectOffset(RectOffset& offset, TransferFunction& transfer)
{
    transfer.TransferBasicData(offset.left);
    transfer.TransferBasicData(offset.right);
    transfer.TransferBasicData(offset.top);
    transfer.TransferBasicData(offset.bottom);
}

template <class TransferFunction>
void TransferGUIStyle(GUIStyle& style, TransferFunction& transfer)
{
    transfer.TransferString(style.name);
    transfer.Align();
    transfer.Align();
    for (GUIStyleState& state : style.states)
    {
        transfer.TransferPPtr(state.background);
        transfer.TransferBasicData(state.textColor.r);
        transfer.TransferBasicData(state.textColor.g);
        transfer.TransferBasicData(state.textColor.b);
        transfer.TransferBasicData(state.textColor.a);
    }
    TransferRectOffset(style.border, transfer);
    TransferRectOffset(style.margin, transfer);
    TransferRectOffset(style.padding, transfer);
    TransferRectOffset(style.overflow, transfer);
    transfer.TransferPPtr(style.font);
    transfer.TransferBasicData(style.fontSize);
    transfer.TransferBasicData(style.fontStyle);
    transfer.TransferBasicData(style.alignment);
    transfer.TransferBasicData(style.wordWrap);
    transfer.TransferBasicData(style.richText);
    transfer.Align();
    transfer.TransferBasicData(style.textClipping);
    transfer.TransferBasicData(style.imagePosition);
    transfer.TransferBasicData(style.contentOffset.x);
    transfer.TransferBasicData(style.contentOffset.y);
    transfer.TransferBasicData(style.fixedWidth);
    transfer.TransferBasicData(style.fixedHeight);
    transfer.TransferBasicData(style.stretchWidth);
    transfer.TransferBasicData(style.stretchHeight);
    transfer.Align();
}

template <class TransferFunction>
void TransferWrappedValue(AnimationCurve& curve, TransferFunction& transfer)
{
    SerializeTraits<AnimationCurve>::Transfer(curve, transfer);
}
template <class TransferFunction>
void TransferWrappedValue(Gradient& gradient, TransferFunction& transfer)
{
    SerializeTraits<Gradient>::Transfer(gradient, transfer);
}
template <class TransferFunction>
void TransferWrappedValue(RectOffset& offset, TransferFunction& transfer)
{
    TransferRectOffset(offset, transfer);
}
template <class TransferFunction>
void TransferWrappedValue(GUIStyle& style, TransferFunction& transfer)
{
    TransferGUIStyle(style, transfer);
}

// The fewest bytes one stored value of each wrapped type takes (counts are checked against it).
template <class T>
constexpr size_t kMinimalStoredSize = 0;
template <>
inline constexpr size_t kMinimalStoredSize<AnimationCurve> = 16;
template <>
inline constexpr size_t kMinimalStoredSize<Gradient> = 168;
template <>
inline constexpr size_t kMinimalStoredSize<RectOffset> = 16;
template <>
inline constexpr size_t kMinimalStoredSize<GUIStyle> = 348;
// A stored engine-object reference: int32 file id and int64 path id.
inline constexpr size_t kStoredReferenceSize = 12;
} // namespace BinaryScriptFieldLayouts

// Fills a binary kind's table from its operations: the 31 rows (and the style) with the value,
// array and fixed-buffer functions of their layouts, then the kind-wide functions.
template <class Ops>
void FillBinaryScriptFieldTable(ScriptFieldHandlerTable& table)
{
    namespace L = BinaryScriptFieldLayouts;
    ClearScriptFieldTypeHandlers(table);
    ScriptFieldTypeRow rows[32] = {};
    const int rowCount = GetScriptFieldTypeRows(rows);
    auto plain = []<class Layout>(const ScriptFieldTypeRow& row, bool fixed, Layout*) {
        return ScriptFieldTypeHandler{row.typeClass, &Ops::template Value<Layout>, &Ops::template Array<Layout>,
            fixed ? &Ops::template Fixed<Layout> : nullptr, row.metaFlags, false};
    };
    auto wrapped = []<class T>(const ScriptFieldTypeRow& row, T*) {
        return ScriptFieldTypeHandler{row.typeClass, &Ops::template WrappedValue<T>, &Ops::template WrappedArray<T>, nullptr, row.metaFlags,
            row.holdsReferences};
    };
    const ScriptFieldTypeHandler records[32] = {
        plain(rows[0], true, (L::Word4*)nullptr),          // Int32
        plain(rows[1], true, (L::OneByte*)nullptr),        // Boolean
        plain(rows[2], true, (L::Word4*)nullptr),          // Single
        ScriptFieldTypeHandler{rows[3].typeClass, &Ops::StringValue, &Ops::StringArray, nullptr, 0, false},
        plain(rows[4], false, (L::Vector3*)nullptr),       // Vector3
        plain(rows[5], false, (L::Vector3*)nullptr),       // Vector3Int
        plain(rows[6], false, (L::Vector2*)nullptr),       // Vector2
        plain(rows[7], false, (L::Vector2*)nullptr),       // Vector2Int
        plain(rows[8], false, (L::Vector4*)nullptr),       // Quaternion
        plain(rows[9], false, (L::Vector4*)nullptr),       // Color
        plain(rows[10], false, (L::Bounds*)nullptr),       // Bounds
        plain(rows[11], false, (L::Bounds*)nullptr),       // BoundsInt
        plain(rows[12], true, (L::OneByte*)nullptr),       // Byte
        plain(rows[13], true, (L::TwoBytes*)nullptr),      // Int16
        plain(rows[14], true, (L::Word8*)nullptr),         // Int64
        plain(rows[15], true, (L::TwoBytes*)nullptr),      // Char
        plain(rows[16], false, (L::Vector4*)nullptr),      // Vector4
        plain(rows[17], false, (L::Vector4*)nullptr),      // Rect
        plain(rows[18], false, (L::Vector4*)nullptr),      // RectInt
        plain(rows[19], false, (L::Matrix*)nullptr),       // Matrix4x4
        plain(rows[20], false, (L::Color32*)nullptr),      // Color32
        plain(rows[21], false, (L::Word4*)nullptr),        // LayerMask
        plain(rows[22], false, (L::PropertyName*)nullptr), // PropertyName
        wrapped(rows[23], (AnimationCurve*)nullptr),
        wrapped(rows[24], (Gradient*)nullptr),
        wrapped(rows[25], (RectOffset*)nullptr),
        plain(rows[26], true, (L::OneByte*)nullptr),       // SByte
        plain(rows[27], true, (L::TwoBytes*)nullptr),      // UInt16
        plain(rows[28], true, (L::Word4*)nullptr),         // UInt32
        plain(rows[29], true, (L::Word8*)nullptr),         // UInt64
        plain(rows[30], true, (L::Word8*)nullptr),         // Double
        rowCount > 31 ? wrapped(rows[31], (GUIStyle*)nullptr) : ScriptFieldTypeHandler{},
    };
    for (int i = 0; i < rowCount; ++i)
        AddScriptFieldTypeHandler(table, records[i]);
    table.invokeSerializationCallback = &Ops::InvokeCallback;
    table.transferArrayField = &Ops::ArrayField;
    table.nestedClassHandler = ScriptFieldTypeHandler{nullptr, &Ops::NestedClass, &Ops::NestedClassArray, nullptr, 0, false};
    table.objectReferenceHandler = ScriptFieldTypeHandler{GetScriptFieldClasses().object, &Ops::ReferenceValue, &Ops::ReferenceArray, nullptr, 0, true};
}
