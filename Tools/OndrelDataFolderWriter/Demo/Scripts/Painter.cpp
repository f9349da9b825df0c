/*
 * Reports in two stages what a renderer draws with: Start describes the material as loaded, and
 * one later Update changes the renderer's own copy and compares it with the original. Both stages
 * fetch the renderer afresh and share only the update counter. Start must keep to the shared
 * material, because asking for the own material would already make the copy that Update is there
 * to show.
 */
#include "Tools/OndrelDataFolderWriter/Demo/Scripts/Painter.h"

#include <cstdio>
#include <string>

#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/Material.h"
#include "Managed/OndrelEngine/CoreModule/Renderer.h"

namespace Brelloq::Demo
{
namespace
{
std::string ColourText(const OndrelEngine::Color& colour)
{
    // Three significant digits per channel, so 0.2, 0.6, 0.9, 1 prints as "0.2 0.6 0.9 1"; even
    // four long exponent forms fit in 64 characters.
    char text[64];
    std::snprintf(text, sizeof(text), "%.3g %.3g %.3g %.3g", double(colour.r), double(colour.g), double(colour.b), double(colour.a));
    return text;
}

void Say(const std::string& text)
{
    OndrelEngine::Debug::Log(mr::String::FromUtf8(text.c_str()));
}
} // namespace

void Painter::Start()
{
    mr::Ref<OndrelEngine::Renderer> renderer = GetComponent<OndrelEngine::Renderer>();
    mr::Ref<OndrelEngine::Material> shared = renderer ? renderer->get_sharedMaterial() : nullptr;
    if (!shared)
    {
        Say("Painter: " + get_name().ToUtf8() + " has no renderer with a material");
        return;
    }
    mr::Ref<OndrelEngine::Shader> shader = shared->get_shader();
    mr::Ref<OndrelEngine::Texture> texture = shared->get_mainTexture();
    // A missing shader or main texture prints as "-" and does not stop the report.
    Say("Painter: " + get_name().ToUtf8() + " draws with " + shared->get_name().ToUtf8() + " on " + (shader ? shader->get_name().ToUtf8() : "-") +
        ", " + std::to_string(shared->get_passCount()) + " pass, queue " + std::to_string(shared->get_renderQueue()) + ", colour " +
        ColourText(shared->get_color()) + ", main texture " + (texture ? texture->get_name().ToUtf8() : "-"));
}

void Painter::Update()
{
    // The equality lets exactly one update through: with paintAfter 3 the third paints, and later
    // counts no longer match.
    if (++m_Updates != paintAfter)
        return;
    mr::Ref<OndrelEngine::Renderer> renderer = GetComponent<OndrelEngine::Renderer>();
    if (!renderer)
        return;
    // Taken before get_material: once the copy exists the renderer's shared material is that copy,
    // and the original could no longer be reached from here.
    mr::Ref<OndrelEngine::Material> shared = renderer->get_sharedMaterial();
    mr::Ref<OndrelEngine::Material> own = renderer->get_material();
    own->set_color(OndrelEngine::Color(0.2f, 0.6f, 0.9f, 1.0f));
    own->EnableKeyword(mr::String::FromUtf8("BRELLOQ_PAINTED"));
    // A property the shader does not declare lives in the copy's runtime values only.
    own->SetFloat(mr::String::FromUtf8("_Shine"), 0.5f);
    char shine[32];
    std::snprintf(shine, sizeof(shine), "%.3g", double(own->GetFloat(mr::String::FromUtf8("_Shine"))));
    // The last part asks the renderer again, so the log shows that it has moved on to the copy
    // while `shared` still names the original.
    Say("Painter: at update " + std::to_string(m_Updates) + " painted " + own->get_name().ToUtf8() + " " + ColourText(own->get_color()) + ", _Shine " +
        shine + "; " + shared->get_name().ToUtf8() + " keeps " + ColourText(shared->get_color()) + "; the renderer draws " +
        renderer->get_sharedMaterial()->get_name().ToUtf8());
}
} // namespace Brelloq::Demo

MR_DESCRIBE(Brelloq::Demo::Painter, c)
{
    using Brelloq::Demo::Painter;
    c.Name(Brelloq::Demo::kDemoAssembly, Brelloq::Demo::kDemoNamespace, "Painter");
    MR_FIELD(c, paintAfter, mr::Public);
    MR_FIELD(c, m_Updates, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Start, mr::Private);
    MR_METHOD(c, Update, mr::Private);
}
