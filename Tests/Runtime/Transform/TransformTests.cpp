/*
 * Exercises transforms from their local values to world results, change marks, serialized bytes,
 * repair, loading and component replacement. Most tests build a small tree with the fixture, drive
 * it through setters or serialized values, and compare what the getters or the raw hierarchy
 * arrays then hold. Two reference functions recompute the world matrices from local values, so
 * that the engine's walks can be compared bit by bit. The change tests register systems with the
 * fixture's private dispatch, and a system has to be marked as interested in a slot before its bit
 * is looked for there.
 */
#include "Tests/Runtime/BaseClasses/ObjectTransferVia.h"
#include "Runtime/Transform/Transform.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Tests/Runtime/BaseClasses/SerializeBytes.h"
#include "Tests/Runtime/Serialize/CheckedReadTestSupport.h"
#include "Tests/Runtime/Transform/TransformTestSupport.h"

using namespace TransformTest;

namespace
{
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

class TransformComponentTest : public TransformFixture
{
public:
    // The value is widened to 64 bits before the shift, so system indices above 31 work too. The
    // index must stay within 0 to 63.
    static uint64_t Bit(int s) { return uint64_t(1) << s; }
};

::testing::AssertionResult NearTransform(const Vector3f& a, const Vector3f& b, float eps = 1e-5f)
{
    // Comparisons with NaN are false, so a NaN on either side fails the check. So do two equal
    // infinities, because their difference is NaN.
    if (std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps && std::fabs(a.z - b.z) <= eps)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
                                         << ", " << b.z << ")";
}
::testing::AssertionResult NearTransform(const Quaternionf& a, const Quaternionf& b, float eps = 1e-5f)
{
    // The comparison is by component, so q and -q count as different although they describe the
    // same rotation. A caller that accepts either sign has to test both.
    if (std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps && std::fabs(a.z - b.z) <= eps && std::fabs(a.w - b.w) <= eps)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ") vs (" << b.x << ", "
                                         << b.y << ", " << b.z << ", " << b.w << ")";
}
// Builds a unit quaternion from half the angle; the axis may have any length except zero. A
// quarter turn about Y gives about (0, 0.7071, 0, 0.7071).
Quaternionf AxisAngle(const Vector3f& axis, float angle)
{
    const Vector3f u = Normalize(axis) * std::sin(angle * 0.5f);
    return Quaternionf(u.x, u.y, u.z, std::cos(angle * 0.5f));
}
Vector3f Apply(const Matrix4x4f& m, const Vector3f& p)
{
    // The point is taken with w = 1, so column 3 adds the translation. The bottom row is ignored,
    // which suits affine matrices.
    return Vector3f(m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 2) * p.z + m.Get(0, 3),
        m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 2) * p.z + m.Get(1, 3),
        m.Get(2, 0) * p.x + m.Get(2, 1) * p.y + m.Get(2, 2) * p.z + m.Get(2, 3));
}

struct TransformTypeName
{
    static constexpr const char* kTypeName = "Transform";
};
using TransformVia = ObjectTransferVia<TransformTypeName>;
} // namespace

TEST_F(TransformComponentTest, WorldMathThroughParents)
{
    const float kHalfPi = 1.5707963f;
    const Quaternionf parentRotation = AxisAngle(Vector3f(0, 0, 1), 0.3f);
    const Quaternionf childRotation = AxisAngle(Vector3f(0, 1, 0), kHalfPi);
    // The second case mirrors the parent along X. Seen through that mirror, a turn about Y or Z
    // runs the other way while a turn about X stays, so the expected child rotation has y and z
    // negated: (0, 0.7071, 0, 0.7071) becomes (0, -0.7071, 0, 0.7071).
    const struct
    {
        Vector3f parentScale;
        Vector3f childPosition;
        Quaternionf expectedRotation;
    } cases[] = {
        {{2, 1, 1}, {1, 0, 0}, parentRotation * childRotation},
        {{-1, 1, 1}, {1, 0, 0}, parentRotation * Quaternionf(childRotation.x, -childRotation.y, -childRotation.z, childRotation.w)},
        {{1, 1, 1}, {0, 2, 0}, parentRotation * childRotation},
    };
    for (const auto& c : cases)
    {
        std::vector<Transform*> nodes = MakeChain(2);
        Transform& parent = *nodes[0];
        Transform& child = *nodes[1];
        parent.SetLocalPositionRotationScale(Vector3f(5, 6, 7), parentRotation, c.parentScale);
        child.SetLocalPosition(c.childPosition);
        child.SetLocalRotation(childRotation);
        // The child's position is scaled first, then rotated, then moved by the parent. In the
        // first case (1, 0, 0) scales to (2, 0, 0), turns by 0.3 about Z to about (1.911, 0.591,
        // 0), and ends at about (6.911, 6.591, 7).
        const Vector3f expectedPosition = Vector3f(5, 6, 7) +
            RotateVectorByQuat(parentRotation, Vector3f(c.childPosition.x * c.parentScale.x, c.childPosition.y * c.parentScale.y,
                                                   c.childPosition.z * c.parentScale.z));
        EXPECT_TRUE(NearTransform(child.GetPosition(), expectedPosition));
        EXPECT_TRUE(NearTransform(child.GetRotation(), c.expectedRotation));
        Vector3f p;
        Quaternionf q;
        child.GetPositionAndRotation(p, q);
        EXPECT_TRUE(NearTransform(p, expectedPosition));
        EXPECT_TRUE(NearTransform(q, c.expectedRotation));

        // Matrices and point conversions agree with each other and invert.
        const Vector3f point(0.5f, -1.0f, 2.0f);
        // The tolerance is wider from here on because round trips and matrix products add up more
        // rounding error than a single read.
        EXPECT_TRUE(NearTransform(Apply(child.GetLocalToWorldMatrix(), point), child.TransformPoint(point), 1e-4f));
        EXPECT_TRUE(NearTransform(child.InverseTransformPoint(child.TransformPoint(point)), point, 1e-4f));
        EXPECT_TRUE(NearTransform(Apply(child.GetWorldToLocalMatrix(), child.TransformPoint(point)), point, 1e-4f));
        EXPECT_TRUE(NearTransform(child.InverseTransformDirection(child.TransformDirection(point)), point, 1e-4f));
        const Vector3f world = child.GetPosition();
        EXPECT_TRUE(NearTransform(Apply(child.GetWorldToLocalMatrixNoScale(), Apply(child.GetLocalToWorldMatrixNoScale(), point)), point, 1e-4f));
        EXPECT_TRUE(NearTransform(child.GetLocalToWorldMatrixNoScale().GetPosition(), world));

        // World setters convert through the parent chain.
        child.SetPosition(Vector3f(1, 2, 3));
        EXPECT_TRUE(NearTransform(child.GetPosition(), Vector3f(1, 2, 3), 1e-4f));
        const Quaternionf target = AxisAngle(Vector3f(1, 1, 0), 0.7f);
        // Under the mirrored parent the setter has to undo the flip as well as the parent's
        // rotation. NearTransform also needs the sign of the quaternion to survive the round trip.
        child.SetRotation(target);
        EXPECT_TRUE(NearTransform(child.GetRotation(), target, 1e-4f));
    }
}

TEST_F(TransformComponentTest, DirectionsScalesAndDegenerateAxes)
{
    std::vector<Transform*> nodes = MakeChain(2);
    Transform& parent = *nodes[0];
    Transform& child = *nodes[1];
    EXPECT_EQ(parent.GetPosition(), Vector3f(0, 0, 0)) << "a root's world values are its local ones";
    parent.SetPosition(Vector3f(1, 2, 3));
    EXPECT_EQ(parent.GetLocalPosition(), Vector3f(1, 2, 3));

    // The sign of a parent's scale does reach a direction, as a mirror along that axis, while its
    // size does not.
    parent.SetLocalScale(Vector3f(-1, 1, 1));
    EXPECT_TRUE(NearTransform(child.TransformDirection(Vector3f(1, 0, 0)), Vector3f(-1, 0, 0)));
    parent.SetLocalScale(Vector3f(-3, 1, 1));
    // The input has length 1 (0.36 + 0.64). Applying the full scale of -3 would give (-1.8, 0.8,
    // 0), with a length of about 1.97.
    const Vector3f d = child.TransformDirection(Vector3f(0.6f, 0.8f, 0));
    EXPECT_NEAR(Magnitude(d), 1.0f, 1e-6f) << "directions ignore scale magnitude";
    // -0.0 compares equal to zero but has its sign bit set, so code that looked at the sign bit
    // would mirror the direction here.
    parent.SetLocalScale(Vector3f(-0.0f, 1, 1));
    EXPECT_TRUE(NearTransform(child.TransformDirection(Vector3f(1, 0, 0)), Vector3f(1, 0, 0))) << "-0 counts as positive here";

    // A collapsed axis has no inverse, and dividing by its scale would give an infinity or NaN.
    // The expected result is exactly 0 on that axis and ordinary values elsewhere: with the parent
    // at (1, 2, 3), y is (5 - 2) / 2 = 1.5.
    parent.SetLocalScale(Vector3f(0, 2, 1));
    const Vector3f local = child.InverseTransformPoint(Vector3f(5, 5, 5));
    EXPECT_EQ(local.x, 0.0f);
    EXPECT_TRUE(std::isfinite(local.y) && std::isfinite(local.z));
    const Matrix4x4f w2l = child.GetWorldToLocalMatrix();
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(std::isfinite(w2l[i])) << i;
    EXPECT_EQ(Apply(w2l, Vector3f(5, 5, 5)).x, 0.0f);

    parent.SetLocalScale(Vector3f(2, 3, 4));
    parent.SetLocalRotation(Quaternionf::Identity());
    child.SetLocalScale(Vector3f(0.5f, 1, 1));
    // With no rotation in between, the scales multiply per axis: 2 * 0.5, 3 * 1 and 4 * 1.
    EXPECT_TRUE(NearTransform(child.GetLossyScale(), Vector3f(1, 3, 4)));
    EXPECT_EQ(child.GetWorldTransformType(), 2u);
}

// The matrices composed level by level as written out: [R·S | T] of each slot multiplied on the
// left going up, and the per-level inverses multiplied from the root down. The engine's walks
// must give these bits exactly (signed zeros, infinities and collapsed axes included; a NaN is
// any NaN).
Matrix4x4f ReferenceLocalToWorld(const std::vector<Transform*>& chain)
{
    auto level = [](Transform* t) {
        Matrix3x3f r;
        QuaternionToMatrix(t->GetLocalRotation(), r);
        const Vector3f s = t->GetLocalScale(), p = t->GetLocalPosition();
        Matrix4x4f m;
        // Column c of the rotation is multiplied by s[c], which applies the scale before the
        // rotation. Scaling rows instead would apply it afterwards.
        m.SetIdentity();
        for (int c = 0; c < 3; ++c)
            for (int row = 0; row < 3; ++row)
                m.Get(row, c) = r.Get(row, c) * s[c];
        m.Get(0, 3) = p.x, m.Get(1, 3) = p.y, m.Get(2, 3) = p.z;
        return m;
    };
    // The chain runs from the root to the transform in question and must not be empty, because the
    // product starts from its last entry.
    Matrix4x4f m = level(chain.back());
    // Float products are not associative, so multiplying from the other end could differ in the
    // last bits. The decrement inside the condition keeps the unsigned index in range: for three
    // entries the body sees 1, then 0, and for one entry it does not run.
    for (size_t i = chain.size() - 1; i-- > 0;) // going up, each parent on the left
    {
        Matrix4x4f product;
        MultiplyMatrices3x4(level(chain[i]), m, product);
        m = product;
    }
    // The bottom row is written out here because SameBitsAs compares all 16 elements, and a 3x4
    // product is not relied on to fill it.
    m.Get(3, 0) = m.Get(3, 1) = m.Get(3, 2) = 0.0f;
    m.Get(3, 3) = 1.0f;
    return m;
}
// Inverts one level at a time as reciprocal scale times transposed rotation, followed by the
// matching translation. The product starts from the identity, so the root's level goes through a
// multiplication too, and an empty chain gives the identity.
Matrix4x4f ReferenceWorldToLocal(const std::vector<Transform*>& chain)
{
    Matrix4x4f m;
    m.SetIdentity();
    for (Transform* t : chain) // from the root down, each level's inverse on the left
    {
        Matrix3x3f r;
        QuaternionToMatrix(t->GetLocalRotation(), r);
        const Vector3f s = t->GetLocalScale(), p = t->GetLocalPosition();
        Matrix4x4f level;
        level.SetIdentity();
        for (int row = 0; row < 3; ++row)
        {
            // A scale smaller than 1e-9 in size gets reciprocal 0, so its axis collapses instead
            // of blowing up: 1e-10 gives 0 rather than 1e10. -2.5 gives -0.4, and an infinite
            // scale gives 0 by the division itself.
            const float reciprocal = std::fabs(s[row]) < 1e-9f ? 0.0f : 1.0f / s[row];
            // Row and column are swapped in the read, since the transpose of a rotation is its
            // inverse. The factor goes on the row because the scale is undone after the rotation.
            for (int c = 0; c < 3; ++c)
                level.Get(row, c) = r.Get(c, row) * reciprocal;
        }
        // The translation needs the finished 3x3 part, hence the second loop. With no rotation,
        // scale 2 and p.x = 4, the row holds 0.5 and the translation is -2.
        for (int row = 0; row < 3; ++row)
            level.Get(row, 3) = -(level.Get(row, 0) * p.x + level.Get(row, 1) * p.y + level.Get(row, 2) * p.z);
        Matrix4x4f product;
        MultiplyMatrices3x4(level, m, product);
        m = product;
    }
    m.Get(3, 0) = m.Get(3, 1) = m.Get(3, 2) = 0.0f;
    m.Get(3, 3) = 1.0f;
    return m;
}

::testing::AssertionResult SameBitsAs(const Matrix4x4f& a, const Matrix4x4f& b)
{
    // memcmp tells -0 from +0, which == would treat as equal. Two NaNs pass whatever their bits
    // are, but a NaN against a number fails.
    for (int i = 0; i < 16; ++i)
        if (std::memcmp(&a.m_Data[i], &b.m_Data[i], sizeof(float)) != 0 && !(std::isnan(a.m_Data[i]) && std::isnan(b.m_Data[i])))
            return ::testing::AssertionFailure() << "element " << i << ": " << a.m_Data[i] << " vs " << b.m_Data[i];
    return ::testing::AssertionSuccess();
}

// Compares both world matrices with the reference products at each level of chains of several
// depths. The generator has a fixed seed, and both sides read the local values back from the same
// transforms, so neither the setter's normalisation nor the order in which arguments draw numbers
// can cause a mismatch.
TEST_F(TransformComponentTest, WorldMatricesAreTheLevelProductsBitForBit)
{
    uint32_t seed = 12345u;
    auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        // The top 24 bits fit a float exactly, so the largest result is (2^24 - 1) / 2^24 and
        // rounding cannot lift it to 1.
        return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24); // [0, 1)
    };
    // Scales that take the special paths: mirrored, signed zero, a collapsed axis, an infinity.
    const float specialScales[] = {1.0f, -1.0f, -0.0f, 0.0f, 1e-10f, -2.5f, kInf, 3.0f};
    for (int depth : {1, 2, 3, 5, 70})
    {
        std::vector<Transform*> chain = MakeChain(depth);
        for (int i = 0; i < depth; ++i)
        {
            const Vector3f position(next() * 200 - 100, next() * 200 - 100, i == 1 ? -0.0f : next() * 10);
            // The axis has a z of at least 0.1, so it can be normalised whatever the generator
            // gives. Levels 0, 3, 6 and so on keep the identity.
            const Quaternionf rotation = i % 3 == 0 ? Quaternionf::Identity() : AxisAngle(Vector3f(next() - 0.5f, next() - 0.5f, next() + 0.1f), next() * 6);
            Vector3f scale(1 + next(), 1 + next(), 1 + next());
            // Each level of the shorter chains gets one special scale on axis i % 3. Depth 2 puts
            // -0.0 on x of level 0 and 0.0 on y of level 1, and the four short depths together use
            // all eight values. The chain of 70 keeps scales between 1 and 2, whose product stays
            // below 2^70, far inside the float range.
            if (depth < 70)
                scale[i % 3] = specialScales[(i + depth) % 8];
            chain[i]->SetLocalPositionRotationScale(position, rotation, scale);
        }
        for (int k = 0; k < depth; ++k)
        {
            // The reference gets the path from the root down to level k inclusive.
            const std::vector<Transform*> upTo(chain.begin(), chain.begin() + k + 1);
            EXPECT_TRUE(SameBitsAs(chain[k]->GetLocalToWorldMatrix(), ReferenceLocalToWorld(upTo))) << "depth " << depth << ", level " << k;
            EXPECT_TRUE(SameBitsAs(chain[k]->GetWorldToLocalMatrix(), ReferenceWorldToLocal(upTo))) << "depth " << depth << ", level " << k;
        }
    }
}

TEST_F(TransformComponentTest, RotationNormalisationAndRotateAround)
{
    Transform* t = MakeTransform();
    // A zero quaternion has no direction to normalise, so the setter is expected to fall back to
    // the identity.
    t->SetLocalRotation(Quaternionf(0, 0, 0, 0));
    EXPECT_EQ(t->GetLocalRotation(), Quaternionf(0, 0, 0, 1));
    t->SetLocalRotation(Quaternionf(0, 0, 0, 3));
    EXPECT_EQ(t->GetLocalRotation(), Quaternionf(0, 0, 0, 1));
    // The length is 2, so each component becomes 0.5.
    t->SetLocalRotation(Quaternionf(1, 1, 1, 1));
    EXPECT_TRUE(NearTransform(t->GetLocalRotation(), Quaternionf(0.5f, 0.5f, 0.5f, 0.5f), 1e-7f));

    t->SetLocalRotation(Quaternionf::Identity());
    const float angles[] = {0.0f, 0.5f, 1.5707963f, 3.0f, -2.0f, 7.0f};
    for (float angle : angles)
    {
        // RotateAround turns the current rotation further, so each angle has to start from the
        // identity again.
        t->SetLocalRotation(Quaternionf::Identity());
        // The axis has length 2 while the expected value uses length 1, so the result must not
        // depend on the axis length.
        t->RotateAround(Vector3f(0, 0, 2), angle);
        // Either sign is accepted because a turn past a full circle may come back negated. For 7.0
        // the w of AxisAngle is cos(3.5), about -0.936, while the same turn less a full circle has
        // +0.936.
        EXPECT_TRUE(NearTransform(t->GetRotation(), AxisAngle(Vector3f(0, 0, 1), angle), 2e-5f) ||
            NearTransform(t->GetRotation(), -AxisAngle(Vector3f(0, 0, 1), angle), 2e-5f))
            << angle;
    }
    t->SetLocalRotation(Quaternionf::Identity());
    // A zero axis gives no direction to turn about, so the rotation must stay exactly as it was.
    t->RotateAround(Vector3f(0, 0, 0), 1.0f);
    EXPECT_EQ(t->GetRotation(), Quaternionf::Identity());
}

// Runs each setter on the root of a fresh two-node chain and checks which system bits appear on
// both slots and in pendingSystems, and whether the hierarchy was queued. The part after the table
// uses the first chain for NaN and infinite values.
TEST_F(TransformComponentTest, ChangeMarkingTable)
{
    const int T = m_Dispatch.RegisterSystem("t", TransformChangeDispatch::kTranslationChange);
    const int R = m_Dispatch.RegisterSystem("r", TransformChangeDispatch::kRotationChange);
    const int S = m_Dispatch.RegisterSystem("s", TransformChangeDispatch::kScaleChange);
    const int X = m_Dispatch.RegisterSystem("x", TransformChangeDispatch::kRendererChange);
    std::vector<Transform*> nodes = MakeChain(2);
    Transform& parent = *nodes[0];
    TransformHierarchy& h = *parent.GetTransformAccess().hierarchy;
    // Changed bits must stay within a slot's interest, so both slots subscribe to all four
    // systems; otherwise a missing mark would prove nothing.
    for (uint32_t i = 0; i < 2; ++i)
        for (int s : {T, R, S, X})
            m_Dispatch.SetSystemInterested(h, i, s, true);
    const uint64_t all = Bit(T) | Bit(R) | Bit(S) | Bit(X);
    // Clears slot bits, pending bits and queue membership together, so that the next check sees
    // the marks of one call. A negative queueSlot means the hierarchy is not queued.
    auto reset = [&] {
        for (uint32_t i = 0; i < 2; ++i)
            h.changedSystems[i] = 0;
        h.pendingSystems = 0;
        if (h.queueSlot >= 0)
            m_Dispatch.RemoveFromQueue(h);
    };
    // A rotation also marks translation (1 + 2 = 3), and a scale change marks all three (7), since
    // either can move the descendants. Writing an equal value marks nothing, and -0.0 equals 0.
    // The internal setter adds the caller's extra bits (1 + 8 = 9) but does not queue the
    // hierarchy.
    const struct
    {
        const char* name;
        // A plain function pointer, so the lambdas cannot capture anything; the bit of X is passed
        // in as an argument instead.
        void (*apply)(Transform&, uint64_t);
        uint64_t expected; // in terms of the bit layout t=1, r=2, s=4, x=8
        bool queued;
    } cases[] = {
        {"position", [](Transform& t, uint64_t) { t.SetLocalPosition(Vector3f(1, 0, 0)); }, 1, true},
        {"same position", [](Transform& t, uint64_t) { t.SetLocalPosition(Vector3f(0, 0, 0)); }, 0, false},
        {"negative zero", [](Transform& t, uint64_t) { t.SetLocalPosition(Vector3f(-0.0f, 0, -0.0f)); }, 0, false},
        {"rotation", [](Transform& t, uint64_t) { t.SetLocalRotation(Quaternionf(0, 1, 0, 0)); }, 3, true},
        {"scale", [](Transform& t, uint64_t) { t.SetLocalScale(Vector3f(2, 2, 2)); }, 7, true},
        {"internal + extra", [](Transform& t, uint64_t x) { t.SetLocalPositionInternal(Vector3f(0, 1, 0), x); }, 9, false},
        {"world position", [](Transform& t, uint64_t) { t.SetPosition(Vector3f(0, 0, 4)); }, 1, true},
        {"position and same rotation",
            [](Transform& t, uint64_t) { t.SetPositionAndRotation(Vector3f(0, 0, 5), Quaternionf::Identity()); }, 1, true},
        {"all three", [](Transform& t, uint64_t) { t.SetLocalPositionRotationScale(Vector3f(0, 0, 0), Quaternionf::Identity(), Vector3f(1, 3, 1)); }, 7, true},
    };
    for (const auto& c : cases)
    {
        std::vector<Transform*> fresh = MakeChain(2);
        TransformHierarchy& fh = *fresh[0]->GetTransformAccess().hierarchy;
        for (uint32_t i = 0; i < 2; ++i)
            for (int s : {T, R, S, X})
                m_Dispatch.SetSystemInterested(fh, i, s, true);
        for (uint32_t i = 0; i < 2; ++i)
            fh.changedSystems[i] = 0;
        fh.pendingSystems = 0;
        c.apply(*fresh[0], Bit(X));
        // The table has its own bit layout, because the real bit positions come from
        // RegisterSystem at run time.
        uint64_t expected = 0;
        if (c.expected & 1) expected |= Bit(T);
        if (c.expected & 2) expected |= Bit(R);
        if (c.expected & 4) expected |= Bit(S);
        if (c.expected & 8) expected |= Bit(X);
        EXPECT_EQ(fh.changedSystems[0] & all, expected) << c.name;
        EXPECT_EQ(fh.changedSystems[1] & all, expected) << c.name << ": the whole subtree is marked";
        EXPECT_EQ(fh.pendingSystems & all, expected) << c.name;
        EXPECT_EQ(fh.queueSlot >= 0, c.queued) << c.name;
        // Takes this case's hierarchy out of the dispatch queue before the next case builds its
        // own.
        if (fh.queueSlot >= 0)
            m_Dispatch.RemoveFromQueue(fh);
    }
    EXPECT_EQ(CalculateLocalTransformType(nodes[0]->GetLocalScale()), 0u);

    // NaN always counts as a change; infinities are stored as given.
    reset();
    parent.SetLocalPosition(Vector3f(kNaN, 0, 0));
    EXPECT_EQ(h.changedSystems[0] & all, Bit(T));
    reset();
    // The position already holds NaN, but NaN differs from itself, so the same call marks a change
    // again. The reset before it makes sure that the mark comes from this call.
    parent.SetLocalPosition(Vector3f(kNaN, 0, 0));
    EXPECT_EQ(h.changedSystems[0] & all, Bit(T));
    parent.SetLocalScale(Vector3f(kInf, 1, 1));
    EXPECT_EQ(parent.GetLocalScale().x, kInf);
    EXPECT_EQ(h.localTransformTypes[0], 2u) << "the type follows the new scale";
}

TEST_F(TransformComponentTest, SerializedFormAndReferences)
{
    std::vector<Transform*> nodes = MakeChain(2);
    Transform& parent = *nodes[0];
    Transform& child = *nodes[1];
    child.SetLocalPositionRotationScale(Vector3f(1, 2, 3), Quaternionf::Identity(), Vector3f(4, 5, 6));
    TransformVia out{&child};
    const std::vector<uint8_t> bytes = WriteBytes(out);
    // m_GameObject (12), 10 floats, children count, m_Father (12).
    ASSERT_EQ(bytes.size(), 12u + 40u + 4u + 12u);
    float floats[10];
    std::memcpy(floats, bytes.data() + 12, sizeof(floats));
    // Rotation comes first (0, 0, 0, 1), then position, then scale.
    const float expected[10] = {0, 0, 0, 1, 1, 2, 3, 4, 5, 6};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(floats[i], expected[i]) << i;
    int32_t fatherID;
    // The father reference starts at 12 + 40 + 4 = 56, after an empty children array.
    std::memcpy(&fatherID, bytes.data() + 56, 4);
    EXPECT_EQ(fatherID, parent.GetInstanceID());

    TransformVia skip{&child};
    // The clone flag drops the references and the children array, leaving the ten floats.
    EXPECT_EQ(WriteBytes(skip, kTransferCloneSkipComponents).size(), 40u);

    // Reading: a child reference to a non-transform reads as null.
    TransformVia parentOut{&parent};
    std::vector<uint8_t> parentBytes = WriteBytes(parentOut);
    ObjectModelTest::RecordingComponent* notATransform = Make<ObjectModelTest::RecordingComponent>(ClassType::MeshFilter);
    const int32_t otherID = notATransform->GetInstanceID();
    // The parent has one child, so offset 56 now holds the first child reference, not the father.
    // Its ID is replaced by that of a component of another class.
    std::memcpy(parentBytes.data() + 56, &otherID, 4);
    Transform* back = MakeTransform();
    TransformVia in{back};
    ReadBytes<BinaryReadTransfer>(parentBytes, in);
    // The entry stays in the list as null and is not dropped, so the count is still 1 after
    // reading.
    ASSERT_EQ(back->GetChildrenCount(), 1);
    EXPECT_EQ(back->GetChild(0), nullptr);
    // The parent's scale was never set, so the default of 1 has to survive the round trip.
    EXPECT_EQ(back->GetSerializedLocalScale(), Vector3f(1, 1, 1));

    StoredObject stored = Store(out);
    TypeTreeCursor root = stored.tree.Root();
    const struct
    {
        const char* name;
        const char* type;
        uint32_t meta;
    } fields[] = {{"m_GameObject", "PPtr<GameObject>", 0}, {"m_LocalRotation", "Quaternionf", 0x200000},
        {"m_LocalPosition", "Vector3f", 0x200000}, {"m_LocalScale", "Vector3f", 0x200000}, {"m_Children", "vector", 0x41},
        {"m_Father", "PPtr<Transform>", 1}};
    // The cursor moves from sibling to sibling, so the order of the fields is checked along with
    // their names and types.
    TypeTreeCursor field = root.Children();
    for (const auto& f : fields)
    {
        ASSERT_FALSE(field.IsNull());
        EXPECT_STREQ(field.Name(), f.name);
        EXPECT_STREQ(field.Type(), f.type);
        // The mask tests just the listed flag bits, so other bits may be set, and an entry of 0
        // accepts any flags.
        EXPECT_EQ(field.GetNode().m_MetaFlag & f.meta, f.meta) << f.name;
        field = field.Next();
    }
    EXPECT_STREQ(root.FindChild("m_Children").Children().Children().Next().Type(), "PPtr<Transform>");
}

TEST_F(TransformComponentTest, CheckConsistencyRepairs)
{
    const struct
    {
        // A quaternion of length 2 is normalised, while one that is off by a millionth is left
        // untouched, which the exact comparison confirms. A zero or NaN quaternion becomes the
        // identity.
        Quaternionf in;
        Quaternionf out;
    } rotations[] = {{{0, 0, 0, 2}, {0, 0, 0, 1}}, {{0, 0, 0, 1.000001f}, {0, 0, 0, 1.000001f}}, {{0, 0, 0, 0}, {0, 0, 0, 1}},
        {{kNaN, 0, 0, 1}, {0, 0, 0, 1}}};
    for (const auto& r : rotations)
    {
        Transform* t = MakeTransform();
        // Non-finite position and scale components are replaced by 0 one at a time, so the finite
        // neighbours keep their values.
        t->SetSerializedLocalValues(Vector3f(kInf, 1, kNaN), r.in, Vector3f(1, -kInf, 1));
        t->CheckConsistency();
        EXPECT_EQ(t->GetSerializedLocalRotation(), r.out);
        EXPECT_EQ(t->GetSerializedLocalPosition(), Vector3f(0, 1, 0));
        EXPECT_EQ(t->GetSerializedLocalScale(), Vector3f(1, 0, 1));
    }

    Transform* parent = MakeTransform();
    Transform* child = MakeTransform();
    Transform* stranger = MakeTransform();
    Transform* otherParent = MakeTransform();
    otherParent->AttachChildInternal(*stranger);
    // Sets the child's parent link without adding it to the parent's list, so the list below can
    // be filled by hand.
    child->SetParentInternal(parent);
    dynamic_array<Transform*>& list = parent->GetChildrenInternal();
    // The list now holds null, a child of another parent, and the same child twice. Each of these
    // faults should be reported once, leaving one entry.
    list.push_back(nullptr);
    list.push_back(stranger);
    list.push_back(child);
    list.push_back(child);
    LogCapture log;
    parent->CheckConsistency();
    ASSERT_EQ(parent->GetChildrenCount(), 1);
    EXPECT_EQ(parent->GetChild(0), child);
    EXPECT_EQ(log.Count("CheckConsistency: Transform child can't be loaded"), 1u);
    EXPECT_EQ(log.Count("CheckConsistency: Transform child has another parent"), 1u);
    EXPECT_EQ(log.Count("CheckConsistency: Transform child is linked multiple times to parent; removed extraneous links from parent"), 1u);

    // A father that does not list its child gets it appended.
    Transform* lost = MakeTransform();
    lost->SetParentInternal(otherParent);
    // The repair also works from the child's side: the check runs on the child but changes its
    // father's list.
    lost->CheckConsistency();
    EXPECT_EQ(otherParent->GetChild(otherParent->GetChildrenCount() - 1), lost);
}

TEST_F(TransformComponentTest, AfterLoadResetAndCleanup)
{
    // Records which transforms are registered as scene roots, so the test can ask rooted directly.
    // GetRootScene answers with the scene pointer or null and does not dereference it.
    class Roots : public ISceneRoots
    {
    public:
        Scene* GetRootScene(const Transform& t) override { return rooted.count(&t) ? scene : nullptr; }
        void AddRootTransform(Scene*, Transform& t) override { rooted.insert(&t); }
        void RemoveRootTransform(Transform& t) override { rooted.erase(&t); }
        Scene* GetActiveScene() override { return scene; }
        uint64_t GetCullingMask(const Scene&) override { return ~0ull; }
        std::set<const Transform*> rooted;
        Scene* scene = reinterpret_cast<Scene*>(0x10);
    } roots;
    // The global now points at a local object, so the previous value has to be put back before the
    // test returns.
    ISceneRoots* previous = SetSceneRoots(&roots);
    const int T = m_Dispatch.RegisterSystem("t", TransformChangeDispatch::kTranslationChange);

    Transform* root = MakeTransform();
    Transform* child = MakeTransform();
    root->AttachChildInternal(*child);
    root->Reset();
    root->SetSerializedLocalValues(Vector3f(1, 2, 3), Quaternionf::Identity(), Vector3f(2, 2, 2));
    child->SetSerializedLocalValues(Vector3f(0, 1, 0), Quaternionf::Identity(), Vector3f(1, 1, 1));
    // Loading the child builds the whole tree, parent included. The root's scale of 2 turns the
    // child's (0, 1, 0) into (0, 2, 0), and adding (1, 2, 3) gives (1, 4, 3).
    child->AfterLoad(8);
    EXPECT_FALSE(roots.rooted.count(child)) << "a child is no scene root";
    EXPECT_EQ(child->GetPosition(), Vector3f(1, 4, 3)) << "the build took every transform's serialized values";
    TransformHierarchy& h = *root->GetTransformAccess().hierarchy;
    m_Dispatch.SetSystemInterested(h, 0, T, true);
    m_Dispatch.SetSystemInterested(h, 1, T, true);
    // The hierarchy already exists here, so AfterLoad has to copy the new serialized values into
    // the existing slot. Until then the two sets of values differ.
    root->SetSerializedLocalValues(Vector3f(9, 9, 9), Quaternionf::Identity(), Vector3f(1, 1, 1));
    root->AfterLoad(0);
    EXPECT_EQ(root->GetLocalPosition(), Vector3f(9, 9, 9));
    EXPECT_EQ(h.localTransformTypes[0], 0u);
    EXPECT_TRUE(h.changedSystems[1] & Bit(T)) << "mode 0 marks the subtree";
    // Queue slot 0 means the hierarchy is the first entry in the dispatch queue.
    EXPECT_EQ(h.queueSlot, 0);
    EXPECT_TRUE(roots.rooted.count(root));

    Transform* persistent = MakeTransform();
    persistent->SetIsPersistent(true);
    // A persistent object belongs to no scene, so it must not be registered as a root even though
    // it has no parent.
    persistent->AfterLoad(8);
    EXPECT_FALSE(roots.rooted.count(persistent));

    root->Reset();
    EXPECT_EQ(root->GetSerializedLocalPosition(), Vector3f(0, 0, 0));
    EXPECT_EQ(root->GetLocalPosition(), Vector3f(9, 9, 9)) << "Reset leaves the hierarchy alone";

    // Deleting the root takes the hierarchy with it, so h must not be used after this line. The
    // child survives but loses its slot.
    DeleteObjectInternal(root);
    EXPECT_FALSE(roots.rooted.count(root));
    EXPECT_EQ(m_Dispatch.GetQueueSize(), 0u) << "the destroyed hierarchy left the queue";
    EXPECT_EQ(child->GetTransformAccess().hierarchy, nullptr);
    // The child's parent was the deleted root, so the link is cleared before teardown could follow
    // it.
    child->SetParentInternal(nullptr);
    SetSceneRoots(previous);
}

TEST_F(TransformComponentTest, ReplacementAndMergeKeepValuesAndChildren)
{
    static uint32_t s_Replaced;
    // The callback has no captures and counts through a static, which keeps its value if the test
    // runs again in the same process.
    s_Replaced = 0;
    const int hsys = m_HierarchyDispatch.RegisterSystem("replaced", TransformHierarchyChangeDispatch::kHierarchyTransformReplaced,
        [](const TransformAccess*, uint32_t n) { s_Replaced += n; });
    GameObject* parentGo = MakeGameObject("parent");
    GameObject* go = MakeGameObject("go");
    GameObject* kid = MakeGameObject("kid");
    Parent(*go, *parentGo);
    Parent(*kid, *go);
    BuildTransformHierarchy(*parentGo->QueryTransform());
    Transform* old = go->QueryTransform();
    old->SetLocalPositionRotationScale(Vector3f(1, 2, 3), AxisAngle(Vector3f(0, 1, 0), 0.4f), Vector3f(2, 2, 2));
    // The access is copied before the replacement, so the new component's slot can be compared
    // with the old one.
    const TransformAccess slot = old->GetTransformAccess();
    m_HierarchyDispatch.SetSystemInterested(*slot.hierarchy, slot.index, hsys, true);

    Transform* rect = MakeTransform(ClassType::RectTransform);
    // The new component takes over the slot in place, with its values, parent and children. The
    // hierarchy is not rebuilt, and the interested system hears of exactly one replacement.
    go->ReplaceTransformComponentInternal(rect);
    EXPECT_EQ(go->QueryTransform(), rect);
    EXPECT_EQ(rect->GetTransformAccess().hierarchy, slot.hierarchy);
    EXPECT_EQ(rect->GetTransformAccess().index, slot.index);
    EXPECT_EQ(rect->GetLocalPosition(), Vector3f(1, 2, 3));
    EXPECT_EQ(rect->GetSerializedLocalScale(), Vector3f(2, 2, 2));
    EXPECT_EQ(rect->GetParent(), parentGo->QueryTransform());
    ASSERT_EQ(rect->GetChildrenCount(), 1);
    EXPECT_EQ(kid->QueryTransform()->GetParent(), rect);
    EXPECT_EQ(s_Replaced, 1u);
    EXPECT_EQ(CheckHierarchy(*slot.hierarchy), "");

    // Merge two same-class transforms: the kept one holds every child.
    GameObject* a = MakeGameObject("a");
    GameObject* b = MakeGameObject("b");
    GameObject* c = MakeGameObject("c");
    // Two separate hierarchies, each with one child, go into the merge and one should come out.
    Transform* from = MakeTransform();
    from->AttachChildInternal(*b->QueryTransform());
    a->QueryTransform()->AttachChildInternal(*c->QueryTransform());
    BuildTransformHierarchy(*from);
    BuildTransformHierarchy(*a->QueryTransform());
    from->SetLocalPosition(Vector3f(7, 7, 7));
    MergeTransform(*from, *a->QueryTransform(), true);
    Transform* kept = a->QueryTransform();
    ASSERT_EQ(kept->GetChildrenCount(), 2);
    // The kept transform's own child stays first and the child taken over comes after it, while
    // the local position comes from the transform that was merged in.
    EXPECT_EQ(kept->GetChild(0), c->QueryTransform());
    EXPECT_EQ(kept->GetChild(1), b->QueryTransform());
    EXPECT_EQ(from->GetChildrenCount(), 0);
    // The emptied transform must give up its hierarchy too, or two objects would claim the same
    // storage.
    EXPECT_EQ(from->GetTransformAccess().hierarchy, nullptr);
    EXPECT_EQ(kept->GetLocalPosition(), Vector3f(7, 7, 7));
    EXPECT_EQ(CheckHierarchy(*kept->GetTransformAccess().hierarchy), "");
}
