/*
 * Gives a new style component its default values and creates the list shared by the class. Nothing
 * here adds a component to that list.
 */
#include "Game/Behaviours/StyleSettings.h"

namespace Brelloq
{
void StyleSettings::cctor()
{
    // After this, readers of the list find it empty rather than null.
    StaticsStorage().all = mr::New<StyleList>();
}

void StyleSettings::ctor()
{
    // The defaults are written before the base constructor runs, the order C# uses for field
    // initialisers, so the base constructor cannot overwrite them with later defaults from here.
    showShadow = true;
    showOutline = true;
    shadowAlpha = 0.5f;
    outlineWidth = 0.5f;
    fontSize = 20;
    lineSpacing = 2;
    smallFontSize = 14;
    padding = 0.5f;
    textColour = OndrelEngine::Color(0.0f, 0.0f, 0.0f, 1.0f);
    wrapText = true;
    richText = true;
    bestFit = true;
    backgroundColour = OndrelEngine::Color(1.0f, 1.0f, 1.0f, 1.0f);
    // As bytes this is red 255, green 235 (0.92156863 * 255) and blue 4 (0.015686275 * 255), an
    // opaque yellow.
    highlightColour = OndrelEngine::Color(1.0f, 0.92156863f, 0.015686275f, 1.0f);
    margins = OndrelEngine::Vector4(1.0f, 0.5f, 0.5f, 0.0f);
    animate = true;
    maxLines = 5;
    Base::ctor();
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::StyleSettings, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "StyleSettings");
    MR_FIELD(c, showShadow, mr::Public);
    MR_FIELD(c, showOutline, mr::Public);
    MR_FIELD(c, shadowAlpha, mr::Public);
    MR_FIELD(c, outlineWidth, mr::Public);
    MR_FIELD(c, fontSize, mr::Public);
    MR_FIELD(c, lineSpacing, mr::Public);
    MR_FIELD(c, smallFontSize, mr::Public);
    MR_FIELD(c, padding, mr::Public);
    MR_FIELD(c, textColour, mr::Public);
    MR_FIELD(c, wrapText, mr::Public);
    MR_FIELD(c, richText, mr::Public);
    MR_FIELD(c, bestFit, mr::Public);
    MR_FIELD(c, backgroundColour, mr::Public);
    MR_FIELD(c, highlightColour, mr::Public);
    MR_FIELD(c, margins, mr::Public);
    MR_FIELD(c, animate, mr::Public);
    MR_FIELD(c, maxLines, mr::Public);
    MR_STATIC_FIELD(c, all, mr::Private);
    MR_CTOR(c, ctor);
}
