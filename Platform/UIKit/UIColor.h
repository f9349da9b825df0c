// Colours of the UIKit stand-in: red, green, blue and alpha from 0 to 1. Nothing is drawn with
// them; views keep them so that callers can be checked. Any thread.
#pragma once

struct UIColor
{
    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;
    double alpha = 0.0;

    static UIColor WhiteColor() { return {1.0, 1.0, 1.0, 1.0}; }
    static UIColor BlackColor() { return {0.0, 0.0, 0.0, 1.0}; }
    static UIColor ClearColor() { return {0.0, 0.0, 0.0, 0.0}; }
    bool operator==(const UIColor& other) const
    {
        return red == other.red && green == other.green && blue == other.blue && alpha == other.alpha;
    }
};
