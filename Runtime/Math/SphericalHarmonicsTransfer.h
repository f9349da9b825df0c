// The stored form of SphericalHarmonicsL2: 27 floats named "sh[ 0]" to "sh[26]" (two-character
// indices, a blank before single digits) in coefficient order, without a count or alignment. The
// checked reader matches fields by name, so a record missing a field keeps that value.
#pragma once

#include "Runtime/Math/SphericalHarmonics.h"
#include "Runtime/Serialize/SerializeTraits.h"

namespace SphericalHarmonicsTransferDetail
{
inline const char* const* FieldNames()
{
    static const char* const kNames[SphericalHarmonicsL2::kFloatCount] = {"sh[ 0]", "sh[ 1]", "sh[ 2]", "sh[ 3]", "sh[ 4]",
        "sh[ 5]", "sh[ 6]", "sh[ 7]", "sh[ 8]", "sh[ 9]", "sh[10]", "sh[11]", "sh[12]", "sh[13]", "sh[14]", "sh[15]",
        "sh[16]", "sh[17]", "sh[18]", "sh[19]", "sh[20]", "sh[21]", "sh[22]", "sh[23]", "sh[24]", "sh[25]", "sh[26]"};
    return kNames;
}
} // namespace SphericalHarmonicsTransferDetail

template<>
struct SerializeTraits<SphericalHarmonicsL2>
{
    static constexpr bool kIsBasicType = false;
    static constexpr bool kIsContainer = false;
    static constexpr size_t kMinimalByteSize = sizeof(SphericalHarmonicsL2);
    static const char* GetTypeString() { return SphericalHarmonicsL2::kTypeName; }
    template<class TransferFunction>
    static void Transfer(SphericalHarmonicsL2& data, TransferFunction& transfer)
    {
        const char* const* names = SphericalHarmonicsTransferDetail::FieldNames();
        for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
            transfer.Transfer(data.m_Coefficients[i], names[i]);
    }
};
