#pragma once
// Transfers of the value types many classes share: vectors, rectangles, quaternions, matrices,
// colours, curves, gradients and layer masks. Their field names, type names, versions and meta flags are the same
// in every transfer kind. Routines run on the thread of the transfer that calls them.
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Core/CommonString.h"
#include "Runtime/Serialize/SerializeTraits.h"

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

/// An 8-bit colour: one "rgba" unsigned int whose bytes in memory are r, g, b, a, kept in that
/// order whatever the stored byte order.
template<>
struct SerializeTraits<ColorRGBA32> : ValueSerializeTraits<ColorRGBA32>
{
    static const char* GetTypeString() { return CommonString::k_ColorRGBA; }
    template<class TransferFunction>
    static void Transfer(ColorRGBA32& data, TransferFunction& transfer)
    {
        UInt32 rgba = data.GetUInt32();
        // The reader swaps the value as a number; pre-swapping makes an absent field a no-op.
        const bool keepByteOrder = TransferFunction::IsReading() && transfer.ConvertEndianess();
        if (keepByteOrder)
            SwapEndianBytes(rgba);
        transfer.Transfer(rgba, "rgba");
        if (keepByteOrder)
            SwapEndianBytes(rgba);
        if (TransferFunction::IsReading())
            data.SetUInt32(rgba);
    }
};

template<>
struct SerializeTraits<Keyframe> : ValueSerializeTraits<Keyframe>
{
    static const char* GetTypeString() { return "Keyframe"; }
    template<class TransferFunction>
    static void Transfer(Keyframe& data, TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(data.time, "time");
        transfer.Transfer(data.value, "value");
        transfer.Transfer(data.inSlope, "inSlope");
        transfer.Transfer(data.outSlope, "outSlope");
    }
};

/// Keys are transferred as stored: reading neither sorts nor checks them (evaluation copes with
/// any order); both caches are invalidated after a read.
template<>
struct SerializeTraits<AnimationCurve> : ValueSerializeTraits<AnimationCurve>
{
    static constexpr size_t kMinimalByteSize = 16;
    static const char* GetTypeString() { return CommonString::k_AnimationCurve; }
    template<class TransferFunction>
    static void Transfer(AnimationCurve& data, TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(data.m_Curve, "m_Curve", kMetaInternalField);
        transfer.Align();
        transfer.Transfer(data.m_PreInfinity, "m_PreInfinity", kMetaInternalField);
        transfer.Transfer(data.m_PostInfinity, "m_PostInfinity", kMetaInternalField);
        transfer.Transfer(data.m_RotationOrder, "m_RotationOrder", kMetaInternalField);
        if (TransferFunction::IsReading())
            data.InvalidateCache();
    }
};

/// A colour key of gradients stored before keys had float channels.
struct LegacyGradientKey
{
    ColorRGBA32 color;
    bool found = false;
    static const char* GetTypeString() { return CommonString::k_ColorRGBA; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        found = true;
        SerializeTraits<ColorRGBA32>::Transfer(color, transfer);
    }
};

template<>
struct SerializeTraits<Gradient> : ValueSerializeTraits<Gradient>
{
    static const char* GetTypeString() { return CommonString::k_Gradient; }
    template<class TransferFunction>
    static void Transfer(Gradient& data, TransferFunction& transfer)
    {
        static const char* const kKeyNames[8] = {"key0", "key1", "key2", "key3", "key4", "key5", "key6", "key7"};
        static const char* const kColorTimeNames[8] = {"ctime0", "ctime1", "ctime2", "ctime3", "ctime4", "ctime5", "ctime6", "ctime7"};
        static const char* const kAlphaTimeNames[8] = {"atime0", "atime1", "atime2", "atime3", "atime4", "atime5", "atime6", "atime7"};
        transfer.SetVersion(2);
        if (transfer.IsVersionSmallerOrEqual(1))
        {
            for (int i = 0; i < Gradient::kMaxKeys; ++i)
            {
                LegacyGradientKey key;
                transfer.Transfer(key, kKeyNames[i], kMetaInternalField);
                if (key.found)
                    data.m_Keys[i] = key.color.ToColorRGBAf();
            }
        }
        else
        {
            for (int i = 0; i < Gradient::kMaxKeys; ++i)
                transfer.Transfer(data.m_Keys[i], kKeyNames[i], kMetaInternalField);
        }
        for (int i = 0; i < Gradient::kMaxKeys; ++i)
            transfer.Transfer(data.m_ColorTime[i], kColorTimeNames[i], kMetaInternalField);
        for (int i = 0; i < Gradient::kMaxKeys; ++i)
            transfer.Transfer(data.m_AlphaTime[i], kAlphaTimeNames[i], kMetaInternalField);
        transfer.Transfer(data.m_Mode, "m_Mode", kMetaInternalField);
        transfer.Transfer(data.m_NumColorKeys, "m_NumColorKeys", kMetaInternalField);
        transfer.Transfer(data.m_NumAlphaKeys, "m_NumAlphaKeys", kMetaInternalField);
        transfer.Align();
        if (TransferFunction::IsReading())
            data.ValidateStoredKeys();
    }
};
