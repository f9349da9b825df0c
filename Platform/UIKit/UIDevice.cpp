/*
 * Answers questions about the device from the device profile, which is read again at each call,
 * and keeps the vendor identifier as a line of text in the library folder. The stored line is used
 * only if it passes the UUID check; otherwise a new one is generated and written back. The device
 * object itself holds just the orientation flag.
 */
#include "Platform/UIKit/UIDevice.h"

#include <sys/stat.h>

#include <cstring>
#include <fstream>

#include "Platform/Folders/UserDomainFolders.h"
#include "Platform/Random/RandomBytes.h"
#include "Platform/UIKit/DeviceProfile.h"

std::string MakeRandomUUIDString()
{
    unsigned char bytes[16];
    if (!GetRandomBytes(bytes, sizeof(bytes)))
        return std::string();
    // Byte 6 gets the version 4 in its high half and byte 8 the variant bits 10 at its top: 0xAB
    // becomes 0x4B, and 0xFF becomes 0xBF.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    // 32 digits, 4 hyphens and the closing null.
    char text[37];
    std::snprintf(text, sizeof(text), "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", bytes[0], bytes[1], bytes[2],
        bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

bool IsUUIDString(const std::string& text)
{
    if (text.size() != 36)
        return false;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23)
        {
            if (c != '-')
                return false;
        }
        else if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

UIDevice* UIDevice::CurrentDevice()
{
    // Made at the first call and never deleted, so the pointer stays valid until the process ends.
    static UIDevice* device = new UIDevice();
    return device;
}

bool UIDevice::RespondsToSelector(const char* name) const
{
    return std::strcmp(name, "name") == 0 || std::strcmp(name, "systemName") == 0 || std::strcmp(name, "systemVersion") == 0 ||
           std::strcmp(name, "model") == 0 || std::strcmp(name, "identifierForVendor") == 0;
}

std::string UIDevice::Name() const
{
    return GetDeviceProfile().name;
}

std::string UIDevice::SystemName() const
{
    return GetDeviceProfile().systemName;
}

std::string UIDevice::SystemVersion() const
{
    return GetDeviceProfile().systemVersion;
}

std::string UIDevice::Model() const
{
    const std::string& model = GetDeviceProfile().model;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // "iPad4,1" gives "iPad".
    if (model.rfind("iPhone", 0) == 0)
        return "iPhone";
    if (model.rfind("iPad", 0) == 0)
        return "iPad";
    if (model.rfind("iPod", 0) == 0)
        return "iPod touch";
    return model;
}

std::string UIDevice::IdentifierForVendor() const
{
    const std::string library = PlatformGetUserLibraryFolder();
    const std::string path = library + "/vendor-identifier";
    std::string text;
    {
        std::ifstream in(path);
        std::getline(in, text);
    }
    // A missing file leaves the text empty, which fails here just as a damaged line does.
    if (IsUUIDString(text))
        return text;
    text = MakeRandomUUIDString();
    if (!library.empty() && !text.empty())
    {
        mkdir(library.c_str(), 0755);
        std::ofstream(path) << text << "\n";
    }
    return text;
}

void UIDevice::Reset()
{
    m_GeneratingOrientation = false;
}

int64_t UIDevice::UserInterfaceIdiom() const
{
    return GetDeviceProfile().idiom;
}
