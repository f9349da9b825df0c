/*
 * Draws a camera into a borrowed square render texture and judges the picture once. Start borrows
 * the texture and points the camera at it, Update counts frames and on the chosen one copies the
 * pixels into a readable texture, and OnDestroy hands the borrowed one back. The three share
 * m_Target: while it is null, Update only counts.
 */
#include "Tools/OndrelDataFolderWriter/Demo/Scripts/Darkroom.h"

#include <cstdio>
#include <string>

#include "Game/Effects/BlurEffect.h"
#include "Game/Effects/VignetteAberrationEffect.h"
#include "Managed/OndrelEngine/CoreModule/Camera.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"

namespace Brelloq::Demo
{
namespace
{
namespace OE = OndrelEngine;

void DarkroomSay(const std::string& text)
{
    OE::Debug::Log(mr::String::FromUtf8(text.c_str()));
}

std::string DarkroomColour(const OE::Color& c)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%.2f %.2f %.2f", double(c.r), double(c.g), double(c.b));
    return text;
}
} // namespace

void Darkroom::Start()
{
    mr::Ref<OE::Camera> camera = GetComponent<OE::Camera>();
    if (!camera)
        return;
    m_Target = OE::RenderTexture::GetTemporary(size, size, 16);
    camera->set_targetTexture(m_Target);
}

void Darkroom::Update()
{
    // The test is for equality, so the report comes at one update and not at each later one.
    if (++m_Updates != reportAfter || !m_Target)
        return;
    mr::Ref<Brelloq::BlurEffect> blur = GetComponent<Brelloq::BlurEffect>();
    mr::Ref<Brelloq::VignetteAberrationEffect> vignette = GetComponent<Brelloq::VignetteAberrationEffect>();
    mr::Ref<OE::Texture2D> picture = mr::New<OE::Texture2D>(size, size, OE::TextureFormat::RGBA32, false);
    // ReadPixels copies from the active render texture, so the target must be active before the
    // call; it is reset right after, so that later work does not use it by accident.
    OE::RenderTexture::set_active(m_Target);
    picture->ReadPixels(OE::Rect(0.0f, 0.0f, float(size), float(size)), 0, 0, false);
    picture->Apply(false, false);
    OE::RenderTexture::set_active(nullptr);
    // Half a texel in from the edge is the centre of the first texel: a size of 64 gives
    // 0.0078125, so the bilinear corner sample is not mixed with its neighbours.
    const float texel = 0.5f / float(size);
    const OE::Color centre = picture->GetPixelBilinear(0.5f, 0.5f);
    const OE::Color corner = picture->GetPixelBilinear(texel, texel);
    // Brightness is the plain sum of the three channels, without alpha; equal sums count as not
    // darker.
    const bool darker = corner.r + corner.g + corner.b < centre.r + centre.g + centre.b;
    DarkroomSay("Darkroom: at update " + std::to_string(m_Updates) + " the blur is " + (blur && blur->get_enabled() ? "on" : "off") + ", the vignette is " +
        (vignette && vignette->get_enabled() && vignette->effectSupported ? "on" : "off") + "; centre " + DarkroomColour(centre) + ", corner " + DarkroomColour(corner) +
        ", corner darker " + (darker ? "yes" : "no"));
    OE::Object::Destroy(picture);
    // One picture is the proof: the camera stops drawing, so the later frames cost nothing.
    if (mr::Ref<OE::Camera> camera = GetComponent<OE::Camera>())
        camera->set_enabled(false);
}

void Darkroom::OnDestroy()
{
    // The camera lets go of the texture before it returns to the pool, so it is not left drawing
    // into one that another borrower may get.
    if (mr::Ref<OE::Camera> camera = GetComponent<OE::Camera>())
        camera->set_targetTexture(nullptr);
    OE::RenderTexture::ReleaseTemporary(m_Target);
    m_Target = nullptr;
}
} // namespace Brelloq::Demo

MR_DESCRIBE(Brelloq::Demo::Darkroom, c)
{
    using Brelloq::Demo::Darkroom;
    c.Name(Brelloq::Demo::kDemoAssembly, Brelloq::Demo::kDemoNamespace, "Darkroom");
    MR_FIELD(c, size, mr::Public);
    MR_FIELD(c, reportAfter, mr::Public);
    MR_FIELD(c, m_Updates, mr::Private);
    MR_FIELD(c, m_Target, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Start, mr::Private);
    MR_METHOD(c, Update, mr::Private);
    MR_METHOD(c, OnDestroy, mr::Private);
}
