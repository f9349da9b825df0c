#pragma once
// Transfers of the value types many classes share: vectors, rectangles, quaternions, matrices,
// colours and layer masks. Their field names, type names, versions and meta flags are the same
// in every transfer kind. Routines run on the thread of the transfer that calls them.
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Core/CommonString.h"
#include "Runtime/Serialize/SerializeTraits.h"

#include <cstring>

/// A layer mask: 32 bits of layers.
struct BitField
{
    UInt32 m_Bits = 0;

    static const char* GetTypeString() { return CommonString::k_BitField; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_Bits, "m_Bits", kMetaLayerMask | kMetaInternalField);
        // Masks stored before the upper 16 layers existed meant them too when bit 5 was set.
        if (transfer.IsOldVersion(1) && (m_Bits & 0x20) != 0)
            m_Bits |= 0xFFFF0000u;
    }
};

/// Composite value types whose routine lives beside the type rather than in it.
template<class T>
struct ValueSerializeTraits
{
    static constexpr bool kIsBasicType = false;
    static constexpr bool kIsContainer = false;
    static constexpr size_t kMinimalByteSize = sizeof(T);
};

template<>
struct SerializeTraits<Vector2f> : ValueSerializeTraits<Vector2f>
{
    static const char* GetTypeString() { return CommonString::k_Vector2f; }
    template<class TransferFunction>
    static void Transfer(Vector2f& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
    }
};

template<>
struct SerializeTraits<Vector3f> : ValueSerializeTraits<Vector3f>
{
    static const char* GetTypeString() { return CommonString::k_Vector3f; }
    template<class TransferFunction>
    static void Transfer(Vector3f& data, TransferFunction& transfer)
    {
        transfer.AddMetaFlag(kMetaVectorValue);
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
        transfer.Transfer(data.z, "z");
    }
};

template<>
struct SerializeTraits<Vector4f> : ValueSerializeTraits<Vector4f>
{
    static const char* GetTypeString() { return CommonString::k_Vector4f; }
    template<class TransferFunction>
    static void Transfer(Vector4f& data, TransferFunction& transfer)
    {
        transfer.AddMetaFlag(kMetaVectorValue);
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
        transfer.Transfer(data.z, "z");
        transfer.Transfer(data.w, "w");
    }
};

template<>
struct SerializeTraits<Rectf> : ValueSerializeTraits<Rectf>
{
    static const char* GetTypeString() { return CommonString::k_Rectf; }
    template<class TransferFunction>
    static void Transfer(Rectf& data, TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
        transfer.Transfer(data.width, "width");
        transfer.Transfer(data.height, "height");
    }
};

template<>
struct SerializeTraits<Quaternionf> : ValueSerializeTraits<Quaternionf>
{
    static const char* GetTypeString() { return CommonString::k_Quaternionf; }
    template<class TransferFunction>
    static void Transfer(Quaternionf& data, TransferFunction& transfer)
    {
        transfer.AddMetaFlag(kMetaVectorValue);
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
        transfer.Transfer(data.z, "z");
        transfer.Transfer(data.w, "w");
    }
};

template<>
struct SerializeTraits<Matrix4x4f> : ValueSerializeTraits<Matrix4x4f>
{
    static const char* GetTypeString() { return CommonString::k_Matrix4x4f; }
    template<class TransferFunction>
    static void Transfer(Matrix4x4f& data, TransferFunction& transfer)
    {
        // Member eRC is the float at index R + 4 * C: the matrix is stored column by column.
        static const char* const kNames[16] = {"e00", "e10", "e20", "e30", "e01", "e11", "e21", "e31",
                                               "e02", "e12", "e22", "e32", "e03", "e13", "e23", "e33"};
        static const int kOrder[16] = {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15};
        for (int i : kOrder)
            transfer.Transfer(data[i], kNames[i]);
    }
};

template<>
struct SerializeTraits<ColorRGBAf> : ValueSerializeTraits<ColorRGBAf>
{
    static const char* GetTypeString() { return CommonString::k_ColorRGBA; }
    template<class TransferFunction>
    static void Transfer(ColorRGBAf& data, TransferFunction& transfer)
    {
        transfer.AddMetaFlag(kMetaVectorValue);
        transfer.Transfer(data.r, "r", kMetaInternalField);
        transfer.Transfer(data.g, "g", kMetaInternalField);
        transfer.Transfer(data.b, "b", kMetaInternalField);
        transfer.Transfer(data.a, "a", kMetaInternalField);
    }
};

template<>
struct SerializeTraits<ColorRGBA32> : ValueSerializeTraits<ColorRGBA32>
{
    static const char* GetTypeString() { return CommonString::k_ColorRGBA; }
    template<class TransferFunction>
    static void Transfer(ColorRGBA32& data, TransferFunction& transfer)
    {
        // Stored as one "unsigned int" holding the four bytes in memory order.
        uint8_t bytes[4] = {data.r, data.g, data.b, data.a};
        UInt32 rgba;
        std::memcpy(&rgba, bytes, sizeof(rgba));
        transfer.Transfer(rgba, "rgba");
        if (transfer.IsReading())
        {
            std::memcpy(bytes, &rgba, sizeof(rgba));
            data = ColorRGBA32(bytes[0], bytes[1], bytes[2], bytes[3]);
        }
    }
};
