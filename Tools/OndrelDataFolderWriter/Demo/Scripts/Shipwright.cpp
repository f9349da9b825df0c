/*
 * Exercises the engine's graphics calls from script and reads each result back for the log. Start
 * hands the engine a coroutine that waits for the end of one frame and then runs every step in one
 * go: mesh, material, camera picture, blit, GL quad, ambient colour. The steps build on each
 * other, as the camera's picture becomes the canvas that the renderer's new material shows and the
 * blit copies. ReadBack is the shared way from a render target to a colour.
 */
#include "Tools/OndrelDataFolderWriter/Demo/Scripts/Shipwright.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Managed/OndrelEngine/CoreModule/Camera.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/Graphics.h"
#include "Managed/OndrelEngine/CoreModule/Mesh.h"
#include "Managed/OndrelEngine/CoreModule/RenderSettings.h"
#include "Managed/OndrelEngine/CoreModule/Renderer.h"

namespace Brelloq::Demo
{
namespace ShipwrightDetail
{
namespace OE = OndrelEngine;
template <class T>
using List = System::Collections::Generic::List<T>;

// The picture's side in pixels: every render texture and texture of the probe.
constexpr int32_t kSide = 16;

void Say(const std::string& text)
{
    OE::Debug::Log(mr::String::FromUtf8(text.c_str()));
}

// Three significant digits, with trailing zeros dropped: 1.0 prints as "1" and 0.125 as "0.125".
std::string Number(float v)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.3g", double(v));
    return text;
}

int Byte(float v)
{
    // Rounds to the nearest step for values from 0 up: 0.25 gives 63.75 + 0.5, cut to 64. Nothing
    // is clamped, so 2.0 gives 510.
    return static_cast<int>(v * 255.0f + 0.5f);
}

std::string Bytes(const OE::Color& c)
{
    return std::to_string(Byte(c.r)) + " " + std::to_string(Byte(c.g)) + " " + std::to_string(Byte(c.b)) + " " + std::to_string(Byte(c.a));
}

// Whether every channel of the read-back colour is within 2 of 255 of the expected one.
std::string Within2(const OE::Color& got, const OE::Color& want)
{
    // Compared as bytes, which leaves room for rounding in the render targets: a wanted 0.25 is
    // 64, so 62 to 66 pass.
    const bool near = std::abs(Byte(got.r) - Byte(want.r)) <= 2 && std::abs(Byte(got.g) - Byte(want.g)) <= 2 &&
        std::abs(Byte(got.b) - Byte(want.b)) <= 2 && std::abs(Byte(got.a) - Byte(want.a)) <= 2;
    return near ? "yes" : "no";
}

// The centre of the active render target, read into `into` (ReadPixels, Apply).
OE::Color ReadBack(mr::Ref<OE::RenderTexture> target, mr::Ref<OE::Texture2D> into)
{
    // ReadPixels copies from the active target, so the target must be set first.
    OE::RenderTexture::set_active(target);
    into->ReadPixels(OE::Rect(0.0f, 0.0f, float(kSide), float(kSide)), 0, 0, false);
    // Sends the copied pixels to the graphics side; the blit that draws the canvas later would
    // otherwise not see them. The texture stays readable for the pixel read below.
    into->Apply(false, false);
    // Leaves no target active, so later drawing does not land in the one just read. The target
    // that was active before the call is not restored.
    OE::RenderTexture::set_active(nullptr);
    return into->GetPixelBilinear(0.5f, 0.5f);
}

// A unit square standing on the origin: x from -0.5 to 0.5, y from 0 to 1, facing -z.
mr::Ref<OE::Mesh> BuildHull()
{
    auto vertices = mr::New<List<OE::Vector3>>();
    auto normals = mr::New<List<OE::Vector3>>();
    auto uvs = mr::New<List<OE::Vector2>>();
    const float corners[4][2] = {{-0.5f, 0.0f}, {-0.5f, 1.0f}, {0.5f, 1.0f}, {0.5f, 0.0f}};
    for (const auto& c : corners)
    {
        vertices->Add(OE::Vector3(c[0], c[1], 0.0f));
        normals->Add(OE::Vector3(0.0f, 0.0f, -1.0f));
        // Shifts x into the 0 to 1 range: the left edge -0.5 becomes u 0 and the right edge 0.5
        // becomes u 1, while y already serves as v.
        uvs->Add(OE::Vector2(c[0] + 0.5f, c[1]));
    }
    auto triangles = mr::New<List<int32_t>>();
    // Two triangles share the diagonal from corner 0 to corner 2. Both run clockwise as seen from
    // -z, which makes that side the front, in line with the normals.
    for (int32_t i : {0, 1, 2, 0, 2, 3})
        triangles->Add(i);
    mr::Ref<OE::Mesh> mesh = mr::New<OE::Mesh>();
    mesh->set_name(mr::String::FromUtf8("Hull"));
    mesh->SetVertices(vertices);
    mesh->SetNormals(normals);
    mesh->SetUVs(0, uvs);
    // The indices refer to the vertices, so they are set after them.
    mesh->SetTriangles(triangles, 0);
    mesh->RecalculateBounds();
    return mesh;
}

// Takes its own reference to the component, which the coroutine keeps across the wait. After that
// single wait nothing yields, so the temporary targets are taken and released within one step.
mr::Enumerator ShipwrightSteps(mr::Ref<Shipwright> self)
{
    // By the end of the frame the regular cameras have drawn, so the probe's changes of target do
    // not disturb that frame's picture.
    co_yield mr::New<OE::WaitForEndOfFrame>();
    // The mesh, read back.
    self->m_Hull = BuildHull();
    mr::Ref<OE::Mesh> hull = self->m_Hull;
    mr::Array<OE::Vector3> vertices = hull->get_vertices();
    // Index 2 is the top right corner: the expected line has 4 vertices, 6 indices, normal -1, uv
    // 1 1 and top corner 0.5 1.
    Say("Shipwright: built mesh " + hull->get_name().ToUtf8() + ": " + std::to_string(vertices.get_Length()) + " vertices, " +
        std::to_string(hull->GetTriangles(0).get_Length()) + " triangle indices, " + std::to_string(hull->get_subMeshCount()) + " submesh, normal " +
        Number(hull->get_normals()[0].z) + ", uv " + Number(hull->get_uv()[2].x) + " " + Number(hull->get_uv()[2].y) + ", top corner " +
        Number(vertices[2].x) + " " + Number(vertices[2].y));

    // The material: the renderer's shader, the main colour by name, then by id.
    mr::Ref<OE::Renderer> renderer = self->GetComponent<OE::Renderer>();
    mr::Ref<OE::Material> stored = renderer ? renderer->get_sharedMaterial() : nullptr;
    // Ends the probe before any temporary target is taken, so there is nothing to release here.
    if (!stored)
    {
        Say("Shipwright: no renderer with a material");
        co_return;
    }
    // A new material on the same shader, so the colours set below leave the stored material alone.
    self->m_Paint = mr::New<OE::Material>(stored->get_shader());
    mr::Ref<OE::Material> paint = self->m_Paint;
    paint->SetColor(mr::String::FromUtf8("_Color"), OE::Color(1.0f, 0.0f, 0.0f, 1.0f));
    const OE::Color byName = paint->GetColor(mr::String::FromUtf8("_Color"));
    // Name and id reach the same property, so the second colour replaces the first. That is why
    // byName is read before it: it holds 255 0 0 255.
    const int32_t colorID = OE::Shader::PropertyToID(mr::String::FromUtf8("_Color"));
    paint->SetColor(colorID, OE::Color(0.4f, 0.9f, 0.5f, 1.0f));
    Say("Shipwright: material on " + paint->get_shader()->get_name().ToUtf8() + ", _Color by name " + Bytes(byName) + ", by id " +
        Bytes(paint->GetColor(colorID)));

    // The second camera into a render texture, read back into the texture.
    mr::Ref<OE::Camera> camera = self->spyglass ? self->spyglass->GetComponent<OE::Camera>() : nullptr;
    // The camera's target asks for 16 depth bits; the blit and the quad need no depth and ask for
    // 0.
    mr::Ref<OE::RenderTexture> view = OE::RenderTexture::GetTemporary(kSide, kSide, 16);
    self->m_Canvas = mr::New<OE::Texture2D>(kSide, kSide, OE::TextureFormat::RGBA32, false);
    mr::Ref<OE::Texture2D> canvas = self->m_Canvas;
    // Stays 0 0 0 0 in the log if there is no camera or no target.
    OE::Color drawn(0, 0, 0, 0);
    if (camera && view)
    {
        camera->set_targetTexture(view);
        camera->Render();
        drawn = ReadBack(view, canvas);
        // Detaches the target again, since the texture is released at the end and the camera must
        // not go on drawing into it.
        camera->set_targetTexture(nullptr);
    }
    Say("Shipwright: the spyglass drew " + std::to_string(view ? view->get_width() : 0) + "x" + std::to_string(view ? view->get_height() : 0) +
        ", read back " + Bytes(drawn));

    // The texture and the material on the renderer.
    paint->SetTexture(mr::String::FromUtf8("_MainTex"), canvas);
    // From here on the object is drawn with the probe's material, which is why the material and
    // the canvas are held in fields beyond this coroutine.
    renderer->set_material(paint);
    Say("Shipwright: the renderer draws " + renderer->get_sharedMaterial()->get_name().ToUtf8() + " with texture " +
        (paint->GetTexture(mr::String::FromUtf8("_MainTex")) == canvas ? "the read-back canvas" : "another"));

    // A blit of the texture, read back: the texture's colour.
    mr::Ref<OE::RenderTexture> copy = OE::RenderTexture::GetTemporary(kSide, kSide, 0);
    // A second texture for reading back, so that the canvas stays unchanged as the colour to
    // compare with.
    mr::Ref<OE::Texture2D> check = mr::New<OE::Texture2D>(kSide, kSide, OE::TextureFormat::RGBA32, false);
    OE::Graphics::Blit(canvas, copy);
    const OE::Color copied = ReadBack(copy, check);
    Say("Shipwright: blit read back " + Bytes(copied) + ", the texture's colour within 2: " + Within2(copied, canvas->GetPixelBilinear(0.5f, 0.5f)));

    // A GL quad over the whole of a third target, in the unit square, read back.
    mr::Ref<OE::RenderTexture> sketch = OE::RenderTexture::GetTemporary(kSide, kSide, 0);
    const OE::Color ink(0.25f, 0.5f, 1.0f, 1.0f);
    bool passSet = false;
    if (self->colored && sketch)
    {
        // GL calls draw into the active target, so it is set before the quad.
        OE::RenderTexture::set_active(sketch);
        // LoadOrtho replaces the current matrices; the push here and the pop after the quad give
        // them back.
        OE::GL::PushMatrix();
        OE::GL::LoadOrtho();
        // Selects the shader pass the quad is drawn with, so it comes before the vertices.
        passSet = self->colored->SetPass(0);
        OE::GL::Begin(OE::GL::QUADS);
        OE::GL::Color(ink);
        // In LoadOrtho's space 0 to 1 spans the whole target, so these corners cover it and the
        // centre read below falls inside the ink, 64 128 255 255.
        OE::GL::Vertex3(0.0f, 0.0f, 0.0f);
        OE::GL::Vertex3(0.0f, 1.0f, 0.0f);
        OE::GL::Vertex3(1.0f, 1.0f, 0.0f);
        OE::GL::Vertex3(1.0f, 0.0f, 0.0f);
        OE::GL::End();
        OE::GL::PopMatrix();
    }
    const OE::Color sketched = ReadBack(sketch, check);
    Say(std::string("Shipwright: GL quad with the pass set ") + (passSet ? "yes" : "no") + ", read back " + Bytes(sketched) + ", the ink within 2: " +
        Within2(sketched, ink));

    // The ambient sky colour written and read back, then put back as it was.
    const OE::Color ambient = OE::RenderSettings::get_ambientSkyColor();
    OE::RenderSettings::set_ambientSkyColor(OE::Color(0.125f, 0.25f, 0.5f, 1.0f));
    const OE::Color written = OE::RenderSettings::get_ambientSkyColor();
    // Put back before the report, so the scene's lighting is changed only between these calls; the
    // last number logged reads the restored red.
    OE::RenderSettings::set_ambientSkyColor(ambient);
    Say("Shipwright: ambient sky colour written 0.125 0.25 0.5 1, read " + Number(written.r) + " " + Number(written.g) + " " + Number(written.b) +
        " " + Number(written.a) + ", put back " + Number(OE::RenderSettings::get_ambientSkyColor().r));

    // Every read-back is finished by now. Temporaries go back to the engine's pool, and the
    // colours above were copied out as plain values.
    OE::RenderTexture::ReleaseTemporary(view);
    OE::RenderTexture::ReleaseTemporary(copy);
    OE::RenderTexture::ReleaseTemporary(sketch);
}
} // namespace ShipwrightDetail

// Returning the enumerator from Start makes the engine run the steps as a coroutine; the wait at
// their beginning relies on that.
mr::Ref<System::Collections::IEnumerator> Shipwright::Start()
{
    return ShipwrightDetail::ShipwrightSteps(mr::Ref<Shipwright>(this));
}
} // namespace Brelloq::Demo

MR_DESCRIBE(Brelloq::Demo::Shipwright, c)
{
    using Brelloq::Demo::Shipwright;
    c.Name(Brelloq::Demo::kDemoAssembly, Brelloq::Demo::kDemoNamespace, "Shipwright");
    MR_FIELD(c, spyglass, mr::Public);
    MR_FIELD(c, colored, mr::Public);
    MR_FIELD(c, m_Hull, mr::Private);
    MR_FIELD(c, m_Paint, mr::Private);
    MR_FIELD(c, m_Canvas, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Start, mr::Private);
}
