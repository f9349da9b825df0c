// The built-in font of the engine's resources file, "Arial.ttf": a dynamic font of an installed
// metric-compatible face (Liberation Sans, else DejaVu Sans) named "Arial", with the texture its
// glyph atlas is drawn into, and DejaVu Sans as its fallback font for the characters Liberation
// Sans lacks. Writer-only; main thread.
#pragma once

#include <string>

class Object;
class Texture2D;
namespace TextRendering
{
class Font;
}

// The font file the built-in font embeds: the first of the candidates that exists ("" for none).
std::string FindBuiltinFontFile();
// Makes the font, its atlas texture and its fallback font (null when the font is DejaVu Sans
// itself) with the maker, which owns them; false without a font file.
bool MakeBuiltinFont(Object* (*make)(const char* className), TextRendering::Font*& font, Texture2D*& atlas, TextRendering::Font*& fallback);
