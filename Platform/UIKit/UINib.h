// Nibs and storyboards of the UIKit stand-in: marker files (or folders) in the bundle,
// "<name>.nib" and "<name>.storyboardc". A nib's one top-level object is a plain view; a
// storyboard's initial controller is a plain controller with a plain view of the screen's bounds.
// Main thread only.
#pragma once

#include <string>
#include <vector>

#include "Platform/Foundation/NSBundle.h"
#include "Platform/UIKit/UIView.h"

/// Whether the bundle holds "<name>.<type>" (a file or a folder).
bool BundleHasResource(const NSBundle* bundle, const std::string& name, const std::string& type);

class UINib : public NSObject
{
public:
    const char* ClassName() const override { return "UINib"; }
    /// The nib of that name in the bundle (the main bundle for null), or null when it is missing.
    static NSRef<UINib> NibWithName(const std::string& name, const NSBundle* bundle);
    std::vector<NSRef<UIView>> InstantiateWithOwner(NSObject* owner);
    const std::string& Name() const { return m_Name; }

private:
    std::string m_Name;
};

class UIStoryboard : public NSObject
{
public:
    const char* ClassName() const override { return "UIStoryboard"; }
    /// The storyboard of that name in the bundle (the main bundle for null), or null when missing.
    static NSRef<UIStoryboard> StoryboardWithName(const std::string& name, const NSBundle* bundle);
    NSRef<UIViewController> InstantiateInitialViewController();
    const std::string& Name() const { return m_Name; }

private:
    std::string m_Name;
};
