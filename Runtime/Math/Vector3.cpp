#include "Runtime/Math/Vector3.h"

#include <cmath>

Vector3f NormalizeRobust(const Vector3f& v, float tolerance, float& inverseLength)
{
    Vector3f c = v;
    for (int i = 0; i < 3; ++i)
        if (std::fabs(c[i]) <= tolerance)
            c[i] = 0.0f;

    const float ax = std::fabs(c.x), ay = std::fabs(c.y), az = std::fabs(c.z);
    // Index of the largest magnitude; ties go to x over y, y over z and x over z.
    int largest = 0;
    if (ay > ax && az <= ay)
        largest = 1;
    else if ((az > ay && ay > ax) || (ay <= ax && ax < az))
        largest = 2;

    if (c.x == 0.0f && c.y == 0.0f && c.z == 0.0f)
    {
        inverseLength = 0.0f;
        return Vector3f(0.0f, 1.0f, 0.0f);
    }

    // Dividing by the largest component first keeps the squares in range for any finite input.
    const float l = std::fabs(c[largest]);
    const int ia = (largest + 1) % 3, ib = (largest + 2) % 3;
    const float a = c[ia] / l, b = c[ib] / l;
    const float g = static_cast<float>(1.0 / std::sqrt(double(a) * double(a) + double(b) * double(b) + 1.0));
    Vector3f result;
    result[largest] = std::copysign(g, c[largest]);
    result[ia] = a * g;
    result[ib] = b * g;
    inverseLength = g / l;
    return result;
}
