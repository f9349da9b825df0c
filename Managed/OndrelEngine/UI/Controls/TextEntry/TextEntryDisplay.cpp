// TextEntryField: the shown text (the value with the composition spliced in, or mask
// characters), the window of it that fits the rectangle around the caret, the line and character
// queries on a laid-out text, pointer hit-testing and drag selection with its auto-scroll.
// Every read of a generator's records is bounds-checked: after a failed population the records
// need not match the text, and an index outside answers the same fallback as an empty layout.
#include "Managed/OndrelEngine/UI/Controls/TextEntry/TextEntryField.h"

#include "Managed/OndrelEngine/CoreModule/Math/Ray.h"
#include "Managed/OndrelEngine/CoreModule/Time.h"
#include "Managed/OndrelEngine/UI/Events/EventRecords.h"
#include "Managed/OndrelEngine/UI/Events/UiEventSystem.h"
#include "Managed/OndrelEngine/UIModule/RectTransformUtility.h"

namespace OndrelEngine::UI
{
namespace
{
// Takes both lists from the generator once, so a chain of queries works on the same records
// without fetching them again. With a null generator both lists stay null and the counts read as
// 0.
struct Layout
{
    ListRef<UICharInfo> chars;
    ListRef<UILineInfo> lines;

    explicit Layout(mr::Ref<TextGenerator> generator)
    {
        if (generator.ObjectStart() == nullptr)
            return;
        chars = generator->get_Characters();
        lines = generator->get_Lines();
    }
    int32_t CharCount() const { return chars.ObjectStart() != nullptr ? chars->get_Count() : 0; }
    // The generator keeps one character record more than the text has characters, for the caret
    // place after the last one. 5 records mean 4 characters, and no records give 0 instead of -1.
    int32_t VisibleCount() const { return std::max(0, CharCount() - 1); }
    int32_t LineCount() const { return lines.ObjectStart() != nullptr ? lines->get_Count() : 0; }
    UICharInfo Char(int32_t i) const { return i >= 0 && i < CharCount() ? chars->get_Item(i) : UICharInfo{}; }
    UILineInfo Line(int32_t k) const { return k >= 0 && k < LineCount() ? lines->get_Item(k) : UILineInfo{}; }
    int32_t LineOf(int32_t index) const
    {
        const int32_t count = LineCount();
        for (int32_t k = 0; k + 1 < count; ++k)
            if (lines->get_Item(k + 1).startCharIdx > index)
                return k;
        return std::max(0, count - 1);
    }
    int32_t First(int32_t line) const
    {
        const int32_t count = LineCount();
        return count > 0 ? lines->get_Item(std::clamp(line, 0, count - 1)).startCharIdx : 0;
    }
    int32_t Last(int32_t line) const
    {
        line = std::max(0, line);
        if (line + 1 < LineCount())
            return lines->get_Item(line + 1).startCharIdx - 1;
        return VisibleCount();
    }
};

// Clears the flag on every way out of RefreshDisplay, an exception included. A flag left set would
// make later refreshes return at once.
struct DisplayGuard
{
    bool& flag;
    ~DisplayGuard() { flag = false; }
};
} // namespace

int32_t TextEntryField::LineOfIndex(int32_t index, mr::Ref<TextGenerator> generator)
{
    return Layout(generator).LineOf(index);
}

int32_t TextEntryField::LineFirstIndex(mr::Ref<TextGenerator> generator, int32_t line)
{
    return Layout(generator).First(line);
}

int32_t TextEntryField::LineLastIndex(mr::Ref<TextGenerator> generator, int32_t line)
{
    return Layout(generator).Last(line);
}

// Rebuilds the shown string from the value and hands it to textTarget. This method is also
// registered as a geometry callback on that same target, so refreshingDisplay turns away a nested
// call that arrives while the target is being changed.
void TextEntryField::RefreshDisplay()
{
    if (IsNull(textTarget) || IsNull(textTarget->get_Font()) || refreshingDisplay)
        return;
    refreshingDisplay = true;
    DisplayGuard guard{refreshingDisplay};

    if (textValue.ObjectStart() == nullptr)
        textValue = mr::String::Empty();
    const mr::String composition = PendingComposition();
    mr::String full = textValue;
    if (composition.get_Length() > 0)
    {
        // The composition goes in at the anchor: value "abcd", anchor 2 and composition "xy" give
        // "abxycd". The clamp keeps both Substring calls inside the value.
        const int32_t at = std::clamp(anchorIndex, 0, textValue.get_Length());
        full = mr::String::Concat(textValue.Substring(0, at), composition, textValue.Substring(at));
    }
    // The mask has as many characters as the text it hides, so caret and window indices mean the
    // same in both.
    mr::String shown = inputType == TextInputKind::MaskedInput ? mr::String::New(asteriskChar, full.get_Length()) : full;
    const bool empty = full.get_Length() == 0;
    if (!IsNull(emptyHint))
        emptyHint->set_enabled(empty);
    // Outside editing the window starts from the whole value again, so a field that was scrolled
    // shows its beginning once editing ends.
    if (!editing)
    {
        firstVisible = 0;
        visibleEnd = textValue.get_Length();
    }
    if (!empty)
    {
        const Rect area = textTarget->get_rectTransform()->get_rect();
        TextGenerationSettings settings = textTarget->BuildGenerationSettings(Vector2(area.get_width(), area.get_height()));
        // ScrollToIndex measures characters and lines on both sides of the window, so the layout
        // needs records for text that does not fit the rectangle.
        settings.allowOutOfBounds = true;
        if (inputGenerator.ObjectStart() == nullptr)
            inputGenerator = mr::New<TextGenerator>();
        inputGenerator->PopulateWithErrors(shown, settings, mr::Ref<Object>(get_gameObject()));
        // The focus with the composition fetched above (one fetch per refresh).
        ScrollToIndex(std::clamp(focusIndex + composition.get_Length(), 0, textValue.get_Length()));
        // The window was computed against the value, while the shown text can be longer by the
        // composition. Clamping the end to at least the start keeps the Substring length from
        // going negative.
        const int32_t length = shown.get_Length();
        const int32_t from = std::clamp(firstVisible, 0, length);
        const int32_t to = std::clamp(visibleEnd, from, length);
        if (from > 0 || to < length)
        {
            // The source is compared by identity, not content. The plain value keeps its object
            // between refreshes, so an unmoved window reuses its string instead of cutting a new
            // one.
            if (shownSource.ObjectStart() != shown.ObjectStart() || shownWindow.ObjectStart() == nullptr || shownFrom != from || shownTo != to)
            {
                shownWindow = shown.Substring(from, to - from);
                shownSource = shown;
                shownFrom = from;
                shownTo = to;
            }
            shown = shownWindow;
        }
        RestartCaretBlink();
    }
    // The target gets only the window, so indices from its draw generator count from firstVisible.
    // The pointer handlers add firstVisible back.
    textTarget->set_Text(shown);
    RequestCaretRebuild();
}

// Moves firstVisible and visibleEnd as little as needed to bring the caret into view: by whole
// lines in a multi-line field, by character widths otherwise. A layout without lines leaves the
// window as it was.
void TextEntryField::ScrollToIndex(int32_t caret)
{
    const Layout layout(inputGenerator);
    const int32_t lineCount = layout.LineCount();
    if (lineCount < 1)
        return;
    const Rect extents = inputGenerator->get_rectExtents();
    const float w = extents.get_width();
    const float h = extents.get_height();
    if (IsMultiLine())
    {
        // Heights fall down the text, so a bottom is the top minus the height. The last line gets
        // its leading back, as the space below it need not fit: top 100, height 20 and leading 4
        // give 84 instead of 80.
        auto bottom = [&](int32_t k) {
            const UILineInfo line = layout.Line(k);
            return line.topY - float(line.height) + (k == lineCount - 1 ? line.leading : 0.0f);
        };
        const int32_t caretLine = layout.LineOf(caret);
        if (caret > visibleEnd)
        {
            visibleEnd = layout.Last(caretLine);
            const float b = bottom(caretLine);
            int32_t start = caretLine;
            while (start > 0 && layout.Line(start - 1).topY - b <= h)
                --start;
            firstVisible = layout.First(start);
            return;
        }
        if (caret < firstVisible)
            firstVisible = layout.First(caretLine);
        int32_t start = layout.LineOf(firstVisible);
        int32_t end = start;
        const float top = layout.Line(start).topY;
        float b = bottom(start);
        // Lines are added downwards from the first visible one. After a break, b is the bottom of
        // the line that did not fit, so the upward loop below stops at once. Lines are added above
        // only when the text's last line was reached, which fills room freed by a shorter text.
        while (end < lineCount - 1)
        {
            b = bottom(end + 1);
            if (top - b > h)
                break;
            ++end;
        }
        visibleEnd = layout.Last(end);
        while (start > 0 && layout.Line(start - 1).topY - b <= h)
            --start;
        firstVisible = layout.First(start);
        return;
    }
    const int32_t visibleCount = layout.VisibleCount();
    if (visibleEnd > visibleCount)
        visibleEnd = visibleCount;
    float sum = 0.0f;
    // The window is refitted to end at the caret, summing widths leftwards. With widths of 10, w
    // 35 and caret 8, characters 7, 6 and 5 fit and firstVisible becomes 5. A caret exactly at the
    // end is refitted too while text is hidden on the left, so deleting there brings earlier
    // characters back.
    if (caret > visibleEnd || (caret == visibleEnd && firstVisible > 0))
    {
        visibleEnd = caret;
        int32_t k = caret - 1;
        while (k >= 0 && sum + layout.Char(k).charWidth <= w)
        {
            sum += layout.Char(k).charWidth;
            --k;
        }
        firstVisible = k + 1;
    }
    else
    {
        if (caret < firstVisible)
            firstVisible = caret;
        // Emptying the window makes the loop below measure it afresh from firstVisible, with sum
        // still at 0.
        visibleEnd = firstVisible;
    }
    // Continues from the width already summed above. The character that would pass w stays out of
    // the window.
    while (visibleEnd < visibleCount)
    {
        sum += layout.Char(visibleEnd).charWidth;
        if (sum > w)
            break;
        ++visibleEnd;
    }
}

// Both ends of the window count as visible, as a caret can stand after the last shown character.
bool TextEntryField::SelectionInView()
{
    const int32_t anchor = AnchorWithComposition();
    const int32_t focus = FocusWithComposition();
    return firstVisible <= anchor && firstVisible <= focus && visibleEnd >= anchor && visibleEnd >= focus;
}

// Answers -1 for a point above the first line and the line count for one below the last;
// IndexAtPoint turns these into the start and end of the text. The point is scaled by the pixels
// per unit because line records are in the generator's pixels.
int32_t TextEntryField::LineAtHeight(Vector2 point, mr::Ref<TextGenerator> generator)
{
    if (!IsMultiLine())
        return 0;
    const Layout layout(generator);
    const float y = point.y * textTarget->get_PixelsPerUnit();
    float lastBottom = 0.0f;
    const int32_t count = layout.LineCount();
    for (int32_t k = 0; k < count; ++k)
    {
        const UILineInfo line = layout.Line(k);
        // A point in the gap between two lines goes to the nearer one. With the previous bottom at
        // 84 and this top at 80 the border is 82: 83 picks the line above, 81 this one.
        if (y > line.topY)
            return y > line.topY + (line.topY - lastBottom) * -0.5f ? k - 1 : k;
        lastBottom = line.topY - float(line.height);
        if (y > lastBottom)
            return k;
    }
    return count;
}

// The answer counts from the start of the drawn window, not of the value, since it reads the
// target's draw generator.
int32_t TextEntryField::IndexAtPoint(Vector2 point)
{
    if (IsNull(textTarget))
        return 0;
    mr::Ref<TextGenerator> generator = textTarget->get_DrawGenerator();
    const Layout layout(generator);
    if (layout.LineCount() == 0)
        return 0;
    const int32_t line = LineAtHeight(point, generator);
    if (line < 0)
        return 0;
    if (line >= layout.LineCount())
        return layout.VisibleCount();
    const float unit = textTarget->get_PixelsPerUnit();
    const int32_t last = layout.Last(line);
    for (int32_t j = layout.First(line); j < last && j < layout.VisibleCount(); ++j)
    {
        const UICharInfo info = layout.Char(j);
        const float x = info.cursorPos.x / unit;
        // Picks the character whose left edge is nearer than its right edge. With x 10 and width
        // 8, point 13 gives this character and 15 moves on to the next. A point left of the line
        // gives its first index.
        if (point.x - x < x + info.charWidth / unit - point.x)
            return j;
    }
    return last;
}

// One gate for pressing and for all drag handlers. Past it textTarget is present, which
// PointerInText relies on, and no touch keyboard is held.
bool TextEntryField::CanDragSelect(mr::Ref<PointerEventRecord> record)
{
    return IsActive() && CanInteract() && record->button == PointerButton::Left && !IsNull(textTarget) && keyboard.ObjectStart() == nullptr;
}

Vector2 TextEntryField::PointerInText(mr::Ref<PointerEventRecord> record)
{
    Vector2 local(0.0f, 0.0f);
    RectTransformUtility::ScreenPointToLocalPointInRectangle(textTarget->get_rectTransform(), record->position, record->get_pressCamera(), local);
    return local;
}

// A target without a canvas gets its point back unchanged, and a canvas without a camera answers
// (0, 0).
Vector2 TextEntryField::ScreenPointToTextLocal(Vector2 screenPoint)
{
    if (IsNull(textTarget))
        return screenPoint;
    mr::Ref<Canvas> canvas = textTarget->get_canvas();
    if (IsNull(canvas))
        return screenPoint;
    Vector3 q(0.0f, 0.0f, 0.0f);
    if (canvas->get_renderMode() == RenderMode::ScreenSpaceOverlay)
    {
        // On an overlay canvas screen pixels serve directly as world coordinates. Other canvases
        // need a ray from the camera onto the plane of the text.
        q = Vector3(screenPoint.x, screenPoint.y, 0.0f);
    }
    else
    {
        mr::Ref<Camera> camera = canvas->get_worldCamera();
        if (IsNull(camera))
            return Vector2(0.0f, 0.0f);
        mr::Ref<Transform> t = textTarget->get_transform();
        const Ray ray = camera->ScreenPointToRay(Vector3(screenPoint.x, screenPoint.y, 0.0f));
        Plane plane(t->get_forward(), t->get_position());
        float distance = 0.0f;
        plane.Raycast(ray, distance);
        q = ray.GetPoint(distance);
    }
    const Vector3 local = textTarget->get_transform()->InverseTransformPoint(q);
    return Vector2(local.x, local.y);
}

void TextEntryField::OnPointerPressed(mr::Ref<PointerEventRecord> record)
{
    if (!CanDragSelect(record))
        return;
    mr::Ref<UiEventSystem> hub = UiEventSystem::get_Current();
    if (!IsNull(hub))
        hub->SelectObject(get_gameObject(), record);
    // Taken before the base handler runs. A press that only starts editing must not place a caret,
    // because StartEditingNow sets the selection itself later in the frame.
    const bool wasEditing = editing;
    InteractiveControl::OnPointerPressed(record);
    // With a touch keyboard the press only asks for editing through OnSelected and returns before
    // any caret is placed.
    if (TouchScreenKeyboard::get_isSupported() && (keyboard.ObjectStart() == nullptr || !keyboard->get_active()))
    {
        OnSelected(record);
        return;
    }
    if (wasEditing)
    {
        // Both ends at one index make an empty selection. A following drag moves only the focus,
        // and the pressed place stays as the anchor.
        const int32_t index = IndexAtPoint(PointerInText(record)) + firstVisible;
        SetAnchor(index);
        SetFocus(index);
    }
    RefreshDisplay();
    record->MarkUsed();
}

void TextEntryField::OnDragStarted(mr::Ref<PointerEventRecord> record)
{
    if (CanDragSelect(record))
        dragSelecting = true;
}

void TextEntryField::OnDragEnded(mr::Ref<PointerEventRecord> record)
{
    if (CanDragSelect(record))
        dragSelecting = false;
}

void TextEntryField::OnDragged(mr::Ref<PointerEventRecord> record)
{
    if (!CanDragSelect(record))
        return;
    SetFocus(IndexAtPoint(PointerInText(record)) + firstVisible);
    RequestCaretRebuild();
    dragOutside = !RectTransformUtility::RectangleContainsScreenPoint(textTarget->get_rectTransform(), record->position, record->get_pressCamera());
    // The held routine shows that one is already running, so moving in and out of the rectangle
    // does not stack several. StepDragScroll drops the reference when the routine ends.
    if (dragOutside && dragRoutine.ObjectStart() == nullptr)
    {
        mr::Ref<TextEntryDragScroll> routine = mr::New<TextEntryDragScroll>(mr::Ref<TextEntryField>(this), record);
        dragRoutine = mr::Ref<mr::Object>::FromObject(routine.ObjectStart());
        StartCoroutine(mr::Ref<System::Collections::IEnumerator>::FromObject(routine.ObjectStart()));
    }
    record->MarkUsed();
}

// Does one scroll step and answers whether the routine should go on. Clearing dragRoutine before
// answering false lets the next drag outside start a new one.
bool TextEntryField::StepDragScroll(mr::Ref<PointerEventRecord> record)
{
    // A touch cancelled without a drag end leaves dragSelecting set; editing's end stops it too.
    if (!dragSelecting || !dragOutside || !editing || IsNull(textTarget))
    {
        dragRoutine = nullptr;
        return false;
    }
    const Vector2 p = PointerInText(record);
    const Rect r = textTarget->get_rectTransform()->get_rect();
    if (IsMultiLine())
    {
        if (p.y > r.get_yMax())
            StepUp(true, true);
        else if (p.y < r.get_yMin())
            StepDown(true, true);
    }
    else if (p.x < r.get_xMin())
    {
        StepLeft(true, false);
    }
    else if (p.x > r.get_xMax())
    {
        StepRight(true, false);
    }
    // The step moved the focus; the refresh scrolls the window after it.
    RefreshDisplay();
    return true;
}

// Paces the steps itself instead of yielding a wait object: until waitUntil is reached each call
// answers true and does nothing. That allows at most 10 lines or 20 characters a second.
bool TextEntryDragScroll::MoveNext()
{
    if (waiting)
    {
        if (Time::get_realtimeSinceStartup() < waitUntil)
            return true;
        waiting = false;
    }
    if (!field->StepDragScroll(record))
        return false;
    waitUntil = Time::get_realtimeSinceStartup() + (field->IsMultiLine() ? 0.1f : 0.05f);
    waiting = true;
    return true;
}
} // namespace OndrelEngine::UI
