/*
 * Keeps one private mesh per text component in step with the component's fields. The setters store
 * a value and go through Changed to UpdateMesh, which asks the shared generator cache for unscaled
 * geometry, works out a matrix from anchor, alignment and character size, and copies the
 * transformed result into the private mesh. SetupRenderer does the other half and links that mesh,
 * and if needed a material, to the renderer beside it. Class start-up registers the callback for a
 * newly added component and the function that refreshes the active texts; class clean-up withdraws
 * the refresher.
 */
#include "Runtime/Text/TextMesh.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/MatrixKernels.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Runtime/Utilities/Utf16String.h"

namespace TextRenderingPrivate
{
namespace
{
constexpr uint32_t kTextMeshHideFlags = 61;
constexpr TransferMetaFlags kFontStyleMetaFlag = 8388608;

void OnTextMeshDidAddComponent(Object* receiver, int, MessageData&)
{
    static_cast<TextMesh*>(receiver)->SetupRenderer();
}

// The constant is there for its initialiser, which attaches the factory, object size and class
// start-up and clean-up functions during static initialisation.
const bool kTextMeshAttached = AttachClassImplementation(ClassType::TextMesh,
    ClassImplementation{&TextMesh::Produce, static_cast<int32_t>(sizeof(TextMesh)), &TextMesh::InitializeClass, nullptr, &TextMesh::CleanupClass});

MeshRenderer* FindMeshRenderer(const GameObject* gameObject)
{
    if (gameObject == nullptr)
        return nullptr;
    Component* component = gameObject->QueryComponentByType(ClassType::MeshRenderer);
    return component != nullptr ? static_cast<MeshRenderer*>(component) : nullptr;
}

// Instance ID of the fallback font, shared by all TextMesh objects; 0 means not looked up yet.
// GetFont resolves the ID on each use, so no pointer to the font is held between calls.
int32_t g_BuiltinFontForTextMesh = 0;
[[maybe_unused]] const bool g_BuiltinFontForTextMeshForgotten = RegisterRunTimeIDCache(&g_BuiltinFontForTextMesh);
} // namespace

TextMesh::TextMesh(MemLabelId label) : Component(label), m_Text(label)
{
    m_TextMatrix.SetIdentity();
}

TextMesh::~TextMesh()
{
}

Object* TextMesh::Produce(MemLabelId label, ObjectCreationMode)
{
    return ONDREL_NEW(TextMesh, label)(label);
}

const TypeRecord* TextMesh::GetType() const
{
    return &ClassType::TextMesh;
}

void TextMesh::InitializeClass()
{
    GetMessageHandler().RegisterMessageCallback(&ClassType::TextMesh, kDidAddComponent, &OnTextMeshDidAddComponent, &ClassType::Component);
    TextRendering::SetTextMeshRefresher(&RebuildAllTextMeshes);
}

void TextMesh::CleanupClass()
{
    TextRendering::SetTextMeshRefresher(nullptr);
    g_BuiltinFontForTextMesh = 0;
}

void TextMesh::CleanupOnMainThread()
{
    // The mesh by its id: when every object is released at once it may have gone first.
    Object* mesh = m_MeshID != 0 && GetInstanceIDMap() != nullptr ? GetInstanceIDMap()->Find(m_MeshID) : nullptr;
    // Both fields are cleared before the mesh is destroyed, so the component is never left
    // pointing at a dead mesh.
    m_Mesh = nullptr;
    m_MeshID = 0;
    if (mesh != nullptr)
        DestroyObjectHighLevel(mesh, true);
    Component::CleanupOnMainThread();
}

// The layout fields alone are set here; text, font, font size, font style, colour and the rich
// text flag keep their values.
void TextMesh::Reset()
{
    Component::Reset();
    m_OffsetZ = 0.0f;
    m_Alignment = 0;
    m_Anchor = 0;
    m_CharacterSize = 1.0f;
    m_LineSpacing = 1.0f;
    m_TabSize = 4.0f;
}

void TextMesh::AfterLoad(int mode)
{
    Component::AfterLoad(mode);
    if (m_GameObject != nullptr && m_GameObject->IsActive())
    {
        SetupRenderer();
        UpdateMesh();
    }
}

Mesh* TextMesh::GetMesh()
{
    if (m_Mesh == nullptr)
    {
        m_Mesh = static_cast<Mesh*>(Mesh::Produce(kMemBaseObject, kCreateObjectDefault));
        // The ID has to be assigned before it is read into m_MeshID below, because
        // CleanupOnMainThread finds the mesh by that ID alone.
        Object::AllocateAndAssignInstanceID(m_Mesh);
        m_Mesh->Reset();
        m_Mesh->AfterLoad(4);
        m_Mesh->SetHideFlags(kTextMeshHideFlags);
        m_MeshID = m_Mesh->GetInstanceID();
    }
    return m_Mesh;
}

TextRendering::Font* TextMesh::GetFont() const
{
    Object* object = m_Font.Dereference();
    // The type is compared exactly, so a reference that resolves to another kind of object falls
    // through to the built-in font.
    if (object != nullptr && object->GetType() == &ClassType::Font)
        return static_cast<TextRendering::Font*>(object);
    if (g_BuiltinFontForTextMesh == 0)
        if (TextRendering::Font* builtin = TextRendering::GetBuiltinFont())
            g_BuiltinFontForTextMesh = builtin->GetInstanceID();
    Object* builtin = g_BuiltinFontForTextMesh != 0 ? PPtr<Object>(g_BuiltinFontForTextMesh).Dereference() : nullptr;
    return builtin != nullptr && builtin->GetType() == &ClassType::Font ? static_cast<TextRendering::Font*>(builtin) : nullptr;
}

void TextMesh::SetupRenderer()
{
    if (m_GameObject == nullptr || !m_GameObject->IsActive())
        return;
    MeshRenderer* renderer = FindMeshRenderer(m_GameObject);
    if (renderer == nullptr)
        return;
    renderer->SetMeshInstanceID(GetMesh()->GetInstanceID());
    // Only an existing, empty first slot is filled. A material already set stays, even when
    // SetFont switches to another font.
    if (renderer->GetMaterialCount() >= 1 && renderer->GetMaterial(0) == 0)
        if (TextRendering::Font* font = GetFont())
            renderer->SetMaterial(font->GetDefaultMaterial(), 0);
}

void TextMesh::UpdateMesh()
{
    TextRendering::Font* font = GetFont();
    const Utf16String text = Utf16String::FromUtf8(m_Text.c_str(), kMemTempAlloc);
    // Flags 0 means no snapping and wrap width 0 means no wrapping. The generator belongs to the
    // cache and may serve several components, so it is only read here and not kept.
    TextRendering::TextMeshGenerator* generator = TextRendering::GetTextMeshGenerator(text.data(), text.length(),
        font != nullptr ? &font->GetImpl() : nullptr, m_Anchor, m_Alignment, m_RichText, 0, m_Color, m_FontSize, 0.0f, m_TabSize,
        m_LineSpacing, 1.0f, m_FontStyle);
    Mesh* mesh = GetMesh();
    if (generator == nullptr || generator->GetMesh() == nullptr)
    {
        // An emptied mesh keeps the previous text from staying visible when no font could be
        // found.
        mesh->Clear(false);
        return;
    }
    const float w = generator->GetRect().width, h = generator->GetRect().height;
    // The unusual rectangle turns the anchor into a shift around the origin: width -w gives an x
    // of 0, -w/2 or -w, and height 2h gives a y of 0, h/2 or h. With w = 40, h = 10 and anchor 4
    // the offset is (-20, 5).
    const Vector2f offset = generator->GetAnchorOffset(Rectf{0.0f, 0.0f, -w, 2.0f * h});
    float x = offset.x;
    // Centred lines lie around x = 0 and right-aligned ones end there, so w/2 or w is added to
    // bring the left edge back to 0. Centred lines in the example above give x = -20 + 20 = 0. The
    // generator's alignment is read, not m_Alignment, because a requested 3 may have been resolved
    // to a side there.
    if (generator->m_Alignment == 1)
        x = offset.x + w * 0.5f;
    else if (generator->m_Alignment == 2)
        x = offset.x + w;
    const float pixelScale = font != nullptr ? font->GetImpl().m_PixelScale : 0.1f;
    // A pixel scale of 0.1 and a character size of 2 give c = 0.2, so 10 layout units become 2
    // object units.
    const float c = pixelScale * m_CharacterSize;
    Matrix4x4f translation, scale;
    translation.SetTranslate(Vector3f(x * c, offset.y * c, m_OffsetZ));
    scale.SetScale(Vector3f(c, -c, c));
    // The scale applies before the translation, which is why x and offset.y were already
    // multiplied by c, while m_OffsetZ stays in object units.
    MultiplyMatrices4x4(translation, scale, m_TextMatrix);
    mesh->CopyTransformed(*generator->GetMesh(), m_TextMatrix);
    AABB bounds;
    TransformAABB(generator->GetMesh()->GetLocalAABB(), m_TextMatrix, bounds);
    mesh->SetLocalAABB(bounds);
    // Also reaches a renderer that was added after SetupRenderer last ran.
    if (MeshRenderer* renderer = FindMeshRenderer(m_GameObject))
        renderer->SetMeshInstanceID(mesh->GetInstanceID());
}

// Rebuilds at once, without comparing old and new values. On an inactive object the new value is
// stored and the mesh stays as it was.
void TextMesh::Changed()
{
    if (m_GameObject != nullptr && m_GameObject->IsActive())
        UpdateMesh();
}

void TextMesh::SetText(const core::string& text)
{
    m_Text = text;
    Changed();
}
void TextMesh::SetFont(int32_t fontInstanceID)
{
    m_Font.instanceID = fontInstanceID;
    SetupRenderer();
    Changed();
}
// 0 means the font's own size; for a font that is not dynamic the generator replaces any value by
// 0.
void TextMesh::SetFontSize(int32_t size)
{
    m_FontSize = size;
    Changed();
}
void TextMesh::SetFontStyle(int32_t style)
{
    m_FontStyle = style;
    Changed();
}
// Character size, like the z offset, enters only the matrix in UpdateMesh, so a generator still in
// the cache can be used again without a new layout.
void TextMesh::SetCharacterSize(float size)
{
    m_CharacterSize = size;
    Changed();
}
void TextMesh::SetAlignment(int16_t alignment)
{
    m_Alignment = alignment;
    Changed();
}
// Anchors 0 to 8 count row by row from the upper left: 5 is the middle row, right column.
void TextMesh::SetAnchor(int16_t anchor)
{
    m_Anchor = anchor;
    Changed();
}
void TextMesh::SetColor(ColorRGBA32 color)
{
    m_Color = color;
    Changed();
}
void TextMesh::SetRichText(bool rich)
{
    m_RichText = rich;
    Changed();
}
void TextMesh::SetOffsetZ(float offset)
{
    m_OffsetZ = offset;
    Changed();
}
void TextMesh::SetLineSpacing(float spacing)
{
    m_LineSpacing = spacing;
    Changed();
}
// The generator cuts off the fraction: 4.9 counts as 4 spaces, and 0 or less as 0.
void TextMesh::SetTabSize(float size)
{
    m_TabSize = size;
    Changed();
}

template <class TransferFunction>
void TextMesh::Transfer(TransferFunction& transfer)
{
    Component::Transfer(transfer);
    // Reading and writing share this one sequence, so moving, adding or removing a field changes
    // the stored format.
    transfer.SetVersion(kClassVersion);
    transfer.Transfer(m_Text, "m_Text");
    transfer.Transfer(m_OffsetZ, "m_OffsetZ");
    transfer.Transfer(m_CharacterSize, "m_CharacterSize");
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_Anchor, "m_Anchor");
    transfer.Transfer(m_Alignment, "m_Alignment");
    transfer.Transfer(m_TabSize, "m_TabSize");
    transfer.Transfer(m_FontSize, "m_FontSize");
    transfer.Transfer(m_FontStyle, "m_FontStyle", kFontStyleMetaFlag);
    transfer.Transfer(m_RichText, "m_RichText");
    transfer.Align();
    transfer.Transfer(m_Font, "m_Font");
    transfer.Transfer(m_Color, "m_Color");
}

ONDREL_IMPLEMENT_OBJECT_SERIALIZE(TextMesh)

template void TextMesh::Transfer<BinaryWriteTransfer>(BinaryWriteTransfer&);
template void TextMesh::Transfer<BinaryReadTransfer>(BinaryReadTransfer&);
template void TextMesh::Transfer<ReferenceRemapTransfer>(ReferenceRemapTransfer&);
template void TextMesh::Transfer<TypeTreeBuildTransfer>(TypeTreeBuildTransfer&);
template void TextMesh::Transfer<TypeTreeCheckedReadTransfer>(TypeTreeCheckedReadTransfer&);

// UpdateMesh accepts a cached generator with equal settings, so new glyph coordinates reach the
// meshes only if the generator cache was emptied before this call.
void RebuildAllTextMeshes()
{
    dynamic_array<Object*> meshes(kMemTempAlloc);
    Object::FindObjectsOfType(&ClassType::TextMesh, meshes, true);
    for (Object* object : meshes)
    {
        TextMesh* textMesh = static_cast<TextMesh*>(object);
        if (textMesh->GetGameObject() != nullptr && textMesh->GetGameObject()->IsActive())
            textMesh->UpdateMesh();
    }
}
} // namespace TextRenderingPrivate
