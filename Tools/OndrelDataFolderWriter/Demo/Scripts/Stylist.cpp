/*
 * Loads a preset, applies it and logs the result, all in one pass inside Start. The values are
 * read from the scene objects and the preset only after Apply, so the line shows what that call
 * left there. Scene parts that the preset does not name print as none, and a failed load ends the
 * method after one line.
 */
#include "Tools/OndrelDataFolderWriter/Demo/Scripts/Stylist.h"

#include <cstdio>
#include <string>

#include "Game/Look/EnvironmentPreset.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/Resources.h"

namespace Brelloq::Demo
{
namespace
{
namespace OE = OndrelEngine;

void StylistSay(const std::string& text)
{
    OE::Debug::Log(mr::String::FromUtf8(text.c_str()));
}

std::string StylistColour(const OE::Color& c)
{
    char text[64];
    // Red, green, blue, alpha with two decimals each, so 0.5 prints as 0.50; text too long for the
    // buffer is cut.
    std::snprintf(text, sizeof(text), "%.2f %.2f %.2f %.2f", double(c.r), double(c.g), double(c.b), double(c.a));
    return text;
}
} // namespace

void Stylist::Start()
{
    mr::Ref<Brelloq::EnvironmentPreset> preset = OE::Resources::Load<Brelloq::EnvironmentPreset>(presetPath);
    // A null path prints as a dash, since ToUtf8 is called only on a string that exists.
    if (!preset)
    {
        StylistSay("Stylist: no environment preset at " + (presetPath ? presetPath.ToUtf8() : std::string("-")));
        return;
    }
    preset->Apply();
    // Either the object or its material may be null; both cases end up as none in the log.
    mr::Ref<OE::Material> environment = preset->environmentObject ? preset->environmentObject->get_sharedMaterial() : nullptr;
    char intensity[32];
    std::snprintf(intensity, sizeof(intensity), "%.2f", double(preset->ambientIntensity));
    StylistSay("Stylist: applied " + preset->get_name().ToUtf8() + "; background " +
        (preset->backgroundGraphic ? StylistColour(preset->backgroundGraphic->get_color()) : std::string("none")) + ", environment " +
        (environment ? environment->get_name().ToUtf8() + " " + StylistColour(environment->get_color()) : std::string("none")) + "; ambient captured: mode " +
        std::to_string(preset->ambientMode) + ", intensity " + intensity + ", sky " + StylistColour(preset->ambientSkyColor));
}
} // namespace Brelloq::Demo

MR_DESCRIBE(Brelloq::Demo::Stylist, c)
{
    using Brelloq::Demo::Stylist;
    c.Name(Brelloq::Demo::kDemoAssembly, Brelloq::Demo::kDemoNamespace, "Stylist");
    MR_FIELD(c, presetPath, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Start, mr::Private);
}
