// Stored forms of curves, gradients and 8-bit colours: tree shapes, exact binary bytes, the
// checked reader and gradients stored with 8-bit keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Tests/Runtime/Serialize/CheckedReadTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

namespace
{
// Gives a curve a named root to be stored under. The one Transfer template serves both storing and
// reading, so the two sides can't disagree about the fields.
struct CurveHolder
{
    AnimationCurve curve;
    static const char* GetTypeString() { return "CurveHolder"; }
    template<class T>
    void Transfer(T& t) { t.Transfer(curve, "curve"); }
};

struct GradientHolder
{
    Gradient gradient;
    // The values are all different and not zero, so swapped channels are visible, and so is a
    // colour that a read wrongly cleared.
    ColorRGBA32 color{1, 2, 3, 4};
    static const char* GetTypeString() { return "GradientHolder"; }
    template<class T>
    void Transfer(T& t)
    {
        t.Transfer(gradient, "gradient");
        t.Transfer(color, "color");
    }
};

// A gradient as stored before its keys had float channels.
struct OldGradient
{
    ColorRGBA32 keys[8];
    // Only the first two entries are ever stored, and the remaining six stay 0.
    UInt16 ctime[8] = {0, 65535};
    UInt16 atime[8] = {0, 65535};
    SInt32 mode = 0;
    UInt8 colorCount = 2, alphaCount = 2;
    static const char* GetTypeString() { return "Gradient"; }
    template<class T>
    void Transfer(T& t)
    {
        // The current gradient stores version 2, so this number marks the tree as the older form.
        t.SetVersion(1);
        const char* names[8] = {"key0", "key1", "key2", "key3", "key4", "key5", "key6", "key7"};
        // key7 is left out: an absent key keeps its value.
        for (int i = 0; i < 7; ++i)
            t.Transfer(keys[i], names[i]);
        const char* cn[2] = {"ctime0", "ctime1"};
        const char* an[2] = {"atime0", "atime1"};
        for (int i = 0; i < 2; ++i)
            t.Transfer(ctime[i], cn[i]);
        for (int i = 0; i < 2; ++i)
            t.Transfer(atime[i], an[i]);
        t.Transfer(mode, "m_Mode");
        t.Transfer(colorCount, "m_NumColorKeys");
        t.Transfer(alphaCount, "m_NumAlphaKeys");
        // Fills up after the two count bytes. Keys take 28 bytes, times 8, the mode 4 and the
        // counts 2, which makes 42, padded to 44.
        t.Align();
    }
};

// Reports the same type and field name as GradientHolder, so stored data of this shape can be read
// into one. It has no colour, so such a read must leave the target's colour alone.
struct OldGradientHolder
{
    OldGradient gradient;
    static const char* GetTypeString() { return "GradientHolder"; }
    template<class T>
    void Transfer(T& t) { t.Transfer(gradient, "gradient"); }
};

// Reads bytes straight through in the current layout, without a type tree. The second parameter
// lets a test put in the byte-swapping reader.
template<class T, class TReader = BinaryReadTransfer>
void BinaryRead(const std::vector<uint8_t>& bytes, T& data)
{
    std::vector<uint8_t> block(bytes);
    // The cacher works in blocks of 256 bytes, so the copy is padded to a full one, while the real
    // length is passed separately and still limits the read. Only one block is supplied, so the
    // data must not exceed 256 bytes. The largest here is 172.
    block.resize(256);
    uint8_t* blocks[1] = {block.data()};
    MemoryCacherReadBlocks cacher(blocks, bytes.size(), 256);
    TReader read;
    read.SetupRead(0).InitRead(cacher, 0, bytes.size());
    data.Transfer(read);
}
}

TEST(SerializeCurveGradient, CurveTreeBytesAndReads)
{
    CurveHolder holder;
    holder.curve.AddKey(Keyframe(0.0f, 1.0f));
    Keyframe key(1.0f, 2.0f);
    key.inSlope = 3.0f;
    key.outSlope = 4.0f;
    holder.curve.AddKey(key);
    // Changing only this end makes the two infinity modes differ in the stored bytes, so they
    // can't be swapped unnoticed.
    holder.curve.SetPostInfinityInternal(kInternalRepeat);
    StoredObject stored = Store(holder);

    // Four floats for each key: time, value, in slope, out slope.
    const float floats[8] = {0, 1, 0, 0, 1, 2, 3, 4};
    // The key count takes 4 bytes, two keys of 16 take 32, and three trailing ints take 12, so 48
    // in all.
    std::vector<uint8_t> expected(4 + 32 + 12);
    const SInt32 head = 2, tail[3] = {2, 1, 4};
    std::memcpy(expected.data(), &head, 4);
    std::memcpy(expected.data() + 4, floats, 32);
    std::memcpy(expected.data() + 36, tail, 12);
    EXPECT_EQ(stored.bytes, expected);

    const TypeTreeCursor root = stored.tree.Root();
    struct Expect
    {
        const char* path;
        const char* type;
        int version;
    };
    for (Expect e : {Expect{"curve", "AnimationCurve", 2}, Expect{"curve.m_Curve", "vector", 1}, Expect{"curve.m_Curve.Array.data", "Keyframe", 2},
                     Expect{"curve.m_Curve.Array.data.outSlope", "float", 1}, Expect{"curve.m_RotationOrder", "int", 1}})
    {
        const TypeTreeCursor node = root.FindChild(e.path);
        ASSERT_FALSE(node.IsNull()) << e.path;
        EXPECT_STREQ(node.Type(), e.type) << e.path;
        EXPECT_EQ(node.GetNode().m_Version, e.version) << e.path;
    }
    // Masked for the vector, which may carry other flags, while m_PreInfinity below must have
    // exactly the one.
    EXPECT_EQ(root.FindChild("curve.m_Curve").GetNode().m_MetaFlag & (kMetaInternalField | kMetaAlignAfter), kMetaInternalField | kMetaAlignAfter);
    EXPECT_EQ(root.FindChild("curve.m_PreInfinity").GetNode().m_MetaFlag, kMetaInternalField);

    // Kind 0 reads the bytes directly, kind 1 goes through the stored tree. Both must give the
    // same curve.
    for (int kind = 0; kind < 2; ++kind)
    {
        CurveHolder read;
        read.curve.Evaluate(0.5f); // a stale cache must not survive the read
        if (kind == 0)
            BinaryRead(stored.bytes, read);
        else
            CheckedRead(stored.tree, stored.bytes, read);
        ASSERT_EQ(read.curve.GetKeyCount(), 2u) << kind;
        EXPECT_EQ(read.curve.GetKey(1).outSlope, 4.0f);
        EXPECT_EQ(read.curve.GetPostInfinityInternal(), kInternalRepeat);
        // An infinite time marks the cache as empty, so the next evaluation can't reuse a segment
        // worked out from the old keys.
        EXPECT_EQ(read.curve.GetEvaluationCache().time, std::numeric_limits<float>::infinity());
    }

    // A stored count larger than the bytes left reads as no keys.
    std::vector<uint8_t> lying = stored.bytes;
    // At 16 bytes a key this count asks for 4 GiB, a size that wraps to 0 in 32 bits, while only
    // 44 bytes follow it.
    const SInt32 huge = 0x10000000;
    std::memcpy(lying.data(), &huge, 4);
    CurveHolder read;
    BinaryRead(lying, read);
    EXPECT_EQ(read.curve.GetKeyCount(), 0u);

    // Data cut short anywhere: both readers stay inside the bytes they were given, report the
    // damage, and leave at most the stored keys (the binary reader only whole ones).
    for (size_t cut = 0; cut < stored.bytes.size(); ++cut)
    {
        // The cut runs from 0 to 47 of the 48 bytes, so at least one byte is always missing and
        // both readers must report it.
        const std::vector<uint8_t> prefix(stored.bytes.begin(), stored.bytes.begin() + cut);
        for (int kind = 0; kind < 2; ++kind)
        {
            // A new capture for each read, so a message from the previous reader can't satisfy the
            // check.
            LogCapture log;
            CurveHolder truncated;
            if (kind == 0)
                BinaryRead(prefix, truncated);
            else
                CheckedRead(stored.tree, prefix, truncated);
            const size_t keys = truncated.curve.GetKeyCount();
            EXPECT_LE(keys, 2u) << "cut " << cut << ", reader " << kind;
            if (kind == 0)
            {
                // After the 4-byte count, only complete 16-byte keys may appear: a cut at 19
                // allows none, a cut at 20 allows one.
                EXPECT_LE(keys * 16, cut > 4 ? cut - 4 : 0) << "cut " << cut;
            }
            EXPECT_GT(log.CountContaining("out of bounds"), 0u) << "cut " << cut << ", reader " << kind;
            EXPECT_EQ(truncated.curve.GetEvaluationCache().time, std::numeric_limits<float>::infinity());
        }
    }
}

TEST(SerializeCurveGradient, GradientAndColorBytesAndReads)
{
    GradientHolder holder;
    const GradientColorKey keys[] = {{ColorRGBAf(1, 0, 0), 0.0f}, {ColorRGBAf(0, 0, 1), 1.0f}};
    holder.gradient.SetColorKeys(keys, 2);
    holder.gradient.m_Mode = kGradientModeFixed;
    StoredObject stored = Store(holder);
    // Eight keys of 16 bytes are 128, sixteen 2-byte times bring it to 160, the mode to 164, and
    // two counts with padding to 168. The colour adds 4.
    ASSERT_EQ(stored.bytes.size(), 168u + 4);
    EXPECT_EQ(std::memcmp(stored.bytes.data(), holder.gradient.m_Keys, 128), 0);
    // The times start at 128 with 2 bytes each, so ctime1 begins at 130.
    EXPECT_EQ(stored.bytes[128 + 2], 0xFF); // ctime1 = 65535
    EXPECT_EQ(stored.bytes[160], 1);        // m_Mode
    EXPECT_EQ(stored.bytes[164], 2);        // m_NumColorKeys
    const uint8_t rgba[4] = {1, 2, 3, 4};
    EXPECT_EQ(std::memcmp(stored.bytes.data() + 168, rgba, 4), 0);

    const TypeTreeCursor root = stored.tree.Root();
    EXPECT_EQ(root.FindChild("gradient").GetNode().m_Version, 2);
    EXPECT_EQ(root.FindChild("gradient.key3").GetNode().m_MetaFlag, kMetaVectorValue | kMetaInternalField);
    EXPECT_STREQ(root.FindChild("gradient.atime7").Type(), "UInt16");
    EXPECT_STREQ(root.FindChild("gradient.m_NumAlphaKeys").Type(), "UInt8");
    // The last gradient field carries the alignment, which accounts for the two padding bytes
    // before the colour.
    EXPECT_NE(root.FindChild("gradient.m_NumAlphaKeys").GetNode().m_MetaFlag & kMetaAlignAfter, 0u);
    EXPECT_STREQ(root.FindChild("color.rgba").Type(), "unsigned int");

    GradientHolder read;
    // The default colour equals the stored one, so it is cleared first. Otherwise a read that
    // skipped it would still pass.
    read.color = ColorRGBA32(0, 0, 0, 0);
    CheckedRead(stored.tree, stored.bytes, read);
    EXPECT_EQ(read.gradient.m_Keys[1].b, 1.0f);
    EXPECT_EQ(read.gradient.m_Mode, kGradientModeFixed);
    EXPECT_EQ(read.color, ColorRGBA32(1, 2, 3, 4));

    // The byte-swapping reader keeps the "rgba" bytes in stored order.
    GradientHolder swapped;
    // These bytes are in native order, so the gradient's numbers come out swapped and only the
    // colour is compared. Swapping it as one 32-bit number would give 4, 3, 2, 1.
    BinaryRead<GradientHolder, SwappedBinaryReadTransfer>(stored.bytes, swapped);
    EXPECT_EQ(swapped.color, ColorRGBA32(1, 2, 3, 4));

    // Counts out of range are repaired on read: above 8 clamp, below 2 become two keys.
    std::vector<uint8_t> bad = stored.bytes;
    // Offsets 164 and 165 hold the colour and alpha key counts, one set too high and one too low.
    bad[164] = 200;
    bad[165] = 1;
    GradientHolder repaired;
    BinaryRead(bad, repaired);
    EXPECT_EQ(repaired.gradient.m_NumColorKeys, 8);
    EXPECT_EQ(repaired.gradient.m_NumAlphaKeys, 2);
    EXPECT_EQ(repaired.gradient.m_AlphaTime[1], 65535);
}

TEST(SerializeCurveGradient, GradientOfVersionOneReadsByteKeys)
{
    OldGradientHolder old;
    old.gradient.keys[0] = ColorRGBA32(255, 0, 0, 255);
    // The 51 is chosen because 51 / 255 is 0.2, so a channel that is neither 0 nor full scale gets
    // checked.
    old.gradient.keys[1] = ColorRGBA32(0, 51, 255, 0);
    StoredObject stored = Store(old);
    for (TransferInstructionFlags flags : {TransferInstructionFlags(0), TransferInstructionFlags(kTransferSwapBytes)})
    {
        // Each pass works on its own copy, so the reversals below never touch the original bytes.
        StoredObject data = stored;
        if (flags != 0)
        {
            // Numbers in the other byte order, as a file from such a machine holds them; the
            // "rgba" bytes stay r, g, b, a in every file.
            std::reverse(data.bytes.begin() + 28, data.bytes.begin() + 30);
            // The seven stored keys fill bytes 0 to 27. The four 2-byte times follow up to 36 and
            // the mode up to 40. The counts after that are single bytes and have no order to
            // reverse.
            std::reverse(data.bytes.begin() + 30, data.bytes.begin() + 32);
            std::reverse(data.bytes.begin() + 32, data.bytes.begin() + 34);
            std::reverse(data.bytes.begin() + 34, data.bytes.begin() + 36);
            std::reverse(data.bytes.begin() + 36, data.bytes.begin() + 40);
        }
        GradientHolder read;
        // The old data has no key7, so this value must still be there after the read.
        read.gradient.m_Keys[7] = ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f);
        CheckedRead(data.tree, data.bytes, read, flags);
        EXPECT_EQ(read.gradient.m_Keys[0], ColorRGBAf(1, 0, 0, 1)) << flags;
        EXPECT_EQ(read.gradient.m_Keys[1], ColorRGBAf(0, 0.2f, 1, 0)) << flags;
        EXPECT_EQ(read.gradient.m_Keys[7], ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f)) << flags;
        EXPECT_EQ(read.gradient.m_ColorTime[1], 65535) << flags;
        EXPECT_EQ(read.color, ColorRGBA32(1, 2, 3, 4)) << "absent colour unchanged";
    }
}
