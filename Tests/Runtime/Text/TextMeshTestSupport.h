/*
 * Swaps the process-wide renderer factory, graphics device, capabilities, frame query and rebuild
 * announcer for the length of a test, and keeps the old values in members until TearDown writes
 * them back. SetUp makes the font last, so a non-null m_Font also tells TearDown that there is
 * something to undo. Tests attach components through Add and AddText, which record the ids for
 * teardown, and measure the resulting mesh with Span.
 */
#pragma once
// TextMesh tests' world: the object model with transforms, the real MeshRenderer, the TextMesh
// class with its "OnDidAddComponent" handler, FreeType, and a dynamic DejaVu Sans font at 16 with
// an atlas texture and a default material of its own. A recording device is installed unless a
// test installs another. Main thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/AddComponent.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextMesh.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Tests/Runtime/Camera/RendererTestSupport.h"
#include "Tests/Runtime/Text/TextTestSupport.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace TextMeshTesting
{
using TextRenderingPrivate::TextMesh;

// The frame count stands still at 1, so cached generators do not age while a test runs.
inline int32_t FrameOne()
{
    return 1;
}

class TextMeshFixture : public RendererTest::RendererFixture
{
public:
    void SetUp() override
    {
        // Must come before any global is changed: a skip here leaves m_Font null, and TearDown
        // then returns without restoring anything.
        if (!TextTest::fs::exists(TextTest::kDejaVu / "DejaVuSans.ttf"))
            GTEST_SKIP() << "the DejaVu fonts are not installed";
        RendererFixture::SetUp();
        m_SavedRendererFactory = ClassType::MeshRenderer.factory;
        ClassType::MeshRenderer.factory = &MeshRenderer::Produce;
        MessageHandler& handler = GetMessageHandler();
        handler.Cleanup();
        // The class initializers below stand between Initialize and ResolveCallbacks, so that
        // TextMesh's message handler is registered by the time the callbacks are resolved.
        handler.Initialize(&ClassType::Object, &m_Registry);
        Renderer::InitializeClass();
        MeshRenderer::InitializeClass();
        TextMesh::InitializeClass();
        handler.ResolveCallbacks();
        m_PreviousDevice = SetGfxDevice(&m_Device);
        // The whole structure is saved before two of its fields are overwritten, so one assignment
        // restores it.
        m_SavedCaps = GetGraphicsCaps();
        GetGraphicsCaps().updatesDynamicTexturesFromCPU = true;
        GetGraphicsCaps().maxTextureSize = 4096;
        m_PreviousFrame = TextRendering::SetFontFrameQuery(&FrameOne);
        m_PreviousAnnouncer = TextRendering::SetFontRebuildAnnouncer(nullptr);
        TextRendering::Font::InitializeClass();
        m_Font = MakeFont();
    }
    void TearDown() override
    {
        if (m_Font == nullptr)
            return;
        TextRendering::DestroyCachedGenerators();
        // Walks from the newest object to the oldest and looks each up by id, because one may
        // already be gone. Only text meshes are destroyed here, ahead of their class cleanup;
        // other types are passed over.
        for (auto id = m_Owned.rbegin(); id != m_Owned.rend(); ++id)
            if (Object* o = GetInstanceIDMap()->Find(*id))
                if (o->GetType() == &ClassType::TextMesh)
                    DestroyObjectHighLevel(o, true);
        TextMesh::CleanupClass();
        MeshRenderer::CleanupClass();
        RendererFixture::TearDown();
        // The loop above skipped the font, so its class is cleaned up only after the base teardown
        // has run.
        TextRendering::Font::CleanupClass();
        TextRendering::SetFontRebuildAnnouncer(m_PreviousAnnouncer);
        TextRendering::SetFontFrameQuery(m_PreviousFrame);
        GetGraphicsCaps() = m_SavedCaps;
        SetGfxDevice(m_PreviousDevice);
        ClassType::MeshRenderer.factory = m_SavedRendererFactory;
    }
    // Fills in the font data, names, atlas and material before AfterLoad, which then sees the font
    // as if it had just been read from storage.
    TextRendering::Font* MakeFont()
    {
        TextRendering::Font* font = Make<TextRendering::Font>(ClassType::Font);
        font->Reset();
        font->SetName("DejaVuSans.ttf");
        TextRendering::FontImpl& impl = font->GetImpl();
        impl.m_ConvertCase = TextRendering::kDynamicFontConvertCase;
        font->m_FontSize = 16;
        const std::vector<char> bytes = TextTest::ReadFontFile(TextTest::kDejaVu / "DejaVuSans.ttf");
        impl.m_FontData.assign(bytes.data(), bytes.data() + bytes.size());
        impl.m_FontNames.push_back(core::string("Arial"));
        Texture2D* texture = Make<Texture2D>(ClassType::Texture2D);
        texture->Reset();
        font->SetTexture(texture->GetInstanceID());
        Material* material = Make<Material>(ClassType::Material);
        font->SetDefaultMaterial(material->GetInstanceID());
        font->AfterLoad(3);
        return font;
    }
    // The cast is unchecked, so the type record passed in must be the one for T.
    template <class T>
    T* Add(GameObject& go, const TypeRecord& type)
    {
        Component* c = AddComponentInternal(go, &type, nullptr, nullptr, nullptr);
        m_Owned.push_back(c->GetInstanceID());
        return static_cast<T*>(c);
    }
    TextMesh* AddText(GameObject& go, const char* text)
    {
        TextMesh* t = Add<TextMesh>(go, ClassType::TextMesh);
        t->m_Text = text;
        t->SetFont(m_Font->GetInstanceID());
        return t;
    }
    // The x range and y range of the mesh's positions.
    static std::pair<Vector2f, Vector2f> Span(const Mesh& mesh)
    {
        std::vector<Vector3f> positions(mesh.GetVertexCount());
        mesh.GetVerticesCopy(positions.data());
        // The bounds start inverted so that the first vertex replaces both. The result is two
        // corners: first holds the smallest x and y, second the largest, so second.x - first.x is
        // the width. A mesh without vertices returns the inverted start values.
        Vector2f lo(1e9f, 1e9f), hi(-1e9f, -1e9f);
        for (const Vector3f& p : positions)
        {
            lo = Vector2f(std::min(lo.x, p.x), std::min(lo.y, p.y));
            hi = Vector2f(std::max(hi.x, p.x), std::max(hi.y, p.y));
        }
        return {lo, hi};
    }

    TextRendering::Font* m_Font = nullptr;
    ObjectFactory m_SavedRendererFactory = nullptr;
    // The device is a member, so TearDown has to install the previous one before the fixture is
    // destroyed.
    RecordingGfxDevice m_Device;
    GfxDevice* m_PreviousDevice = nullptr;
    GraphicsCaps m_SavedCaps;
    TextRendering::FontFrameQuery m_PreviousFrame = nullptr;
    TextRendering::FontRebuildAnnouncer m_PreviousAnnouncer = nullptr;
};
} // namespace TextMeshTesting
