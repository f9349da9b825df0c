// TextMesh: the component that shows a string as geometry in the scene. It owns a hidden Mesh,
// fills it from a cached text generator scaled into its game object's space (y flipped, so that
// lines run down), and hands the mesh, and the font's material when the renderer has none, to
// the game object's MeshRenderer. Rebuilt after load, on change and after any font atlas rebuild.
// Main thread only.
#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/NamedPPtr.h"
#include "Runtime/Core/String.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"

class Mesh;

namespace TextRendering
{
class Font;
}

namespace TextRenderingPrivate
{
class TextMesh : public Component
{
public:
    typedef Component Super;
    static constexpr int kClassVersion = 3;

    explicit TextMesh(MemLabelId label);
    ~TextMesh() override;

    static Object* Produce(MemLabelId label, ObjectCreationMode mode);
    static void InitializeClass();
    static void CleanupClass();

    const TypeRecord* GetType() const override;
    void CleanupOnMainThread() override;
    void AfterLoad(int mode) override;
    void Reset() override;

    ONDREL_DECLARE_OBJECT_SERIALIZE(TextMesh)

    /// The owned mesh, made on first use.
    Mesh* GetMesh();
    /// m_Font when it resolves, else the built-in "Arial.ttf" font (null when there is none).
    TextRendering::Font* GetFont() const;
    /// Connects the mesh and (into an empty first slot) the font's material to the MeshRenderer.
    void SetupRenderer();
    /// Regenerates the mesh from the cached generator.
    void UpdateMesh();
    /// The generator-to-object matrix of the last update.
    const Matrix4x4f& GetTextMatrix() const { return m_TextMatrix; }

    const core::string& GetText() const { return m_Text; }
    void SetText(const core::string& text);
    void SetFont(int32_t fontInstanceID);
    void SetFontSize(int32_t size);
    void SetFontStyle(int32_t style);
    void SetCharacterSize(float size);
    void SetAlignment(int16_t alignment);
    void SetAnchor(int16_t anchor);
    void SetColor(ColorRGBA32 color);
    void SetRichText(bool rich);
    void SetOffsetZ(float offset);
    void SetLineSpacing(float spacing);
    void SetTabSize(float size);

    core::string m_Text;
    NamedPPtr<"Font"> m_Font;
    float m_OffsetZ = 0.0f;
    int16_t m_Alignment = 0;
    int16_t m_Anchor = 0;
    float m_CharacterSize = 1.0f;
    float m_LineSpacing = 1.0f;
    float m_TabSize = 4.0f;
    int32_t m_FontSize = 0;
    int32_t m_FontStyle = 0;
    ColorRGBA32 m_Color = ColorRGBA32(255, 255, 255, 255);
    bool m_RichText = true;

private:
    void Changed();

    Mesh* m_Mesh = nullptr;
    int32_t m_MeshID = 0;
    Matrix4x4f m_TextMatrix;
};

/// Rebuilds the mesh of every TextMesh (after a font atlas rebuild).
void RebuildAllTextMeshes();
} // namespace TextRenderingPrivate
