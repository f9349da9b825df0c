// The spinning indicator over the splash screen while the game loads: one at a time, centred in
// its parent, recording its style and animation (nothing is drawn). Main thread only.
#pragma once

#include "Platform/UIKit/UIActivityIndicatorView.h"

class ActivityIndicator : public UIActivityIndicatorView
{
public:
    explicit ActivityIndicator(int64_t style) : UIActivityIndicatorView(style) {}
    const char* ClassName() const override { return "ActivityIndicator"; }
    /// Keeps the parent, joins it and starts animating.
    void Show(UIView* parent);
    void LayoutSubviews() override;
    UIView* Parent() const { return _parent.Get(); }
    /// The indicator shown, or null.
    static ActivityIndicator* Instance();

private:
    NSRef<UIView> _parent;
};

/// A style of 0 or more shows an indicator over the parent, unless one is shown already.
void ShowActivityIndicator(UIView* parent, int style);
void HideActivityIndicator();
