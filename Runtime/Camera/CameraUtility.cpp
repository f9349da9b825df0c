/*
 * Each function here works on its arguments alone: two deal with projection matrices, one clips a
 * rectangle in place and one converts a colour.
 */
#include "Runtime/Camera/CameraUtility.h"

#include <algorithm>

bool IsMatrixNonAxisAligned(const Matrix4x4f& m)
{
    return m.Get(0, 1) != 0.0f || m.Get(0, 2) != 0.0f || m.Get(1, 0) != 0.0f || m.Get(1, 2) != 0.0f || m.Get(2, 0) != 0.0f ||
           m.Get(2, 1) != 0.0f;
}

void SetProjectionNearFar(Matrix4x4f& m, float n, float f)
{
    // A bottom row other than 0, 0, 0, 1 makes w depend on the point, which marks a perspective
    // matrix.
    const bool perspective = m.Get(3, 0) != 0.0f || m.Get(3, 1) != 0.0f || m.Get(3, 2) != 0.0f || m.Get(3, 3) != 1.0f;
    if (perspective)
    {
        // Near 1 and far 3 give -2 and -3; with w = -z, z = -1 lands at depth -1 and z = -3 at 3 /
        // 3 = 1. The planes must differ, as f - n is the divisor.
        m.Get(2, 2) = -(n + f) / (f - n);
        m.Get(2, 3) = -2.0f * f * n / (f - n);
    }
    else
    {
        m.Get(2, 2) = -2.0f / (f - n);
        m.Get(2, 3) = -(n + f) / (f - n);
    }
}

void RectIntersect(Rectf& rect, const Rectf& bounds)
{
    const float x0 = std::max(rect.x, bounds.x);
    const float y0 = std::max(rect.y, bounds.y);
    const float x1 = std::min(rect.x + rect.width, bounds.x + bounds.width);
    const float y1 = std::min(rect.y + rect.height, bounds.y + bounds.height);
    rect.x = x0;
    rect.y = y0;
    // Disjoint spans give a negative difference: 0 to 2 against 5 to 8 yields x = 5 and 2 - 5 =
    // -3, stored as width 0.
    rect.width = std::max(x1 - x0, 0.0f);
    rect.height = std::max(y1 - y0, 0.0f);
}

ColorRGBAf CameraClearColorForColorSpace(const ColorRGBAf& color, bool linearColorSpace)
{
    if (!linearColorSpace)
        return color;
    return ColorRGBAf{GammaToLinearSpace(color.r), GammaToLinearSpace(color.g), GammaToLinearSpace(color.b), color.a};
}
