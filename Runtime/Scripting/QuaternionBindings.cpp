// The natives of OndrelEngine.Quaternion's internal calls, over the engine's quaternion math.
// Values arrive as pointers to the bindings' stack copies; any thread.
#include <cmath>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Scripting/ScriptingInternalCalls.h"

namespace QuaternionBindings
{
// Builds, blends, inverts and converts rotations, writing each result through the out reference
// and keeping no state. AngleAxis takes degrees, while the two Euler natives pass their angles on
// unscaled. Where an axis, a direction or a quaternion is too short to normalise, AngleAxis,
// LookRotation and ToEulerRad answer identity. Both Euler directions use kOrderZXY; changing one
// alone would stop them undoing each other.
void Quaternion_AngleAxis(float angle, const Vector3f& axis, Quaternionf& out)
{
    const float m = Magnitude(axis);
    if (m > 1e-6f)
    {
        // Turns degrees into half the angle in radians: 90 gives 0.25, then 0.5, then about
        // 1.5708, then 0.7854. About a unit z axis the result is (0, 0, 0.7071, 0.7071).
        const float half = ((angle / 360.0f) * 2.0f) * 3.1415927f * 0.5f;
        const float s = std::sin(half);
        out = Quaternionf(axis.x * s / m, axis.y * s / m, axis.z * s / m, std::cos(half));
    }
    else
    {
        out = Quaternionf::Identity();
    }
}

void Quaternion_LookRotation(const Vector3f& forward, const Vector3f& upwards, Quaternionf& out)
{
    Quaternionf q = Quaternionf::Identity();
    if (!LookRotationToQuaternion(forward, upwards, q))
    {
        const float m = Magnitude(forward);
        if (m > 1e-5f)
        {
            // Fallback from forward alone: turns +Z onto it and ignores upwards, so the roll isn't
            // controlled. The division gives a unit vector, as (0, 0, 5) becomes (0, 0, 1).
            q = FromToQuaternion(Vector3f(0.0f, 0.0f, 1.0f), forward / m);
        }
        else
        {
            LogString("Look rotation viewing vector is zero");
            q = Quaternionf::Identity();
        }
    }
    out = q;
}

void Quaternion_Lerp(const Quaternionf& a, const Quaternionf& b, float t, Quaternionf& out)
{
    if (t < 0.0f)
        t = 0.0f;
    else if (t > 1.0f)
        t = 1.0f;
    // b and -b are the same rotation; negating on a negative dot makes the blend take the shorter
    // way round.
    const Quaternionf target = Dot(a, b) < 0.0f ? -b : b;
    const Quaternionf r = a + (target - a) * t;
    // A straight blend shortens the quaternion: halfway between two perpendicular unit ones its
    // length is about 0.7071, so it is scaled back to 1.
    const float length = std::sqrt(Dot(r, r));
    out = Quaternionf(r.x / length, r.y / length, r.z / length, r.w / length);
}

void Quaternion_Inverse(const Quaternionf& q, Quaternionf& out)
{
    // The conjugate equals the inverse only for a unit quaternion, so q must already be
    // normalised.
    out = Conjugate(q);
}

void Quaternion_ToEulerRad(const Quaternionf& q, Vector3f& out)
{
    const float length = std::sqrt(Dot(q, q));
    const Quaternionf unit = length < 1e-5f ? Quaternionf::Identity() : Quaternionf(q.x / length, q.y / length, q.z / length, q.w / length);
    out = QuaternionToEuler(unit, kOrderZXY);
}

void Quaternion_FromEulerRad(const Vector3f& euler, Quaternionf& out)
{
    out = EulerToQuaternion(euler, kOrderZXY);
}
} // namespace QuaternionBindings

ONDREL_INTERNAL_CALL_REGISTRATION(Register_Quaternion_INTERNAL_CALL_AngleAxis, "OndrelEngine.Quaternion::INTERNAL_CALL_AngleAxis",
    &QuaternionBindings::Quaternion_AngleAxis);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Quaternion_INTERNAL_CALL_LookRotation, "OndrelEngine.Quaternion::INTERNAL_CALL_LookRotation",
    &QuaternionBindings::Quaternion_LookRotation);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Quaternion_INTERNAL_CALL_Lerp, "OndrelEngine.Quaternion::INTERNAL_CALL_Lerp",
    &QuaternionBindings::Quaternion_Lerp);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Quaternion_INTERNAL_CALL_Inverse, "OndrelEngine.Quaternion::INTERNAL_CALL_Inverse",
    &QuaternionBindings::Quaternion_Inverse);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Quaternion_INTERNAL_CALL_Internal_ToEulerRad,
    "OndrelEngine.Quaternion::INTERNAL_CALL_Internal_ToEulerRad", &QuaternionBindings::Quaternion_ToEulerRad);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Quaternion_INTERNAL_CALL_Internal_FromEulerRad,
    "OndrelEngine.Quaternion::INTERNAL_CALL_Internal_FromEulerRad", &QuaternionBindings::Quaternion_FromEulerRad);
