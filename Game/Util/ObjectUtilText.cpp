// ObjectUtil's user-interface and text half: canvas groups and canvas settings, fitting a text's
// font size to its rectangle, toggle binding, placeholders, rich-text markup and number texts.
#include <cmath>
#include <string>

#include "Game/Localization/LocalizationManager.h"
#include "Game/Util/ObjectUtil.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/RectTransform.h"

namespace Brelloq
{
namespace
{
// The most one-point steps FitTextToRect takes before it gives up.
constexpr int32_t kMaxFitSteps = 150;
// The smallest font size it sets: the glyph rasteriser needs a positive size.
constexpr int32_t kMinFontSize = 1;
// A rectangle this narrow or low (or less) is not laid out yet: nothing to fit to.
constexpr float kMinFitExtent = 0.01f;

// Gives plain digits with a leading minus for negatives and no grouping, independent of the
// managed culture.
mr::String DecimalText(int32_t value)
{
    return mr::String::FromUtf8(std::to_string(value).c_str());
}

// 1 when the text's preferred width or height exceeds the rectangle, -1 when it fits.
int32_t CompareToRect(mr::Ref<OndrelEngine::UI::TextGraphic> text, float width, float height)
{
    // A text exactly as wide as the rectangle counts as fitting. The height is asked for only when
    // the width has passed.
    if (text->get_PreferredWidth() > width)
        return 1;
    return text->get_PreferredHeight() > height ? 1 : -1;
}

mr::String RectText(OndrelEngine::Rect rect)
{
    return mr::String::Format(u"({0}, {1}, {2}, {3})"_ms, rect.get_x(), rect.get_y(), rect.get_width(), rect.get_height());
}
} // namespace

// The three settings change together, so a hidden group neither reacts to input nor blocks what
// lies behind it. The game object itself stays active.
void ObjectUtil::SetCanvasGroupState(mr::Ref<OndrelEngine::CanvasGroup> group, bool on)
{
    group->set_interactable(on);
    group->set_blocksRaycasts(on);
    group->set_alpha(on ? 1.0f : 0.0f);
}

// The interactable flag alone decides. A group that is visible but not interactable is therefore
// switched on by the first toggle, which brings all three settings into line.
void ObjectUtil::ToggleCanvasGroup(mr::Ref<OndrelEngine::CanvasGroup> group)
{
    SetCanvasGroupState(group, !group->get_interactable());
}

void ObjectUtil::CopyCanvasSettings(mr::Ref<OndrelEngine::Canvas> target, mr::Ref<OndrelEngine::Canvas> source)
{
    target->set_renderMode(source->get_renderMode());
    target->set_pixelPerfect(source->get_pixelPerfect());
    target->set_worldCamera(source->get_worldCamera());
    target->set_planeDistance(source->get_planeDistance());
    target->set_sortingLayerID(source->get_sortingLayerID());
    target->set_sortingOrder(source->get_sortingOrder());
    using OndrelEngine::UI::CanvasScaleController;
    // The canvas's own settings are already copied at this point, so a missing scale controller on
    // either side leaves those in place and skips only the scaling.
    mr::Ref<CanvasScaleController> to = target->GetComponent<CanvasScaleController>();
    mr::Ref<CanvasScaleController> from = source->GetComponent<CanvasScaleController>();
    if (!OndrelEngine::Object::op_Implicit(to) || !OndrelEngine::Object::op_Implicit(from))
    {
        OndrelEngine::Debug::LogError(u"Canvas settings copied without the scale settings: a canvas has no scale controller"_ms);
        return;
    }
    to->set_scaleMode(from->get_scaleMode());
    to->set_referenceResolution(from->get_referenceResolution());
    to->set_matchMode(from->get_matchMode());
    to->set_widthHeightBlend(from->get_widthHeightBlend());
    to->set_referencePixelsPerUnit(from->get_referencePixelsPerUnit());
}

// Moves the font size one point at a time until the fitting verdict flips, then applies the scale.
// It returns the size set, or the unchanged starting size when it does not fit the text.
int32_t ObjectUtil::FitTextToRect(mr::Ref<OndrelEngine::UI::TextGraphic> text, float scale)
{
    const int32_t start = text->get_FontSize();
    // A switched-off text and Chinese keep their size.
    if (!text->get_gameObject()->get_activeSelf() || LocalizationManager::IsChineseLanguage(LocalizationManager::get_CurrentLanguage()))
        return start;
    const OndrelEngine::Rect rect = text->get_rectTransform()->get_rect();
    const float width = rect.get_width();
    const float height = rect.get_height();
    // Non-finite numbers have to stop here: against a NaN width and height no text counts as too
    // large, so the search would grow until it ran out of steps.
    if (!std::isfinite(width) || !std::isfinite(height) || !std::isfinite(scale) || !(scale > 0.0f) || start < kMinFontSize)
    {
        OndrelEngine::Debug::LogError(mr::String::Concat(u"Cannot fit a text of size "_ms, DecimalText(start),
                                          mr::String::Concat(u" at scale "_ms, mr::String::Format(u"{0}"_ms, scale), u" to "_ms, RectText(rect))),
            text);
        return start;
    }
    // This returns without a log entry, unlike the bad input above.
    if (width <= kMinFitExtent || height <= kMinFitExtent)
        return start;

    // The search measures the text at each size it tries; the graphic is marked for a rebuild
    // once, when the size found is set through its property (a mark per step would only repeat).
    const int32_t direction = CompareToRect(text, width, height);
    // Subtracting the direction shrinks for 1 and grows for -1. A text too large at 20 that fits
    // at 17 tries 19, 18 and 17 and stops there. One that still fits at 23 tries 21 to 24 and
    // stops at 24, one point too far.
    int32_t size = start;
    bool turned = false;
    for (int32_t step = 0; step < kMaxFitSteps; ++step)
    {
        // Shrinking below one point is the same failure as running out of steps.
        if (size - direction < kMinFontSize)
            break;
        size -= direction;
        text->fontSettings->fontSize = size;
        if (CompareToRect(text, width, height) != direction)
        {
            turned = true;
            break;
        }
    }
    // The trial sizes were written behind the property's back, so the starting size is put back
    // first. A failed search then leaves the text as it was found.
    text->fontSettings->fontSize = start;
    if (!turned)
    {
        OndrelEngine::Debug::LogError(u"The text does not fit its rectangle at any size tried"_ms, text);
        OndrelEngine::Debug::Log(mr::String::Concat(u"Font size reached: "_ms, DecimalText(size)), text);
        OndrelEngine::Debug::Log(mr::String::Concat(u"Rectangle: "_ms, RectText(rect)), text);
        return start;
    }
    // Only growing overshoots; shrinking stops on the first size that fits and needs no
    // correction.
    if (direction < 0)
        size -= 1; // the last size that fit
    // The scale is applied after the search: 23 at 0.9 gives 20.7 and is set as 21. A scale above
    // 1 goes beyond the size that was found to fit.
    const int32_t result = RoundToInt(static_cast<float>(size) * scale);
    text->set_FontSize(result);
    return result;
}

void ObjectUtil::BindToggle(mr::Ref<OndrelEngine::UI::CheckToggle> toggle, mr::Ref<System::Action<bool>> callback)
{
    if (!callback)
        return;
    // The callback runs once with the current state before it is registered, so the listener
    // starts out in step with the toggle. A null callback binds nothing.
    callback->Invoke(toggle->get_isChecked());
    toggle->valueChanged->AddListener(callback);
}

// Uses the same bracket constants that ColorBracketed searches for, so the two must change
// together.
mr::String ObjectUtil::Placeholder(int32_t n)
{
    return mr::String::Concat(mr::String::New(kOpenBracket, 1), DecimalText(n), mr::String::New(kCloseBracket, 1));
}

// Replaces every occurrence of the placeholder and returns the result, leaving the text passed in
// unchanged.
mr::String ObjectUtil::ReplacePlaceholder(mr::String text, int32_t n, mr::String value)
{
    return text.Replace(Placeholder(n), value);
}

// Unlike the string overload, this edits the builder in place and returns that same builder.
mr::Ref<System::Text::StringBuilder> ObjectUtil::ReplacePlaceholder(mr::Ref<System::Text::StringBuilder> builder, int32_t n, mr::String value)
{
    return builder->Replace(Placeholder(n), value);
}

mr::String ObjectUtil::WrapInTag(mr::String text, mr::String tag)
{
    return mr::String::Concat(mr::String::Concat(u"<"_ms, tag, u">"_ms), text, mr::String::Concat(u"</"_ms, tag, u">"_ms));
}

// The value goes into the opening tag only; the closing tag carries just the name.
mr::String ObjectUtil::WrapInTag(mr::String text, mr::String tag, mr::String value)
{
    return mr::String::Concat(mr::String::Concat(u"<"_ms, tag, u"="_ms, value), u">"_ms, text, mr::String::Concat(u"</"_ms, tag, u">"_ms));
}

// Bold is applied first, so with both flags the italic tag encloses the bold one and the pairs
// nest properly.
mr::String ObjectUtil::Decorate(mr::String text, bool bold, bool italic)
{
    if (bold)
        text = WrapInTag(text, u"b"_ms);
    if (italic)
        text = WrapInTag(text, u"i"_ms);
    return text;
}

// The colour tag lies innermost, directly around the text.
mr::String ObjectUtil::Decorate(mr::String text, OndrelEngine::Color color, bool bold, bool italic)
{
    return Decorate(WrapInTag(text, u"color"_ms, mr::String::Concat(u"#"_ms, ColorToHex(color))), bold, italic);
}

// Counts from 1 and returns -1 when there are fewer than n matches. Matches do not overlap.
int32_t ObjectUtil::IndexOfNth(mr::String text, mr::String delimiter, int32_t n)
{
    if (!text || mr::String::IsNullOrEmpty(delimiter) || n < 1)
        return -1;
    // Starting one delimiter length before the text makes the first search begin at 0. For the
    // second comma in a,b,c the search starts at 0, finds 1, goes on from 2 and returns 3.
    int32_t at = -delimiter.get_Length();
    for (int32_t found = 0; found < n; ++found)
    {
        at = text.IndexOf(delimiter, at + delimiter.get_Length(), System::StringComparison::Ordinal);
        if (at < 0)
            return -1;
    }
    return at;
}

// The nth opening and the nth closing bracket are counted separately, so they form a pair only
// where brackets are not nested.
mr::String ObjectUtil::ColorBracketed(mr::String text, int32_t n, OndrelEngine::Color color)
{
    const int32_t s = IndexOfNth(text, mr::String::New(kOpenBracket, 1), n);
    const int32_t e = IndexOfNth(text, mr::String::New(kCloseBracket, 1), n);
    // The last test catches a closing bracket that stands before the opening one, which would give
    // Substring a length of zero or less.
    if (s < 0 || e < 0 || e - s + 1 <= 0)
        return text;
    mr::String segment = text.Substring(s, e - s + 1);
    // Drops the bracket at each end: with s 2 and e 5 the segment has 4 characters and the inner
    // text 2. The brackets do not appear in the result.
    mr::String inner = segment.Substring(1, segment.get_Length() - 2);
    // Replace works by content, so an identical bracketed segment elsewhere in the text is
    // coloured too.
    return text.Replace(segment, Decorate(inner, color, false, false));
}

mr::String ObjectUtil::FormatPair(float a, float b)
{
    return mr::String::Format(u"({0}, {1})"_ms, a, b);
}

mr::String ObjectUtil::FormatVector3(float x, float y, float z)
{
    return mr::String::Format(u"({0}, {1}, {2})"_ms, x, y, z);
}

// Rounding comes first because ToInt32 alone cuts off the fraction: 2.7 gives 3 and not 2. Halves
// go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. A value outside the int range raises
// an overflow exception.
int32_t ObjectUtil::DecimalToInt(System::Decimal value)
{
    return System::Decimal::ToInt32(System::Decimal::Round(value));
}
} // namespace Brelloq
