// Line parameters: defaults, copy on write under a held reference, the stored form with its
// older width and colour fields, and texture parameterisation.
#include <gtest/gtest.h>

#include "Runtime/Graphics/LineParameters.h"
#include "Tests/Runtime/Serialize/CheckedReadTestSupport.h"

namespace
{
// Checks a reference-counted line record for its defaults and copy on write, for its stored bytes,
// and for the t and u values it computes along a line of points. The holder owns one reference
// from Create to the Release in its destructor, and unshares before a read so that loaded values
// do not land in a record someone else holds. The two older structs write the earlier layout under
// the same field name, so bytes stored through them can be read into the holder and show how old
// widths and colours are converted.
struct LineHolder
{
    LineParameters* params = LineParameters::Create(kMemDefault);
    ~LineHolder() { LineParameters::Release(params); }
    static const char* GetTypeString() { return "LineHolder"; }
    template<class T>
    void Transfer(T& t)
    {
        if (T::IsReading())
            params = LineParameters::Unshare(params);
        t.Transfer(*params, "m_Parameters");
    }
};

// The record as stored before widths became a curve.
struct OldLine
{
    float startWidth = 3.0f, endWidth = 1.5f;
    ColorRGBA32 startColor{255, 0, 0, 255}, endColor{255, 255, 255, 0};
    bool withColors = true;
    static const char* GetTypeString() { return "LineParameters"; }
    template<class T>
    void Transfer(T& t)
    {
        t.SetVersion(1);
        t.Transfer(startWidth, "startWidth");
        t.Transfer(endWidth, "endWidth");
        // Without the colours the two fields are left out of the stored type as well as the bytes,
        // so the reader finds no such fields rather than default values.
        if (withColors)
        {
            t.Transfer(startColor, "m_StartColor");
            t.Transfer(endColor, "m_EndColor");
        }
    }
};
struct OldHolder
{
    OldLine line;
    static const char* GetTypeString() { return "LineHolder"; }
    template<class T>
    void Transfer(T& t) { t.Transfer(line, "m_Parameters"); }
};
}

TEST(LineParameters, DefaultsAndCopyOnWrite)
{
    LineParameters* params = LineParameters::Create(kMemDefault);
    EXPECT_EQ(params->refCount.load(), 1);
    EXPECT_EQ(params->widthMultiplier, 1.0f);
    ASSERT_EQ(params->widthCurve.GetKeyCount(), 1u);
    EXPECT_EQ(params->widthCurve.GetKey(0).time, 0.0f);
    EXPECT_EQ(params->widthCurve.GetKey(0).value, 1.0f);
    // The only key sits at time 0, so 7 lies past the end of the curve and still gives 1 because
    // the curve clamps.
    for (float t : {0.0f, 0.5f, 1.0f, 7.0f})
    {
        AnimationCurve::Cache cache;
        EXPECT_EQ(params->EvaluateWidth(t, &cache), 1.0f);
        EXPECT_EQ(params->EvaluateWidth(t, nullptr), 1.0f);
        EXPECT_EQ(params->EvaluateColor(t), ColorRGBA32(255, 255, 255, 255));
    }
    EXPECT_EQ(params->numCornerVertices + params->numCapVertices + params->alignment + params->textureMode, 0);
    EXPECT_FALSE(params->generateLightingData);
    EXPECT_EQ(params->widthCurve.GetPostInfinityInternal(), kInternalClamp);

    // Unshared: the record itself.
    EXPECT_EQ(LineParameters::Unshare(params), params);

    // A job holds the record: the owner's write goes to a copy, the job keeps the old values.
    params->widthCurve.AddKey(Keyframe(1.0f, 0.5f));
    LineParameters* held = params;
    LineParameters::Retain(held);
    // The count is 2 here. Unshare hands back a copy with its own count of 1 and gives up the
    // caller's reference on the old record, which drops from 2 to 1.
    params = LineParameters::Unshare(params);
    ASSERT_NE(params, held);
    EXPECT_EQ(params->refCount.load(), 1);
    EXPECT_EQ(held->refCount.load(), 1);
    params->widthMultiplier = 4.0f;
    // This writes straight into the copy's key array. Had the copy shared its keys with the held
    // record, the held value would change from 0.5 to 2.
    params->widthCurve.GetKeys()[1].value = 2.0f;
    EXPECT_EQ(held->widthMultiplier, 1.0f);
    EXPECT_EQ(held->widthCurve.GetKey(1).value, 0.5f);
    EXPECT_EQ(params->widthCurve.GetKeyCount(), 2u);
    EXPECT_NE(params->widthCurve.GetKeys().data(), held->widthCurve.GetKeys().data());
    LineParameters::Release(held);
    LineParameters::Release(params);
}

TEST(LineParameters, StoredFormAndOlderFields)
{
    LineHolder holder;
    holder.params->widthMultiplier = 2.0f;
    holder.params->numCornerVertices = 3;
    holder.params->textureMode = 1;
    holder.params->generateLightingData = true;
    StoredObject stored = Store(holder);
    // width, curve (count, one key, three ints), gradient, four ints, flag and padding.
    ASSERT_EQ(stored.bytes.size(), 4u + (4 + 16 + 12) + 168 + 16 + 4);
    float multiplier;
    std::memcpy(&multiplier, stored.bytes.data(), 4);
    EXPECT_EQ(multiplier, 2.0f);
    // The four ints start at 4 + 32 + 168 = 204, and the corner count's low byte comes first. They
    // take 16 bytes, so the flag is at 220.
    EXPECT_EQ(stored.bytes[4 + 32 + 168], 3);
    EXPECT_EQ(stored.bytes[4 + 32 + 168 + 16], 1);
    EXPECT_EQ(stored.tree.Root().FindChild("m_Parameters").GetNode().m_Version, 2);
    EXPECT_STREQ(stored.tree.Root().FindChild("m_Parameters.colorGradient").Type(), "Gradient");

    LineHolder read;
    CheckedRead(stored.tree, stored.bytes, read);
    EXPECT_EQ(read.params->widthMultiplier, 2.0f);
    EXPECT_EQ(read.params->textureMode, 1);
    EXPECT_TRUE(read.params->generateLightingData);

    struct Case
    {
        float start, end, multiplier, startKey, endKey;
        bool withColors;
    };
    // Widths 3 and 1.5 become multiplier 3 with keys 3 / 3 = 1 and 1.5 / 3 = 0.5. Widths 0.5 and
    // 0.25 stay below 1, so the multiplier is 1 and the keys carry the widths themselves.
    for (Case c : {Case{3.0f, 1.5f, 3.0f, 1.0f, 0.5f, true}, Case{0.5f, 0.25f, 1.0f, 0.5f, 0.25f, false}, Case{2.0f, 2.0f, 2.0f, 1.0f, 1.0f, true}})
    {
        OldHolder old;
        old.line.startWidth = c.start;
        old.line.endWidth = c.end;
        old.line.withColors = c.withColors;
        StoredObject oldStored = Store(old);
        LineHolder converted;
        CheckedRead(oldStored.tree, oldStored.bytes, converted);
        const LineParameters& p = *converted.params;
        EXPECT_EQ(p.widthMultiplier, c.multiplier) << c.start;
        // Equal widths still give two keys. The assertion also guards the reads of key 1 below.
        ASSERT_EQ(p.widthCurve.GetKeyCount(), 2u);
        EXPECT_EQ(p.widthCurve.GetKey(0).value, c.startKey);
        EXPECT_EQ(p.widthCurve.GetKey(1).time, 1.0f);
        EXPECT_EQ(p.widthCurve.GetKey(1).value, c.endKey);
        if (c.withColors)
        {
            EXPECT_EQ(p.EvaluateColor(0.0f), ColorRGBA32(255, 0, 0, 255));
            EXPECT_EQ(p.EvaluateColor(1.0f), ColorRGBA32(255, 255, 255, 0));
        }
        else
            EXPECT_EQ(p.EvaluateColor(1.0f), ColorRGBA32(255, 255, 255, 255)) << "absent colours are white";
    }
}

TEST(LineParameters, TextureParameterization)
{
    LineParameters* params = LineParameters::Create(kMemDefault);
    // The segments are 1, 3, 4 and 4 long, so the running distances are 0, 1, 4, 8 and 12.
    const Vector3f positions[5] = {{0, 0, 0}, {1, 0, 0}, {1, 3, 0}, {1, 3, 4}, {1, 3, 8}};
    struct Case
    {
        int mode;
        float t[5];
        float u[5];
    };
    // Mode 0 uses distance over total length for both outputs, and mode 1 keeps that t but gives u
    // as plain distance. Modes 2 and 3 go by point index, so point 3 of 5 has t = 3 / 4, with u
    // equal to t in mode 2 and to 3 in mode 3. An unknown mode such as 9 acts as mode 0.
    const Case cases[] = {
        {0, {0, 1.f / 12, 4.f / 12, 8.f / 12, 1}, {0, 1.f / 12, 4.f / 12, 8.f / 12, 1}},
        {1, {0, 1.f / 12, 4.f / 12, 8.f / 12, 1}, {0, 1, 4, 8, 12}},
        {2, {0, 0.25f, 0.5f, 0.75f, 1}, {0, 0.25f, 0.5f, 0.75f, 1}},
        {3, {0, 0.25f, 0.5f, 0.75f, 1}, {0, 1, 2, 3, 4}},
        {9, {0, 1.f / 12, 4.f / 12, 8.f / 12, 1}, {0, 1.f / 12, 4.f / 12, 8.f / 12, 1}},
    };
    for (const Case& c : cases)
    {
        params->textureMode = c.mode;
        float t[5], u[5];
        params->ComputeParameterization(positions, 5, t, u);
        for (int i = 0; i < 5; ++i)
        {
            EXPECT_FLOAT_EQ(t[i], c.t[i]) << c.mode << " " << i;
            EXPECT_FLOAT_EQ(u[i], c.u[i]) << c.mode << " " << i;
        }
    }
    // Coincident positions: no division by zero.
    const Vector3f same[3] = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
    float t[3], u[3];
    params->textureMode = 0;
    params->ComputeParameterization(same, 3, t, u);
    // Dividing 0 by a total length of 0 would give NaN, which compares unequal to 0 and would fail
    // here.
    EXPECT_EQ(t[2], 0.0f);
    LineParameters::Release(params);
}
