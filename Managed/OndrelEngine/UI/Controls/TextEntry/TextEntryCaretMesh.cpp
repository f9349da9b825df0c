// TextEntryField: the caret object (a sibling drawn below the text graphic, kept on its rect) and
// its mesh: one thin quad for the caret, or one quad per line of the selection, rebuilt in the
// late before-render phase. Generator reads are bounds-checked as in the display code.
#include "Managed/OndrelEngine/UI/Controls/TextEntry/TextEntryField.h"

#include "Managed/OndrelEngine/CoreModule/Display.h"
#include "Managed/OndrelEngine/CoreModule/Screen.h"
#include "Managed/OndrelEngine/CoreModule/Texture.h"
#include "Managed/OndrelEngine/UI/Events/UiInputSource.h"
#include "Managed/OndrelEngine/UI/Layout/LayoutQuery.h"

namespace OndrelEngine::UI
{
namespace
{
// An index outside the list gives a default record instead of failing, so callers may pass indices
// the generator has not laid out.
UICharInfo CharAt(ListRef<UICharInfo> chars, int32_t i)
{
    return i >= 0 && i < chars->get_Count() ? chars->get_Item(i) : UICharInfo{};
}

// Same rule for lines: an unknown line gives a default record.
UILineInfo LineAt(ListRef<UILineInfo> lines, int32_t k)
{
    return k >= 0 && k < lines->get_Count() ? lines->get_Item(k) : UILineInfo{};
}
} // namespace

void TextEntryField::RunRebuildPhase(CanvasRebuildPhase phase)
{
    // The other phases pass without work, so the mesh is built once the late phase is reached.
    if (phase == CanvasRebuildPhase::LateBeforeRender)
        RebuildCaretMesh();
}

void TextEntryField::RebuildCaretMesh()
{
    if (!HidesNativeInput())
        return;
    // Made once: a caret object whose renderer cannot be found is not made again every frame.
    if (caretRenderer.ObjectStart() == nullptr && IsNull(caretRect) && !IsNull(textTarget))
    {
        // Both components are requested at construction, so the lookups further down can find them
        // on the new object.
        mr::Array<mr::Ref<System::Type>> types = mr::Array<mr::Ref<System::Type>>::New(2);
        types[0] = mr::TypeOf<RectTransform>();
        types[1] = mr::TypeOf<CanvasRenderer>();
        mr::Ref<GameObject> caret = mr::New<GameObject>(
            mr::String::Concat(get_transform()->get_name(), mr::String::FromUtf8(TextEntryText::kCaretSuffix)), types);
        caret->set_hideFlags(static_cast<HideFlags>(52));
        // Sharing the text's parent lets SyncCaretRect copy local values unchanged, and being
        // first among the siblings draws the caret beneath the text.
        caret->get_transform()->SetParent(textTarget->get_transform()->get_parent(), true);
        caret->get_transform()->SetAsFirstSibling();
        caret->set_layer(get_gameObject()->get_layer());
        caretRect = mr::As<RectTransform>(mr::Ref<mr::Object>::FromObject(caret->get_transform().ObjectStart()));
        // Has to be set before RefreshCaretMaterial, which does nothing without a renderer.
        caretRenderer = caret->GetComponent<CanvasRenderer>();
        RefreshCaretMaterial();
        // Keeps a layout group on the shared parent from treating the caret as one of its items
        // and moving it off the text.
        mr::Ref<LayoutElementComponent> exclusion =
            mr::As<LayoutElementComponent>(mr::Ref<mr::Object>::FromObject(caret->AddComponent(mr::TypeOf<LayoutElementComponent>()).ObjectStart()));
        if (exclusion.ObjectStart() != nullptr)
            exclusion->set_excludeFromLayout(true);
        SyncCaretRect();
    }
    if (caretRenderer.ObjectStart() == nullptr)
        return;
    // One mesh is made on first need and refilled on later rebuilds.
    if (caretMesh.ObjectStart() == nullptr)
        caretMesh = mr::New<Mesh>();
    FillCaretMesh(caretMesh);
    caretRenderer->SetMesh(caretMesh);
}

// Fills the mesh through a builder kept between calls. When the field is not being edited the
// builder stays empty and is still written, which wipes an earlier caret or selection from the
// mesh.
void TextEntryField::FillCaretMesh(mr::Ref<Mesh> mesh)
{
    if (caretBuilder.ObjectStart() == nullptr)
        caretBuilder = mr::New<VertexHelper>();
    mr::Ref<VertexHelper> builder = caretBuilder;
    builder->Clear();
    try
    {
        if (editing && !IsNull(textTarget))
        {
            // Snapping the origin yields the shift itself, which is then added to each corner so
            // the quads line up with pixels.
            const Vector2 offset = textTarget->SnapPointToPixel(Vector2(0.0f, 0.0f));
            if (!HasSelection())
                BuildCaretQuad(builder, offset);
            else
                BuildSelectionQuads(builder, offset);
        }
        builder->WriteToMesh(mesh);
    }
    catch (...)
    {
        // The builder outlives this call, so it is emptied on failure too; the exception still
        // reaches the caller.
        builder->Clear();
        throw;
    }
    builder->Clear();
}

// Makes the four vertices reused for the caret. BuildCaretQuad rewrites only their colour and
// position, so the other members keep these starting values.
void TextEntryField::PrepareCaretVertices()
{
    caretVertices = mr::Array<UIVertex>::New(4);
    for (int32_t i = 0; i < 4; ++i)
        caretVertices[i] = UIVertex::get_plainVertex();
}

// Draws the caret as one quad at the anchor index, then reports its place to the input source.
// Nothing is drawn or reported while caretShown is off or before the generator has any lines.
void TextEntryField::BuildCaretQuad(mr::Ref<VertexHelper> builder, Vector2 offset)
{
    if (!caretShown)
        return;
    if (caretVertices.ObjectStart() == nullptr)
        PrepareCaretVertices();
    // A negative thickness counts as zero.
    const float w = float(std::max(0, caretThickness));
    // The generator holds only the displayed part of the text, so the index is made relative to
    // its first character: anchor 12 with firstVisible 10 gives 2. An anchor before the visible
    // part gives 0.
    const int32_t i = std::max(0, AnchorWithComposition() - firstVisible);
    mr::Ref<TextGenerator> generator = textTarget->get_DrawGenerator();
    ListRef<UILineInfo> lines = generator->get_Lines();
    if (lines->get_Count() == 0)
        return;
    ListRef<UICharInfo> chars = generator->get_Characters();
    const float unit = textTarget->get_PixelsPerUnit();
    float x = i < chars->get_Count() ? CharAt(chars, i).cursorPos.x : 0.0f;
    // Generator positions are in pixels and the mesh is in local units: 120 at 2 pixels per unit
    // becomes 60.
    x /= unit;
    const float right = textTarget->get_rectTransform()->get_rect().get_xMax();
    // Stops the caret's left edge at the right edge of the text rectangle when the line runs
    // beyond it.
    if (x > right)
        x = right;
    const UILineInfo line = LineAt(lines, LineOfIndex(i, generator));
    // topY is the upper edge and the quad hangs down from it. With topY 40, height 20 and 2 pixels
    // per unit, it spans 20 down to 10.
    const float top = line.topY / unit;
    const float h = float(line.height) / unit;
    const Color32 colour = Color32::FromColor(get_caretTint());
    const Vector3 corners[4] = {Vector3(x, top - h, 0.0f), Vector3(x + w, top - h, 0.0f), Vector3(x + w, top, 0.0f), Vector3(x, top, 0.0f)};
    for (int32_t k = 0; k < 4; ++k)
    {
        // Edited as a copy, so it has to be written back into the array below.
        UIVertex v = caretVertices[k];
        v.color = colour;
        v.position = corners[k];
        if (offset.x != 0.0f || offset.y != 0.0f)
        {
            v.position.x += offset.x;
            v.position.y += offset.y;
        }
        caretVertices[k] = v;
    }
    builder->AddQuad(caretVertices);

    // The height turns the upward y into a distance from the top. Display 0, or an index outside
    // the display list, keeps the main screen's height.
    float screenHeight = float(Screen::get_height());
    mr::Ref<Canvas> canvas = textTarget->get_canvas();
    if (!IsNull(canvas))
    {
        const int32_t display = canvas->get_targetDisplay();
        mr::Array<mr::Ref<Display>> displays = Display::get_displays();
        if (display > 0 && displays.ObjectStart() != nullptr && display < displays.get_Length())
            screenHeight = float(displays[display]->get_renderingHeight());
    }
    // The caret's local coordinates, as the input method has always been told.
    if (mr::Ref<UiInputSource> source = ActiveInputSource(); source.ObjectStart() != nullptr)
        source->set_CompositionCursor(Vector2(x, screenHeight - top));
}

// Emits one quad for each line the selection touches. Anchor and focus may come in either order,
// and both are made relative to the first visible character.
void TextEntryField::BuildSelectionQuads(mr::Ref<VertexHelper> builder, Vector2 offset)
{
    const int32_t a = std::max(0, AnchorWithComposition() - firstVisible);
    const int32_t f = std::max(0, FocusWithComposition() - firstVisible);
    int32_t start = std::min(a, f);
    // The last selected character, inclusive: anchor 2 and focus 8 select 2 to 7.
    const int32_t last = std::max(a, f) - 1;
    mr::Ref<TextGenerator> generator = textTarget->get_DrawGenerator();
    ListRef<UILineInfo> lines = generator->get_Lines();
    if (lines->get_Count() == 0)
        return;
    ListRef<UICharInfo> chars = generator->get_Characters();
    const float unit = textTarget->get_PixelsPerUnit();
    const Rect rect = textTarget->get_rectTransform()->get_rect();
    const int32_t lineCount = lines->get_Count();
    const int32_t charCount = chars->get_Count();
    // The last index of a line: the next line's start less one, the visible count on the last.
    auto lineLast = [&](int32_t k) {
        k = std::max(0, k);
        return k + 1 < lineCount ? lines->get_Item(k + 1).startCharIdx - 1 : std::max(0, charCount - 1);
    };
    int32_t line = LineOfIndex(start, generator);
    int32_t lineEnd = lineLast(line);
    const Color32 colour = Color32::FromColor(selectionColor);
    const Vector2 kNoUV[4] = {Vector2(0, 0), Vector2(0, 0), Vector2(0, 0), Vector2(0, 0)};
    // Walks the characters but emits only at a line's end or the selection's end. With lines
    // starting at 0 and 5, selecting 2 to 7 gives one quad for 2 to 4 and one for 5 to 7. The
    // charCount test stops a selection that runs past the visible text.
    for (int32_t c = start; c <= last && c < charCount; ++c)
    {
        if (c != lineEnd && c != last)
            continue;
        const UILineInfo info = LineAt(lines, line);
        const float left = CharAt(chars, start).cursorPos.x / unit;
        const float top = info.topY / unit;
        const UICharInfo end = CharAt(chars, c);
        // The cursor position is the character's left edge, so its width is added to cover it
        // fully.
        float right = (end.cursorPos.x + end.charWidth) / unit;
        const float bottom = top - float(info.height) / unit;
        // A right edge falling outside the text rectangle, on either side, is moved to the
        // rectangle's right edge.
        if (right > rect.get_xMax() || right < rect.get_xMin())
            right = rect.get_xMax();
        const Vector3 corners[4] = {Vector3(left + offset.x, bottom + offset.y, 0.0f), Vector3(right + offset.x, bottom + offset.y, 0.0f),
            Vector3(right + offset.x, top + offset.y, 0.0f), Vector3(left + offset.x, top + offset.y, 0.0f)};
        // Four vertices and the triangles (n, n + 1, n + 2) and (n + 2, n + 3, n).
        builder->AppendQuad(corners, colour, kNoUV);
        // The next quad starts on the character after this one, on the next line.
        start = c + 1;
        ++line;
        lineEnd = lineLast(line);
    }
}

void TextEntryField::RefreshCaretMaterial()
{
    if (IsNull(textTarget) || caretRenderer.ObjectStart() == nullptr)
        return;
    // The slot has to exist before a material can be put at index 0.
    caretRenderer->set_materialCount(1);
    // Passing the default material through the text graphic gives the caret the same material
    // changes as the text.
    caretRenderer->SetMaterial(textTarget->ModifyMaterial(UiGraphic::get_defaultGraphicMaterial()), 0);
    // A white texture leaves the vertex colours as they are, so the caret and selection show their
    // own tints.
    caretRenderer->SetTexture(mr::Ref<Texture>::FromObject(Texture2D::get_whiteTexture().ObjectStart()));
}

void TextEntryField::SyncCaretRect()
{
    if (IsNull(textTarget) || IsNull(caretRect))
        return;
    mr::Ref<RectTransform> source = textTarget->get_rectTransform();
    // Compares first, so an unchanged rectangle is not written and the transform is not marked as
    // changed for nothing. One difference is enough to copy all eight values.
    if (caretRect->get_localPosition() == source->get_localPosition() && caretRect->get_localRotation() == source->get_localRotation() &&
        caretRect->get_localScale() == source->get_localScale() && caretRect->get_anchorMin() == source->get_anchorMin() &&
        caretRect->get_anchorMax() == source->get_anchorMax() && caretRect->get_anchoredPosition() == source->get_anchoredPosition() &&
        caretRect->get_sizeDelta() == source->get_sizeDelta() && caretRect->get_pivot() == source->get_pivot())
        return;
    caretRect->set_localPosition(source->get_localPosition());
    caretRect->set_localRotation(source->get_localRotation());
    caretRect->set_localScale(source->get_localScale());
    caretRect->set_anchorMin(source->get_anchorMin());
    caretRect->set_anchorMax(source->get_anchorMax());
    // Position and size are relative to the anchors, so they are copied after them.
    caretRect->set_anchoredPosition(source->get_anchoredPosition());
    caretRect->set_sizeDelta(source->get_sizeDelta());
    caretRect->set_pivot(source->get_pivot());
}
} // namespace OndrelEngine::UI
