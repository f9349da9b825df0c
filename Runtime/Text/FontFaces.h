// Font faces for dynamic fonts: the FreeType library (on the engine allocator, Font label), each
// font's face cache, the process-wide table of the system's font files, the choice of face for a
// character (embedded face, fallback fonts, system fonts, the engine's fallback names, then the
// built-in "Arial.ttf"), and the rasteriser that renders one glyph with synthetic bold and italic
// when the face lacks them. Main thread only.
#pragma once

#include <cstdint>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/String.h"
#include "Runtime/Text/Font.h"

typedef struct FT_LibraryRec_* FT_Library;

namespace FontFaces
{
using TextRendering::FaceCache;
using TextRendering::FaceKey;
using TextRendering::FontImpl;
using FallbackFonts = dynamic_array<NamedPPtr<"Font">>;

/// Starts FreeType (false, logged, when it cannot) and registers the stored old name "width"
/// of "advance" in "CharacterInfo". Run by the Font class's start-up.
bool Initialise();
/// Closes FreeType and forgets the system font table.
void Shutdown();
bool IsInitialised();
FT_Library GetLibrary();

/// The embedded face of the font file and the font's metrics (when m_Ascent is 0).
void LoadFontFaces(FontImpl& font);
/// Closes every face of a cache and empties it.
void CloseFaces(FaceCache& cache);

FT_Face FindFace(FaceCache& cache, const FaceKey& key, const FallbackFonts& fallbacks);
FT_Face FindFaceWithCharacter(FaceCache& cache, const FaceKey& key, const FallbackFonts& fallbacks, uint32_t code);
FT_Face FindFaceForCharacter(FaceCache& cache, const dynamic_array<core::string>& names, const FallbackFonts& fallbacks, int32_t style,
    uint32_t code);
FT_Face FindSystemFace(FaceCache& cache, const FaceKey& key);
/// The engine's fallback family names, then the platform's, then "LastResort".
const dynamic_array<core::string>& GetEngineFallbackNames();

/// One glyph at size x scale pixels (size 0: the font's); false when no face has it or FreeType
/// fails (the glyph's fields are then zero). The pixels live until the next render.
bool RenderGlyph(FontImpl& font, uint32_t code, int32_t size, int32_t style, float scale, TextRendering::RenderedGlyph& glyph);

/// Style bits of a face (1 bold, 2 italic) from its style flags.
int32_t GetFaceStyle(FT_Face face);
} // namespace FontFaces
