// Affine transforms of the UIKit stand-in (a b c d tx ty, points mapped as
// x' = a·x + c·y + tx, y' = b·x + d·y + ty): rotations, concatenation, inversion and
// application to points and sizes. Plain values; any thread.
#pragma once

#include <cmath>

#include "Platform/UIKit/UIGeometry.h"

struct CGAffineTransform
{
    double a = 1.0;
    double b = 0.0;
    double c = 0.0;
    double d = 1.0;
    double tx = 0.0;
    double ty = 0.0;

    bool operator==(const CGAffineTransform& o) const
    {
        return a == o.a && b == o.b && c == o.c && d == o.d && tx == o.tx && ty == o.ty;
    }
};

inline constexpr CGAffineTransform CGAffineTransformIdentity{};

inline CGAffineTransform CGAffineTransformMakeRotation(double angle)
{
    const double cosine = std::cos(angle);
    const double sine = std::sin(angle);
    return CGAffineTransform{cosine, sine, -sine, cosine, 0.0, 0.0};
}

/// First `t1`, then `t2`.
inline CGAffineTransform CGAffineTransformConcat(const CGAffineTransform& t1, const CGAffineTransform& t2)
{
    return CGAffineTransform{
        t1.a * t2.a + t1.b * t2.c,
        t1.a * t2.b + t1.b * t2.d,
        t1.c * t2.a + t1.d * t2.c,
        t1.c * t2.b + t1.d * t2.d,
        t1.tx * t2.a + t1.ty * t2.c + t2.tx,
        t1.tx * t2.b + t1.ty * t2.d + t2.ty,
    };
}

/// The inverse; a singular transform is returned unchanged, as the platform does.
inline CGAffineTransform CGAffineTransformInvert(const CGAffineTransform& t)
{
    const double det = t.a * t.d - t.b * t.c;
    if (det == 0.0)
        return t;
    return CGAffineTransform{
        t.d / det,
        -t.b / det,
        -t.c / det,
        t.a / det,
        (t.c * t.ty - t.d * t.tx) / det,
        (t.b * t.tx - t.a * t.ty) / det,
    };
}

inline bool CGAffineTransformIsIdentity(const CGAffineTransform& t)
{
    return t == CGAffineTransformIdentity;
}

inline CGPoint CGPointApplyAffineTransform(CGPoint p, const CGAffineTransform& t)
{
    return CGPoint{t.a * p.x + t.c * p.y + t.tx, t.b * p.x + t.d * p.y + t.ty};
}

/// The size through the linear part (signs kept, as the platform does).
inline CGSize CGSizeApplyAffineTransform(CGSize s, const CGAffineTransform& t)
{
    return CGSize{t.a * s.width + t.c * s.height, t.b * s.width + t.d * s.height};
}
