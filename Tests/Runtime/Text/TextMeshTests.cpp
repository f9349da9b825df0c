// TextMesh on a game object with a MeshRenderer: the mesh and the font's material handed to the
// renderer (also when the renderer comes later), the scale and flip into the object's space,
// alignment from the anchor, and the stored form.
#include <gtest/gtest.h>

#include <algorithm>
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
#include "Tests/Runtime/BaseClasses/ObjectTransferVia.h"
#include "Tests/Runtime/Camera/RendererTestSupport.h"
#include "Tests/Runtime/Serialize/CheckedReadTestSupport.h"
#include "Tests/Runtime/Text/TextMeshTestSupport.h"

namespace
{
using TextRenderingPrivate::TextMesh;
using TextMeshTest = TextMeshTesting::TextMeshFixture;

struct TextMeshTypeName
{
    static constexpr const char* kTypeName = "TextMesh";
};
} // namespace

TEST_F(TextMeshTest, RendererGetsTheMeshAndTheFontMaterial)
{
    GameObject* go = MakeGameObject("sign");
    TextMesh* text = AddText(*go, "Brelloq");
    MeshRenderer* renderer = Add<MeshRenderer>(*go, ClassType::MeshRenderer);
    // One slot with no material assigned: SetupRenderer is expected to fill it with the font's
    // default material.
    renderer->SetMaterialCount(1);
    text->SetupRenderer();
    EXPECT_EQ(renderer->GetMeshInstanceID(), text->GetMesh()->GetInstanceID());
    EXPECT_EQ(renderer->GetMaterial(0), m_Font->GetDefaultMaterial());

    // A renderer added later hears "OnDidAddComponent"; one with a material keeps it.
    GameObject* other = MakeGameObject("other");
    TextMesh* later = AddText(*other, "x");
    Material* own = Make<Material>(ClassType::Material);
    MeshRenderer* second = Add<MeshRenderer>(*other, ClassType::MeshRenderer);
    // SetupRenderer has not been called for this object, so the mesh can only have arrived through
    // the message sent when the renderer was added.
    EXPECT_EQ(second->GetMeshInstanceID(), later->GetMesh()->GetInstanceID());
    second->SetMaterialCount(1);
    second->SetMaterial(own->GetInstanceID(), 0);
    // Runs the setup again with the slot already taken; the renderer's own material must not give
    // way to the font's.
    later->SetupRenderer();
    EXPECT_EQ(second->GetMaterial(0), own->GetInstanceID());
}

TEST_F(TextMeshTest, ScaleFlipAndAlignment)
{
    GameObject* go = MakeGameObject("sign");
    TextMesh* text = AddText(*go, "Brelloq");
    // Builds the mesh explicitly for the first measurement. The later steps call only setters
    // before GetMesh, so they also check that a changed property reaches the mesh without this
    // call.
    text->UpdateMesh();
    const auto one = Span(*text->GetMesh());
    EXPECT_GT(one.first.x, -0.1f) << "left-aligned from the origin";
    EXPECT_LE(one.second.y, 0.05f) << "upper anchor: the text lies below the origin (y up)";
    // Pixel scale 0.1: a 16-pixel line is about 1.6 units tall at character size 1.
    EXPECT_NEAR(one.second.x - one.first.x, 0.1f * text->GetMesh()->GetLocalAABB().m_Extent.x * 20.0f, 3.0f);
    text->SetCharacterSize(2.0f);
    const auto two = Span(*text->GetMesh());
    // Compares edges rather than widths, which also fixes the origin as the center of scaling: a
    // right edge at 3 must move to 6, not merely end up twice as far from the left one.
    EXPECT_NEAR(two.second.x, 2.0f * one.second.x, 1e-4f) << "character size 2 doubles positions";
    EXPECT_NEAR(two.first.y, 2.0f * one.first.y, 1e-4f);

    // Two lines run downwards in the object.
    text->SetCharacterSize(1.0f);
    text->SetText("a\nb");
    std::vector<Vector3f> positions(text->GetMesh()->GetVertexCount());
    text->GetMesh()->GetVerticesCopy(positions.data());
    // Each character takes four vertices, the newline too: a has 0 to 3, the newline 4 to 7 and b
    // 8 to 11. Vertex 8 is therefore the first corner of b, compared with the same corner of a.
    EXPECT_LT(positions[8].y, positions[0].y);

    // Alignment 3 with the middle-right anchor aligns right: the text ends at the origin.
    text->SetText("Brelloq");
    // Anchor 5 is row 1, column 2 of a three-by-three grid, so alignment 3 resolves to 2, which is
    // right.
    text->SetAnchor(5);
    text->SetAlignment(3);
    const auto right = Span(*text->GetMesh());
    EXPECT_NEAR(right.second.x, 0.0f, 0.15f);
    EXPECT_LT(right.first.x, -0.5f);
    // Bottom and top cancel out when the text is centered, as -0.8 and 0.8 would. The tolerance of
    // 0.6 on the sum lets the center lie up to 0.3 from the origin.
    EXPECT_NEAR(right.first.y + right.second.y, 0.0f, 0.6f) << "middle row: around the origin";
}

TEST_F(TextMeshTest, StoredForm)
{
    GameObject* go = MakeGameObject("sign");
    TextMesh* text = AddText(*go, "Stored");
    text->m_FontStyle = 2;
    text->m_Anchor = 4;
    ObjectTransferVia<TextMeshTypeName> via{text};
    StoredObject stored = Store(via);
    EXPECT_EQ(stored.tree.Root().GetNode().m_Version, 3);
    const char* const names[] = {"m_GameObject", "m_Text", "m_OffsetZ", "m_CharacterSize", "m_LineSpacing", "m_Anchor", "m_Alignment",
        "m_TabSize", "m_FontSize", "m_FontStyle", "m_RichText", "m_Font", "m_Color"};
    // Steps through the root's children side by side with the list, so a renamed, missing or
    // reordered field fails at its own name. The null check after the loop catches an extra field
    // at the end.
    TypeTreeCursor field = stored.tree.Root().Children();
    for (const char* name : names)
    {
        // An assertion rather than an expectation, because the lines after it read from the
        // cursor.
        ASSERT_FALSE(field.IsNull()) << name;
        EXPECT_STREQ(field.Name(), name);
        field = field.Next();
    }
    EXPECT_TRUE(field.IsNull());
    // Masks a single bit, so other flags on the field do not affect the check.
    EXPECT_EQ(stored.tree.Root().FindChild("m_FontStyle").GetNode().m_MetaFlag & 8388608u, 8388608u);
    EXPECT_STREQ(stored.tree.Root().FindChild("m_Anchor").Type(), "SInt16");
    TextMesh* read = Make<TextMesh>(ClassType::TextMesh);
    ObjectTransferVia<TextMeshTypeName> readVia{read};
    CheckedRead(stored.tree, stored.bytes, readVia);
    EXPECT_EQ(read->GetText(), "Stored");
    EXPECT_EQ(read->m_FontStyle, 2);
    EXPECT_EQ(read->m_Anchor, 4);
    // The font reference is compared by instance id: the object read back must name the fixture's
    // font, not a copy.
    EXPECT_EQ(read->m_Font.instanceID, m_Font->GetInstanceID());
}
