// Images and image views of the UIKit stand-in. An image is only the file it came from, or the
// encoded bytes a service handed over with their size: nothing is decoded or drawn. `ImageNamed`
// finds "<name>.png" in the main bundle. Main thread only, except that an image made from bytes
// never changes and may be read on any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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
    /// An image of encoded bytes (PNG) with its size in points, as a service delivers a photo.
    UIImage(std::vector<uint8_t> encoded, CGSize size) : m_Encoded(std::move(encoded)), m_Size(size), m_FromBytes(true) {}
    const std::string& Path() const { return m_Path; }
    /// The size in points: the given one for an image of bytes, 0 x 0 for a file (never decoded).
    CGSize Size() const { return m_Size; }
    bool IsFromBytes() const { return m_FromBytes; }
    const std::vector<uint8_t>& EncodedBytes() const { return m_Encoded; }

private:
    std::string m_Path;
    std::vector<uint8_t> m_Encoded;
    CGSize m_Size;
    bool m_FromBytes = false;
};

/// The image as PNG bytes: an image of bytes gives them as they are; a file its contents; nothing
/// (empty) for a null image or a file that cannot be read.
std::vector<uint8_t> UIImagePNGRepresentation(const UIImage* image);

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
