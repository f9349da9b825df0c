/*
 * Finds images, nibs and storyboards as entries on disk and decodes none of them. An image made
 * from a file keeps only its path, and the bytes are read when UIImagePNGRepresentation is called.
 * Nibs and storyboards go through BundleHasResource, which checks that the entry exists, and then
 * keep just the name. Instantiating either one builds new plain views with the main screen's
 * current bounds.
 */
#include "Platform/UIKit/UIImage.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "Platform/Foundation/NSBundle.h"
#include "Platform/UIKit/UINib.h"
#include "Platform/UIKit/UIScreen.h"

NSRef<UIImage> UIImage::ImageNamed(const std::string& name)
{
    const std::string path = NSBundle::MainBundle()->PathForResource(name, "png");
    return path.empty() ? nullptr : MakeNSRef<UIImage>(path);
}

NSRef<UIImage> UIImage::ImageWithContentsOfFile(const std::string& path)
{
    struct stat info;
    // S_ISREG turns down folders, so a path that exists may still give null.
    if (path.empty() || stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return nullptr;
    return MakeNSRef<UIImage>(path);
}

std::vector<uint8_t> UIImagePNGRepresentation(const UIImage* image)
{
    if (image == nullptr)
        return {};
    if (image->IsFromBytes())
        return image->EncodedBytes();
    std::ifstream file(image->Path(), std::ios::binary);
    // The path is opened at the time of the call, so a file removed since the image was made gives
    // empty bytes.
    if (!file)
        return {};
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool BundleHasResource(const NSBundle* bundle, const std::string& name, const std::string& type)
{
    if (bundle == nullptr || name.empty() || name.find('/') != std::string::npos || type.find('/') != std::string::npos)
        return false;
    // An empty type leaves out the dot as well: "Main" with "nib" looks for "Main.nib", with ""
    // for "Main".
    const std::string path = bundle->BundlePath() + "/" + name + (type.empty() ? "" : "." + type);
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

NSRef<UINib> UINib::NibWithName(const std::string& name, const NSBundle* bundle)
{
    if (!BundleHasResource(bundle != nullptr ? bundle : NSBundle::MainBundle(), name, "nib"))
        return nullptr;
    NSRef<UINib> nib = MakeNSRef<UINib>();
    nib->m_Name = name;
    return nib;
}

std::vector<NSRef<UIView>> UINib::InstantiateWithOwner(NSObject*)
{
    return {MakeNSRef<UIView>(UIScreen::MainScreen()->Bounds())};
}

NSRef<UIStoryboard> UIStoryboard::StoryboardWithName(const std::string& name, const NSBundle* bundle)
{
    if (!BundleHasResource(bundle != nullptr ? bundle : NSBundle::MainBundle(), name, "storyboardc"))
        return nullptr;
    NSRef<UIStoryboard> storyboard = MakeNSRef<UIStoryboard>();
    storyboard->m_Name = name;
    return storyboard;
}

NSRef<UIViewController> UIStoryboard::InstantiateInitialViewController()
{
    NSRef<UIViewController> controller = MakeNSRef<UIViewController>();
    // The controller takes its own reference before the temporary one ends with this statement.
    controller->SetView(MakeNSRef<UIView>(UIScreen::MainScreen()->Bounds()).Get());
    return controller;
}
