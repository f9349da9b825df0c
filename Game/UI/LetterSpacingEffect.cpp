/*
 * Shifts the characters of a finished text mesh sideways. ModifyMesh exports the builder's
 * triangles into a list, ModifyVertices moves them there, and the list then replaces the builder's
 * content. ModifyVertices finds a character's vertices purely by its position in the text, so text
 * and mesh have to agree character by character. Changing the spacing marks the graphic's geometry
 * dirty, so that it is built again.
 */
#include "Game/UI/LetterSpacingEffect.h"

#include <cmath>

#include "Game/Localization/LocalizationManager.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/UI/Graphics/ShadowEffect.h"
#include "Managed/OndrelEngine/UI/Graphics/TextGraphic.h"

namespace Brelloq
{
namespace
{
// One character is a quad, exported as two triangles of three vertices.
constexpr int32_t kVerticesPerCharacter = 6;
} // namespace

void LetterSpacingEffect::ctor()
{
    letterSpacing = 0.0f;
    nonFiniteWarned = false;
    Base::ctor();
}

float LetterSpacingEffect::get_Spacing()
{
    return LocalizationManager::get_IsRightToLeft() ? 0.0f : letterSpacing;
}

void LetterSpacingEffect::set_Spacing(float value)
{
    // The check is against the stored value, not get_Spacing, so a value set while a right-to-left
    // language is applied is kept for later.
    if (value == letterSpacing)
        return;
    letterSpacing = value;
    if (OndrelEngine::Object::op_Implicit(get_targetGraphic()))
        get_targetGraphic()->MarkGeometryDirty();
}

float LetterSpacingEffect::AlignmentFactor(int32_t alignment)
{
    if (alignment < 0 || alignment > 8)
        return 0.0f;
    // The nine values form three rows of left, centre and right, so the remainder picks the
    // column: 7 % 3 is 1, which gives 0.5. Values out of range count as left.
    static constexpr float kFactors[3] = {0.0f, 0.5f, 1.0f};
    return kFactors[alignment % 3];
}

void LetterSpacingEffect::ModifyMesh(mr::Ref<OndrelEngine::UI::VertexHelper> builder)
{
    if (!IsActive())
        return;
    mr::Ref<VertexList> list = mr::New<VertexList>();
    OndrelEngine::UI::ShadowEffect::ExportTriangles(builder, list);
    ModifyVertices(list);
    OndrelEngine::UI::ShadowEffect::ReplaceWithTriangles(builder, list);
}

void LetterSpacingEffect::ModifyVertices(mr::Ref<VertexList> vertices)
{
    // Checked here as well as in ModifyMesh, because this method is public and can be called on
    // its own.
    if (!IsActive() || !vertices)
        return;
    mr::Ref<OndrelEngine::UI::TextGraphic> text = GetComponent<OndrelEngine::UI::TextGraphic>();
    if (!OndrelEngine::Object::op_Implicit(text))
    {
        OndrelEngine::Debug::LogWarning(mr::Ref<mr::Object>(u"LetterSpacingEffect: no text beside the effect"_ms), mr::Ref<OndrelEngine::Object>(this));
        return;
    }
    float spacing = get_Spacing();
    if (!std::isfinite(spacing))
    {
        // A spacing that is not a number would move every vertex to NaN and blank the text.
        if (!nonFiniteWarned)
        {
            nonFiniteWarned = true;
            OndrelEngine::Debug::LogWarning(mr::Ref<mr::Object>(u"LetterSpacingEffect: the letter spacing is not a finite number; 0 is used"_ms),
                mr::Ref<OndrelEngine::Object>(this));
        }
        spacing = 0.0f;
    }
    mr::String content = text->get_Text();
    if (mr::String::IsNullOrEmpty(content))
        return;
    // A spacing of 10 at font size 40 moves each character 4 units further than the one before it.
    const float letterOffset = spacing * static_cast<float>(text->get_FontSize()) / 100.0f;
    const float factor = AlignmentFactor(static_cast<int32_t>(text->get_Alignment()));
    const std::u16string_view units = content.View();
    const int64_t count = vertices->get_Count();
    // This raw pointer into the list's storage holds only as long as nothing is added to the list,
    // and the loop below changes positions alone.
    auto* items = reinterpret_cast<OndrelEngine::UIVertex*>(vertices->_items.get()->Elements());
    int64_t glyph = 0;
    size_t lineStart = 0;
    // The "<=" lets an empty last line through. The loop ends because lineStart becomes size + 1
    // after the last line.
    while (lineStart <= units.size())
    {
        size_t lineEnd = units.find(u'\n', lineStart);
        if (lineEnd == std::u16string_view::npos)
            lineEnd = units.size();
        const int64_t length = static_cast<int64_t>(lineEnd - lineStart);
        // Five centred characters with an offset of 4 spread over 16, so lineOffset is 8 and the
        // shifts are -8, -4, 0, 4 and 8. For an empty line the value is not used.
        const float lineOffset = factor * (letterOffset * static_cast<float>(length - 1));
        for (int64_t i = 0; i < length; ++i)
        {
            const int64_t first = kVerticesPerCharacter * (glyph + i);
            if (first + kVerticesPerCharacter > count)
                return;
            const float dx = letterOffset * static_cast<float>(i) - lineOffset;
            for (int64_t k = 0; k < kVerticesPerCharacter; ++k)
                items[first + k].position.x += dx;
        }
        // The line break counts as a character with six vertices of its own. In "ab\ncd" the "c"
        // is therefore character 3, and its vertices start at 18.
        glyph += length + 1;
        lineStart = lineEnd + 1;
    }
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::LetterSpacingEffect, c)
{
    using OndrelEngine::SerializeField;
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "LetterSpacingEffect");
    c.Implements<OndrelEngine::UI::IMeshModifier>();
    MR_FIELD(c, letterSpacing, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, nonFiniteWarned, mr::Private).NonSerialized();
    MR_CTOR(c, ctor);
    MR_PROPERTY(c, Spacing);
    MR_METHOD(c, ModifyMesh, mr::Public).Virtual();
    MR_METHOD(c, ModifyVertices, mr::Public);
    MR_STATIC_METHOD(c, AlignmentFactor, mr::Public);
}
