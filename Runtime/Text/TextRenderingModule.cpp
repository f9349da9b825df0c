/*
 * Connects the engine to the cached text generators. An ITextRendering object forwards calls to
 * this namespace's free functions or to the font, and hooks create and destroy that object.
 * Registration only hands the hooks over; creation later publishes the object and installs the
 * per-frame and engine callbacks. The generators live outside the module object, so scene loads
 * and rebuilds can drop them without going through it.
 */
#include "Runtime/Text/TextRenderingModule.h"

#include "Runtime/BaseClasses/StaticallyLinkedModules.h"
#include "Runtime/Core/CallbackArray.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Player/PlayerLoopCallbacks.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextMeshGenerator.h"

namespace TextRendering
{
namespace
{
TextRenderingModule* g_TextRenderingModule = nullptr;

// Fills the middle of the three hook positions; this module has no work to do there.
void TextModuleSecondHook()
{
}

// Every finished scene load drops the generated text.
void DestroyGeneratorsAfterSceneLoad(int, float, float, float, float, const char*)
{
    TextRendering::DestroyCachedGenerators();
}

void DestroyGeneratorsAfterRebuild()
{
    TextRendering::DestroyCachedGenerators();
}

// The constant exists for its initialiser, which registers the hooks during static initialisation,
// before any module object is created.
const bool kTextRenderingModuleRegistered = RegisterModule_TextRendering();
} // namespace

TextMeshGenerator* TextRenderingModule::GetTextMeshGenerator(const uint16_t* text, int32_t length, Font& font, int32_t anchor,
    int32_t alignment, bool richText, uint32_t flags, ColorRGBA32 color, int32_t fontSize, int32_t fontStyle, float wrapWidth, float tabSize,
    float lineSpacing, float characterScale)
{
    // The argument order differs here: fontStyle moves from before wrapWidth to the very end. Int
    // and float convert silently, so a misplaced argument would still compile. The font comes from
    // a reference, so the fallback for a null font is not used on this path.
    return TextRendering::GetTextMeshGenerator(text, length, &font.GetImpl(), anchor, alignment, richText, flags, color, fontSize, wrapWidth,
        tabSize, lineSpacing, characterScale, fontStyle);
}

Vector2f TextRenderingModule::GetCursorPosition(const TextMeshGenerator& generator, const Rectf& rect, int32_t index)
{
    return TextRendering::GetCursorPosition(generator, rect, index);
}

int32_t TextRenderingModule::GetCursorIndexAtPosition(const TextMeshGenerator& generator, const Rectf& rect, Vector2f point)
{
    return TextRendering::GetCursorIndexAtPosition(generator, rect, point);
}

void TextRenderingModule::DestroyCachedGenerators()
{
    // The qualification matters: an unqualified call would find this member first and recurse
    // without end.
    TextRendering::DestroyCachedGenerators();
}

int32_t TextRenderingModule::GetCharacterIndexAtOffset(Font& font, const uint16_t* text, int32_t count, int32_t size, int32_t style,
    float offset)
{
    return font.GetImpl().GetCharacterIndexAtOffset(text, count, size, style, offset);
}

void CreateTextRenderingModule()
{
    // A second creation replaces the first module rather than leaking it.
    if (g_TextRenderingModule != nullptr)
        ONDREL_DELETE(g_TextRenderingModule, kMemFont);
    g_TextRenderingModule = ONDREL_NEW(TextRenderingModule, kMemFont)();
    SetITextRendering(g_TextRenderingModule);
    GetPlayerLoopCallbacks().subSlots[kPlayerLoopSubSlotFontTextures] = &CleanupUnusedGenerators;
    EngineCallbackLists& lists = EngineCallbackLists::Get();
    // The IsRegistered checks keep a repeated creation from adding the same callback twice.
    if (!lists.sceneLoadTimings.IsRegistered(&DestroyGeneratorsAfterSceneLoad))
        lists.sceneLoadTimings.Register(&DestroyGeneratorsAfterSceneLoad);
    if (!lists.rebuildRendererResources.IsRegistered(&Font::RebuildAllFonts))
        lists.rebuildRendererResources.Register(&Font::RebuildAllFonts);
    if (!lists.afterRebuildRendererResources.IsRegistered(&DestroyGeneratorsAfterRebuild))
        lists.afterRebuildRendererResources.Register(&DestroyGeneratorsAfterRebuild);
}

void DestroyTextRenderingModule()
{
    EngineCallbackLists& lists = EngineCallbackLists::Get();
    lists.rebuildRendererResources.Unregister(&Font::RebuildAllFonts);
    lists.afterRebuildRendererResources.Unregister(&DestroyGeneratorsAfterRebuild);
    if (g_TextRenderingModule != nullptr)
        ONDREL_DELETE(g_TextRenderingModule, kMemFont);
    // Cleared so that a later creation does not delete the old object again.
    g_TextRenderingModule = nullptr;
    SetITextRendering(nullptr);
    // Uses the free function, which needs no module object, since that is already gone here.
    TextRendering::DestroyCachedGenerators();
}

bool RegisterModule_TextRendering()
{
    return SetStaticallyLinkedModuleHooks("TextRendering", &CreateTextRenderingModule, &TextModuleSecondHook, &DestroyTextRenderingModule);
}
} // namespace TextRendering
