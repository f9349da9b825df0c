// The activity indicator of the UIKit stand-in: it records its style and whether it animates
// (nothing is drawn). Main thread only.
#pragma once

#include <cstdint>

#include "Platform/UIKit/UIView.h"

class UIActivityIndicatorView : public UIView
{
public:
    explicit UIActivityIndicatorView(int64_t style) : UIView(CGRect{{0.0, 0.0}, {20.0, 20.0}}), m_Style(style) {}
    const char* ClassName() const override { return "UIActivityIndicatorView"; }
    int64_t ActivityIndicatorViewStyle() const { return m_Style; }
    void StartAnimating() { m_Animating = true; }
    void StopAnimating() { m_Animating = false; }
    bool IsAnimating() const { return m_Animating; }

private:
    int64_t m_Style;
    bool m_Animating = false;
};
