// Images and image views of the UIKit stand-in. An image is only the file it came from: nothing
// is decoded or drawn. `ImageNamed` finds "<name>.png" in the main bundle. Main thread only.
#pragma once

#include <string>

#include "Platform/UIKit/UIView.h"

class UIImage : public NSObject
{
public:
    explicit UIImage(std::string path) : m_Path(std::move(path)) {}
    const char* ClassName() const override { return "UIImage"; }
    /// "<name>.png" of the main bundle, or null.
    static NSRef<UIImage> ImageNamed(const std::string& name);
    /// The file when it exists, or null.
    static NSRef<UIImage> ImageWithContentsOfFile(const std::string& path);
    const std::string& Path() const { return m_Path; }

private:
    std::string m_Path;
};

class UIImageView : public UIView
{
public:
    explicit UIImageView(CGRect frame = CGRect()) : UIView(frame) {}
    explicit UIImageView(UIImage* image) : m_Image(image) {}
    const char* ClassName() const override { return "UIImageView"; }
    UIImage* Image() const { return m_Image.Get(); }
    void SetImage(UIImage* image) { m_Image = NSRef<UIImage>(image); }

private:
    NSRef<UIImage> m_Image;
};
