// [BuiltinBindingNames] The 200 channel names, found by CRC-32 values computed outside the
// engine (zlib.crc32 of each name, in channel order), and lookups outside initialisation.
#include <cstring>

#include <gtest/gtest.h>

#include "Runtime/Animation/BuiltinBindingNames.h"
#include "Runtime/Utilities/Checksum.h"

namespace builtin_binding_names_tests
{
// Indexed by channel: entry i is the hash of channel i's name, so the order is part of the
// expected data. The values do not come from ComputeCRC32, so a wrong polynomial or a reordered
// name in the engine cannot cancel itself out here. Channel 42, for example, is 0x316CD34B, and
// its name is also checked as text below.
const uint32_t kChannelCRC32[kBuiltinBindingCount] = {
    0x0934FEA1u, 0x7E33CE37u, 0xE73A9F8Du, 0x0FFF3C4Au, 0x78F80CDCu, 0xE1F15D66u, 0x9F4021DBu, 0x11D73B76u,
    0x66D00BE0u, 0xFFD95A5Au, 0x171CF99Du, 0x601BC90Bu, 0xF91298B1u, 0x87A3E40Cu, 0x9852CE61u, 0xEF55FEF7u,
    0x765CAF4Du, 0x9E990C8Au, 0xE99E3C1Cu, 0x70976DA6u, 0x0E26111Bu, 0x63BC554Bu, 0x14BB65DDu, 0x8DB23467u,
    0x657797A0u, 0x1270A736u, 0x8B79F68Cu, 0xF5C88A31u, 0x9F1EAA63u, 0xE8199AF5u, 0x7110CB4Fu, 0x99D56888u,
    0xEED2581Eu, 0x77DB09A4u, 0x096A7519u, 0x64F03149u, 0x13F701DFu, 0x8AFE5065u, 0x623BF3A2u, 0x153CC334u,
    0x8C35928Eu, 0xF284EE33u, 0x316CD34Bu, 0x7F4F1A03u, 0x4E64C4E3u, 0x12C34807u, 0x5CE0814Fu, 0xBF2BE91Fu,
    0x89EF13ECu, 0xC7CCDAA4u, 0x97C9BB13u, 0xB0D326E5u, 0x2DF328C4u, 0xC97A2A72u, 0x255C5E99u, 0x6A86ED47u,
    0x8E0FEFF1u, 0x3E4D7CACu, 0x0EAB39CCu, 0x8B49E870u, 0xDAF0D471u, 0x8B758F5Cu, 0xD3D475FEu, 0x1FA26D5Bu,
    0x3A5B64BFu, 0x229F6111u, 0x5FCAA31Cu, 0xC3B652C1u, 0xD46055D2u, 0xDC6E3FCCu, 0x4700DBB1u, 0xF813C3A8u,
    0xDAC77235u, 0x2C60BA31u, 0x52475534u, 0xCD4989E1u, 0x5BB0CFB9u, 0xD1E3C9E4u, 0xC8D041DAu, 0x2EEE9B02u,
    0xBA422DC1u, 0xCDAC56C1u, 0xCF2D8C84u, 0xF332BAA0u, 0x69A1B07Cu, 0xD5B66849u, 0x8C83196Cu, 0x7DC5D175u,
    0xCE728D88u, 0xB3C1D9CFu, 0x78A8C21Du, 0x59FECB62u, 0x13AEAC2Au, 0x205E2476u, 0x3207C6BAu, 0x03538307u,
    0xC8C145A9u, 0x65F9C0E9u, 0x429A8482u, 0xFC1BA6E8u, 0x3D957928u, 0x731F090Fu, 0xA657C7FEu, 0xEAFD6F0Eu,
    0x2B73B0CEu, 0xED0E0981u, 0xDDB1415Du, 0x74EC6F80u, 0xB562B040u, 0x66EB4F73u, 0x8A44E741u, 0xFF092972u,
    0x3E87F6B2u, 0xA0191EB1u, 0x897FDDFBu, 0x39FB78B0u, 0xF875A770u, 0x41AAD2E1u, 0xA2069208u, 0xD848B4E0u,
    0x19C66B20u, 0x574C1B07u, 0x46CBD174u, 0xCEAE7D06u, 0x0F20A2C6u, 0xE3F1D2A1u, 0xD03CB775u, 0x7A13B4A0u,
    0xBB9D6B60u, 0x815AE180u, 0xC3BB734Bu, 0x18B88781u, 0xD9365841u, 0xAEE6C591u, 0x84F22BD3u, 0x3704A390u,
    0xF68A7C50u, 0x48689436u, 0x3F6FA4A0u, 0xA666F51Au, 0x12C4D175u, 0x65C3E1E3u, 0xFCCAB059u, 0x10662171u,
    0x676111E7u, 0xFE68405Du, 0x7A0DD99Au, 0x0D0AE90Cu, 0x9403B8B6u, 0xC37EDE49u, 0xB479EEDFu, 0x2D70BF65u,
    0x7894C0A2u, 0x0F93F034u, 0x969AA18Eu, 0x579F99EEu, 0x2098A978u, 0xB991F8C2u, 0xF9F81C21u, 0x8EFF2CB7u,
    0x17F67D0Du, 0x8EC46FB2u, 0xF9C35F24u, 0x60CA0E9Eu, 0xA27BA8E8u, 0xD57C987Eu, 0x4C75C9C4u, 0x8D70F1A4u,
    0xFA77C132u, 0x637E9088u, 0x19254342u, 0x6E2273D4u, 0xF72B226Eu, 0x6E1930D1u, 0x191E0047u, 0x801751FDu,
    0x8B806A6Cu, 0xFC875AFAu, 0x658E0B40u, 0x5BD54089u, 0x2CD2701Fu, 0xB5DB21A5u, 0x74DE19C5u, 0x03D92953u,
    0x9AD078E9u, 0x84876B50u, 0xF3805BC6u, 0x6A890A7Cu, 0x516F0226u, 0x266832B0u, 0xBF61630Au, 0x813A28C3u,
    0xF63D1855u, 0x6F3449EFu, 0xAE31718Fu, 0xD9364119u, 0x403F10A3u, 0x645A3433u, 0x135D04A5u, 0x8A54551Fu,
};

// Hashes the characters without the terminating zero. Unlike the table above it goes through the
// engine's own checksum, so a lookup with it covers the whole path from name to hash to channel.
uint32_t Crc(const char* text)
{
    return ComputeCRC32(text, std::strlen(text));
}

// Tables are process-wide: each case builds them and leaves them emptied.
struct BuiltinBindingNamesScope
{
    BuiltinBindingNamesScope() { InitBuiltinBindingNames(); }
    // Runs on every exit from the enclosing block, so the next case starts with empty tables
    // whatever happened in this one.
    ~BuiltinBindingNamesScope() { CleanupBuiltinBindingNames(); }
};

TEST(BuiltinBindingNames, EveryChannelIsFoundByItsHash)
{
    BuiltinBindingNamesScope scope;
    // The loop index is the expected result, which also rules out two channels sharing a hash: one
    // of them would return the other's index. The name is printed only on failure.
    for (int i = 0; i < kBuiltinBindingCount; ++i)
        EXPECT_EQ(FindBuiltinBinding(kChannelCRC32[i]), i) << GetBuiltinBindingNames()[i].c_str();
    // Spot checks by text at both ends of the list (0 and 199) and between. Of the names expected
    // to give -1, one differs from a real name only in the case of a letter and one only by a
    // trailing space, so matching is exact.
    const struct
    {
        const char* name;
        int channel;
    } named[] = {{"MotionT.x", 0}, {"RootQ.w", 13}, {"LeftFootT.x", 14}, {"LeftHand.Thumb.1 Stretched", 97}, {"LeftHand.Little.3 Stretched", 116},
                 {"SpineTDOF.x", 137}, {"RightHandTDOF.z", 199}, {"MotionT.X", -1}, {"", -1}, {"Spine Front-Back ", -1}};
    for (const auto& c : named)
        EXPECT_EQ(FindBuiltinBinding(Crc(c.name)), c.channel) << c.name;
    EXPECT_STREQ(GetBuiltinBindingNames()[42].c_str(), "Spine Front-Back");
}

TEST(BuiltinBindingNames, NothingIsFoundOutsideInitialisationAndReinitialisingRebuilds)
{
    // Has to come before the scope below: it shows that a lookup with no tables built returns -1.
    EXPECT_EQ(FindBuiltinBinding(Crc("MotionT.x")), -1);
    {
        BuiltinBindingNamesScope scope;
        // The scope has already built the tables, so this is a second build on top of the first.
        // Appending instead of rebuilding would give 400 names and fail the size check.
        InitBuiltinBindingNames();
        EXPECT_EQ(GetBuiltinBindingNames().size(), size_t(kBuiltinBindingCount));
        EXPECT_EQ(FindBuiltinBinding(Crc("RootQ.w")), 13);
    }
    EXPECT_EQ(FindBuiltinBinding(Crc("RootQ.w")), -1);
    EXPECT_EQ(GetBuiltinBindingNames().size(), 0u);
    // Size 0 alone would also hold after a plain clear; capacity 0 requires that the storage
    // itself was given back.
    EXPECT_EQ(GetBuiltinBindingNames().capacity(), 0u);
}
}
