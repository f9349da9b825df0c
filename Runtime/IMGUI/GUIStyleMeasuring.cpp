// GUIStyle measuring for layout: preferred size within constraints, height for a width, and the
// range of widths a content can take.
#include <algorithm>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/GUIUtility.h"
#include "Runtime/Interfaces/ITextRendering.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Text/TextMeshGenerator.h"

namespace
{
float Positive(float v)
{
    return v > 0.0f ? v : 0.0f;
}

float HorizontalPadding(const GUIStyle& style)
{
    return static_cast<float>(std::max(style.padding.left, 0) + std::max(style.padding.right, 0));
}

float VerticalPadding(const GUIStyle& style)
{
    return static_cast<float>(std::max(style.padding.top, 0) + std::max(style.padding.bottom, 0));
}

Vector2f MeasureImage(const GUIContentRecord& content)
{
    if (content.image == 0)
        return Vector2f(0.0f, 0.0f);
    Object* object = Object::IDToPointer(content.image);
    if (object == nullptr || !object->IsDerivedFrom(&ClassType::Texture))
        return Vector2f(0.0f, 0.0f);
    const Texture* texture = static_cast<const Texture*>(object);
    return Vector2f(static_cast<float>(texture->GetDataWidth()), static_cast<float>(texture->GetDataHeight()));
}

Vector2f MeasureText(const GUIStyle& style, DisplayGUIState& state, const GUIContentRecord& content, const Rectf& rect)
{
    if (!content.HasText() || style.imagePosition == 2)
        return Vector2f(0.0f, 0.0f);
    const TextRendering::TextMeshGenerator* generator = style.GetTextGenerator(state, rect, content);
    return generator != nullptr ? Vector2f(generator->GetRect().width, generator->GetRect().height) : Vector2f(0.0f, 0.0f);
}
} // namespace

Vector2f GUIStyle::CalcSizeWithConstraints(DisplayGUIState& state, const GUIContentRecord& content, Vector2f constraints) const
{
    const float fixedW = Positive(fixedWidth), fixedH = Positive(fixedHeight);
    if (fixedW != 0.0f && fixedH != 0.0f)
        return Vector2f(fixedW, fixedH);
    const Vector2f text = MeasureText(*this, state, content, Rectf{0.0f, 0.0f, 0.0f, 0.0f});
    const Vector2f image = imagePosition != 3 ? MeasureImage(content) : Vector2f(0.0f, 0.0f);
    const float tw = text.x, th = text.y, iw = image.x, ih = image.y;
    const float mw = constraints.x, mh = constraints.y;
    Vector2f size(0.0f, 0.0f);
    switch (imagePosition)
    {
        case 0:
        {
            float w = iw, h = ih;
            if (iw > 0.0f && ih > 0.0f)
            {
                const bool widthLimited = mw > 0.0f && mw < tw + iw;
                if (mh > 0.0f && mh < ih)
                {
                    if (widthLimited && !(mh / ih < mw / iw))
                    {
                        // The width is the tighter limit: the image takes the room the text leaves.
                        w = std::max(mw - tw, 0.0f);
                        h = ih * w / iw;
                    }
                    else
                    {
                        h = mh;
                        w = iw * mh / ih;
                    }
                }
                else if (widthLimited)
                {
                    w = std::max(mw - tw, 0.0f);
                    h = ih * w / iw;
                }
            }
            size = Vector2f(tw + w, std::max(h, th));
            break;
        }
        case 1:
        {
            float w = iw, h = ih;
            if (iw > 0.0f && ih > 0.0f)
            {
                if (mh > 0.0f && mh < th + ih)
                {
                    if (mw > 0.0f && mw < iw && mh / ih >= mw / iw)
                    {
                        w = mw;
                        h = ih * mw / iw;
                    }
                    else
                    {
                        h = std::max(mh - th, 0.0f);
                        w = iw * h / ih;
                    }
                }
                else if (mw > 0.0f && mw < tw)
                {
                    w = mw;
                    h = ih * mw / iw;
                }
            }
            size = Vector2f(std::max(tw, w), th + h);
            break;
        }
        case 2: size = Vector2f(iw, ih); break;
        case 3: size = Vector2f(tw, th); break;
        default: break;
    }
    if (imagePosition != 2 && content.image == 0 && !content.HasText())
        size.y = GetLineHeight();
    size.x = fixedW != 0.0f ? fixedW : size.x + HorizontalPadding(*this);
    size.y = fixedH != 0.0f ? fixedH : size.y + VerticalPadding(*this);
    return size;
}

float GUIStyle::CalcHeight(DisplayGUIState& state, const GUIContentRecord& content, float width) const
{
    if (Positive(fixedHeight) != 0.0f)
        return fixedHeight;
    const float ih = MeasureImage(content).y;
    const float th = MeasureText(*this, state, content, Rectf{0.0f, 0.0f, width, 1000.0f}).y;
    float h = 0.0f;
    switch (imagePosition)
    {
        case 0: h = std::max(ih, th); break;
        case 1: h = ih + th; break;
        case 2: h = ih; break;
        case 3: h = th; break;
        default: break;
    }
    return h + VerticalPadding(*this);
}

void GUIStyle::CalcMinMaxWidth(DisplayGUIState& state, const GUIContentRecord& content, float& minWidth, float& maxWidth) const
{
    if (Positive(fixedWidth) != 0.0f)
    {
        minWidth = maxWidth = fixedWidth;
        return;
    }
    TextRendering::ITextRendering* text = GetITextRendering();
    if (text == nullptr)
        return;
    float widest = 0.0f;
    if (content.HasText() && imagePosition != 2)
        if (TextRendering::Font* f = GetFont())
            if (const TextRendering::TextMeshGenerator* generator = text->GetTextMeshGenerator(content.text.data(), content.text.length(), *f,
                    alignment, 3, richText, 1, ColorRGBA32(255, 255, 255, 255), std::max(fontSize, 0), fontStyle, 0.0f, 16.0f, 1.0f,
                    state.pixelsPerPoint))
                widest = generator->GetRect().width;
    maxWidth = widest;
    minWidth = wordWrap ? std::min(widest, 32.0f) : widest;
    const float iw = MeasureImage(content).x;
    if (iw > 0.0f)
    {
        switch (imagePosition)
        {
            case 2: minWidth = maxWidth = iw; break;
            case 1:
                minWidth = std::max(minWidth, iw);
                maxWidth = std::max(maxWidth, iw);
                break;
            case 0:
                minWidth += iw;
                maxWidth += iw;
                break;
            default: break;
        }
    }
    minWidth += HorizontalPadding(*this);
    maxWidth += HorizontalPadding(*this);
}
