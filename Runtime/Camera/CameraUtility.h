// Small matrix, rectangle and colour helpers of the cameras and their users. Any thread.
#pragma once

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"

// Whether any off-diagonal element of the upper-left 3 x 3 block is non-zero (a skewed or
// rotated projection, whose planes cannot be read back from its depth terms).
bool IsMatrixNonAxisAligned(const Matrix4x4f& matrix);
// Replaces the depth terms of a perspective or orthographic projection for (near, far); the
// other elements stay.
void SetProjectionNearFar(Matrix4x4f& matrix, float nearPlane, float farPlane);
// The rectangle becomes its intersection with bounds; width and height never below 0.
void RectIntersect(Rectf& rect, const Rectf& bounds);
// A stored colour as a clear uses it: in linear colour space r, g and b go through the sRGB
// curve; alpha stays.
ColorRGBAf CameraClearColorForColorSpace(const ColorRGBAf& color, bool linearColorSpace);
