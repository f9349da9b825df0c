// Geometry values of the UIKit stand-in: points, sizes, rectangles and edge insets, in points.
#pragma once

struct CGPoint
{
    double x = 0.0;
    double y = 0.0;
};

struct CGSize
{
    double width = 0.0;
    double height = 0.0;
};

struct CGRect
{
    CGPoint origin;
    CGSize size;
};

struct UIEdgeInsets
{
    double top = 0.0;
    double left = 0.0;
    double bottom = 0.0;
    double right = 0.0;
    bool operator==(const UIEdgeInsets& other) const
    {
        return top == other.top && left == other.left && bottom == other.bottom && right == other.right;
    }
};

inline constexpr UIEdgeInsets UIEdgeInsetsZero{};
