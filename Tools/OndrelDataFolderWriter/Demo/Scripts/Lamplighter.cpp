#include "Tools/OndrelDataFolderWriter/Demo/Scripts/Lamplighter.h"

#include <cstdio>
#include <string>

#include "Managed/OndrelEngine/CoreModule/Camera.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"

namespace Brelloq::Demo
{
namespace
{
namespace OE = OndrelEngine;

void LamplighterSay(const std::string& text)
{
    OE::Debug::Log(mr::String::FromUtf8(text.c_str()));
}
} // namespace

void Lamplighter::Start()
{
    mr::Ref<OE::Camera> camera = GetComponent<OE::Camera>();
    if (!camera)
        return;
    m_Target = OE::RenderTexture::GetTemporary(size, size, 24);
    camera->set_targetTexture(m_Target);
}

void Lamplighter::Update()
{
    if (++m_Updates != reportAfter || !m_Target)
        return;
    mr::Ref<OE::Texture2D> picture = mr::New<OE::Texture2D>(size, size, OE::TextureFormat::RGBA32, false);
    OE::RenderTexture::set_active(m_Target);
    picture->ReadPixels(OE::Rect(0.0f, 0.0f, float(size), float(size)), 0, 0, false);
    picture->Apply(false, false);
    OE::RenderTexture::set_active(nullptr);
    // A pixel is lit when its colour is more than a dim grey: the ground under the sun is, the
    // clear colour (black) is not. It glows when every channel is near white: the ground under the
    // lantern, which lights each pixel here (a forward camera lights the ground's few vertices).
    int lit = 0, glowing = 0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            const OE::Color c = picture->GetPixelBilinear((float(x) + 0.5f) / float(size), (float(y) + 0.5f) / float(size));
            lit += c.r + c.g + c.b > 0.15f ? 1 : 0;
            glowing += c.r > 0.9f && c.g > 0.9f && c.b > 0.9f ? 1 : 0;
        }
    const OE::Color centre = picture->GetPixelBilinear(0.5f, 0.5f);
    char colour[64];
    std::snprintf(colour, sizeof(colour), "%.2f %.2f %.2f", double(centre.r), double(centre.g), double(centre.b));
    LamplighterSay("Lamplighter: at update " + std::to_string(m_Updates) + " the deferred picture is lit " + (lit > 0 ? "yes" : "no") + ", " +
        std::to_string(lit) + " of " + std::to_string(size * size) + " pixels, " + std::to_string(glowing) + " glowing under the lantern; centre " +
        colour);
    OE::Object::Destroy(picture);
    // One picture is the proof: the camera stops drawing, so the later frames cost nothing.
    if (mr::Ref<OE::Camera> camera = GetComponent<OE::Camera>())
        camera->set_enabled(false);
}

void Lamplighter::OnDestroy()
{
    if (mr::Ref<OE::Camera> camera = GetComponent<OE::Camera>())
        camera->set_targetTexture(nullptr);
    OE::RenderTexture::ReleaseTemporary(m_Target);
    m_Target = nullptr;
}
} // namespace Brelloq::Demo

MR_DESCRIBE(Brelloq::Demo::Lamplighter, c)
{
    using Brelloq::Demo::Lamplighter;
    c.Name(Brelloq::Demo::kDemoAssembly, Brelloq::Demo::kDemoNamespace, "Lamplighter");
    MR_FIELD(c, size, mr::Public);
    MR_FIELD(c, reportAfter, mr::Public);
    MR_FIELD(c, m_Updates, mr::Private);
    MR_FIELD(c, m_Target, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Start, mr::Private);
    MR_METHOD(c, Update, mr::Private);
    MR_METHOD(c, OnDestroy, mr::Private);
}
