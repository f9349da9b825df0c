/*
 * Checks quaternion conversions to and from Euler angles and matrices, interpolation, and the look
 * and from-to rotations. Expected rotations are built from axis and angle, then compared by
 * SameRotation, which ignores the overall sign. Where the sign, a sentinel or an exact zero
 * matters, the components are compared directly. Rotate applies a quaternion through its matrix,
 * so the tests that use it also rely on QuaternionToMatrix.
 */
#include "Runtime/Math/Quaternion.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"

namespace
{
constexpr float kPi = 3.14159265f;

// A unit quaternion holds the sine and cosine of half the angle, so a turn of π gives w near 0,
// not -1.
Quaternionf AxisAngle(const Vector3f& axis, float angle)
{
    const Vector3f a = Normalize(axis) * std::sin(angle * 0.5f);
    return Quaternionf(a.x, a.y, a.z, std::cos(angle * 0.5f));
}

::testing::AssertionResult SameRotation(const Quaternionf& a, const Quaternionf& b, float tolerance)
{
    // q and -q are the same rotation.
    const float d = std::fabs(Dot(a, b));
    // For unit quaternions the dot product is the cosine of half the angle between the rotations.
    // A gap of 1e-6 from 1 therefore allows about sqrt(8e-6) = 0.0028 radians.
    if (std::fabs(d - 1.0f) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ") vs (" << b.x
                                         << ", " << b.y << ", " << b.z << ", " << b.w << ")";
}

Vector3f Rotate(const Quaternionf& q, const Vector3f& v)
{
    Matrix3x3f m;
    QuaternionToMatrix(q, m);
    return m.MultiplyVector3(v);
}
} // namespace

TEST(Quaternionf, EulerOrdersComposeAxisRotations)
{
    const Vector3f angles(0.4f, -1.1f, 0.7f);
    const Quaternionf qx = AxisAngle(Vector3f(1, 0, 0), angles.x);
    const Quaternionf qy = AxisAngle(Vector3f(0, 1, 0), angles.y);
    const Quaternionf qz = AxisAngle(Vector3f(0, 0, 1), angles.z);
    // The rightmost factor acts first: entry 0 turns about X, then Y, then Z, and entry 4 about Z,
    // then X, then Y. The index is the order number passed to EulerToQuaternion.
    const Quaternionf expected[6] = {qz * qy * qx, qy * qz * qx, qx * qz * qy, qz * qx * qy, qy * qx * qz, qx * qy * qz};
    for (int order = 0; order < 6; ++order)
        EXPECT_TRUE(SameRotation(EulerToQuaternion(angles, order), expected[order], 1e-6f)) << order;

    // Order 0 applies X first: the X axis turned by X alone stays put, then Y and Z act on it.
    const Vector3f v = Rotate(EulerToQuaternion(Vector3f(1.0f, kPi / 2, 0), kOrderXYZ), Vector3f(1, 0, 0));
    // A quarter turn about Y takes +X to -Z. Had Y come before X, the later turn by 1 radian would
    // have left z at -cos(1), about -0.54.
    EXPECT_NEAR(v.z, -1.0f, 1e-6f);

    for (int order = 0; order < 6; ++order)
        EXPECT_EQ(EulerToQuaternion(Vector3f(0, 0, 0), order), Quaternionf(0, 0, 0, 1));
    // An order outside 0 to 5 gives the all-zero quaternion, which is not a rotation, rather than
    // the identity.
    EXPECT_EQ(EulerToQuaternion(angles, 6), Quaternionf(0, 0, 0, 0));
    EXPECT_EQ(EulerToQuaternion(angles, -1), Quaternionf(0, 0, 0, 0));
    EXPECT_EQ(QuaternionToEuler(Quaternionf(0, 0, 0, 1), 9), Vector3f(0, 0, 0));
}

TEST(Quaternionf, EulerRoundTripsInEveryOrder)
{
    // Angles such as 2.5 and -3.0 lie beyond π/2. When one is the middle turn b, the same rotation
    // also has a triple with π - b in its place and the outer two shifted by π.
    const Vector3f samples[] = {{0.1f, 0.2f, 0.3f}, {-1.2f, 0.9f, 2.5f}, {1.3f, -1.4f, -3.0f}, {0.0f, 1.5f, 0.0f}, {2.9f, 0.05f, -0.6f}};
    for (int order = 0; order < 6; ++order)
        for (const Vector3f& a : samples)
        {
            const Quaternionf q = EulerToQuaternion(a, order);
            const Vector3f back = QuaternionToEuler(q, order);
            // Angles may wrap; compare the rotations they describe.
            EXPECT_TRUE(SameRotation(EulerToQuaternion(back, order), q, 2e-6f)) << "order " << order << " angles " << a.x << " " << a.y << " " << a.z;
        }

    // Well inside (-π/2, π/2) the angles themselves come back.
    for (int order = 0; order < 6; ++order)
    {
        // All three stay inside the range whichever axis is the middle one, so the triple is
        // unique in each order.
        const Vector3f a(0.3f, -0.5f, 0.7f);
        const Vector3f back = QuaternionToEuler(EulerToQuaternion(a, order), order);
        EXPECT_NEAR(back.x, a.x, 1e-5f) << order;
        EXPECT_NEAR(back.y, a.y, 1e-5f) << order;
        EXPECT_NEAR(back.z, a.z, 1e-5f) << order;
    }
}

TEST(Quaternionf, GimbalLockKeepsTheRotation)
{
    // Order 4 with X = π/2: Z is zeroed and Y carries the whole turn about the vertical.
    const Quaternionf q = EulerToQuaternion(Vector3f(kPi / 2, 0.4f, 0.3f), kOrderZXY);
    const Vector3f e = QuaternionToEuler(q, kOrderZXY);
    // The sine is flat near π/2: an error of 1e-7 in it moves the recovered angle by about
    // sqrt(2e-7) = 4.5e-4, hence the wide tolerance.
    EXPECT_NEAR(e.x, kPi / 2, 2e-3f);
    EXPECT_EQ(e.z, 0.0f);
    EXPECT_TRUE(SameRotation(EulerToQuaternion(e, kOrderZXY), q, 1e-5f));

    // Every order at its own lock angle still describes the same rotation.
    const Vector3f lockAngles[6] = {{0.3f, kPi / 2, 0.5f}, {0.3f, 0.5f, kPi / 2}, {0.3f, 0.5f, -kPi / 2},
                                    {kPi / 2, 0.3f, 0.5f}, {-kPi / 2, 0.3f, 0.5f}, {0.3f, -kPi / 2, 0.5f}};
    // The axis that is turned first in each order loses its angle, for instance X in orders 0 and
    // 1. The lock angle above sits on the axis turned second.
    const int zeroedAxis[6] = {0, 0, 1, 1, 2, 2};
    for (int order = 0; order < 6; ++order)
    {
        const Quaternionf locked = EulerToQuaternion(lockAngles[order], order);
        const Vector3f back = QuaternionToEuler(locked, order);
        EXPECT_EQ(back[zeroedAxis[order]], 0.0f) << order;
        EXPECT_TRUE(SameRotation(EulerToQuaternion(back, order), locked, 1e-5f)) << order;
    }
}

TEST(Quaternionf, Slerp)
{
    const Quaternionf a = AxisAngle(Vector3f(0, 1, 0), 0.2f);
    const Quaternionf b = AxisAngle(Vector3f(0, 1, 0), 2.2f);
    // The half angles differ by 1.0, so the dot product is cos(1.0) = 0.54, far from the
    // close-quaternion case below. Halfway between 0.2 and 2.2 is 1.2.
    EXPECT_TRUE(SameRotation(Slerp(a, b, 0.5f), AxisAngle(Vector3f(0, 1, 0), 1.2f), 1e-6f));
    EXPECT_TRUE(SameRotation(Slerp(a, a, 0.3f), a, 1e-6f));

    const Quaternionf q = Normalize(Quaternionf(0.1f, 0.2f, 0.3f, 0.9f));
    // The dot product is -1, and a plain blend would cancel to zero. The result must be q itself,
    // so x and w are compared with their signs.
    const Quaternionf half = Slerp(q, -q, 0.5f);
    EXPECT_NEAR(half.x, q.x, 1e-6f);
    EXPECT_NEAR(half.w, q.w, 1e-6f);

    // Close quaternions take the normalised-lerp branch and stay unit length.
    const Quaternionf c = AxisAngle(Vector3f(1, 0, 0), 0.1f), d = AxisAngle(Vector3f(1, 0, 0), 0.5f);
    ASSERT_GE(Dot(c, d), 0.95f);
    for (float t : {0.0f, 0.25f, 0.5f, 1.0f, 1.5f})
        EXPECT_NEAR(Magnitude(Slerp(c, d, t)), 1.0f, 1e-6f) << t;
}

TEST(Quaternionf, MatrixConversionRoundTripsUpToSign)
{
    Quaternionf q;
    Matrix3x3f m;
    m.SetIdentity();
    MatrixToQuaternion(m, q);
    EXPECT_EQ(q, Quaternionf(0, 0, 0, 1));

    // A half turn about X has trace -1: the second branch with i = 0.
    const float halfTurnX[9] = {1, 0, 0, 0, -1, 0, 0, 0, -1};
    std::copy(halfTurnX, halfTurnX + 9, m.m_Data);
    MatrixToQuaternion(m, q);
    EXPECT_EQ(q, Quaternionf(1, 0, 0, 0));

    // The trace is 1 + 2cos(angle): about 2.53 and 0.35 for the first and last samples, and close
    // to -1 for the middle three, whose largest axis is Y, Z and X in turn.
    const Quaternionf samples[] = {AxisAngle(Vector3f(1, 2, 3), 0.7f), AxisAngle(Vector3f(0, 1, 0), 3.1f),
                                   AxisAngle(Vector3f(0, 0, 1), -3.0f), AxisAngle(Vector3f(-1, 0.2f, 0.1f), 2.9f),
                                   AxisAngle(Vector3f(0.3f, -0.9f, 0.2f), 1.9f)};
    for (const Quaternionf& s : samples)
    {
        Matrix4x4f m4;
        QuaternionToMatrix(s, m4);
        MatrixToQuaternion(m4, q);
        EXPECT_TRUE(SameRotation(q, s, 1e-6f));
        EXPECT_NEAR(Magnitude(q), 1.0f, 1e-6f);
    }
}

TEST(Quaternionf, LookAndFromToRotations)
{
    Quaternionf q(9, 9, 9, 9);
    ASSERT_TRUE(LookRotationToQuaternion(Vector3f(0, 0, 1), Vector3f(0, 1, 0), q));
    EXPECT_TRUE(SameRotation(q, Quaternionf(0, 0, 0, 1), 1e-7f));

    // Put the sentinel back, as the successful call wrote q. A zero view direction must return
    // false and leave q as it was.
    q = Quaternionf(9, 9, 9, 9);
    EXPECT_FALSE(LookRotationToQuaternion(Vector3f(0, 0, 0), Vector3f(0, 1, 0), q));
    EXPECT_EQ(q, Quaternionf(9, 9, 9, 9));

    // The direction has length √2, yet the rotated forward axis is a unit vector, so both parts
    // are 1/√2.
    ASSERT_TRUE(LookRotationToQuaternion(Vector3f(1, 0, 1), Vector3f(0, 1, 0), q));
    const Vector3f forward = Rotate(q, Vector3f(0, 0, 1));
    EXPECT_NEAR(forward.x, 0.70710677f, 1e-6f);
    EXPECT_NEAR(forward.z, 0.70710677f, 1e-6f);

    const Vector3f from = Normalize(Vector3f(1, 1, 0)), to = Normalize(Vector3f(0, -1, 1));
    const Vector3f mapped = Rotate(FromToQuaternion(from, to), from);
    EXPECT_NEAR(mapped.x, to.x, 1e-5f);
    EXPECT_NEAR(mapped.y, to.y, 1e-5f);
    EXPECT_NEAR(mapped.z, to.z, 1e-5f);
}
