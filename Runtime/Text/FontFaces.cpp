/*
 * Finds a FreeType face for a family name, style and character, then renders single glyphs from it
 * into 8-bit pixels. A lookup goes from the font's own face cache to the caches of its fallback
 * fonts and last to a process-wide table of system font files, which is filled as names are asked
 * for. RenderGlyph uses these lookups and synthesises a bold or italic that the chosen face lacks.
 * Initialise has to succeed before RenderGlyph will produce anything, and Shutdown ends the
 * library together with every face opened from it. The shared state has no lock, so calls must not
 * overlap across threads.
 */
#include "Runtime/Text/FontFaces.h"

#include <algorithm>
#include <cstring>
#include <cmath>
#include <map>
#include <set>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include FT_MODULE_H
#include FT_SYNTHESIS_H

#include "PlatformDependent/iPhonePlayer/SystemFonts.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Serialize/TransferNameConversions.h"

namespace FontFaces
{
namespace
{
// One answer in the system font table. Failed lookups are stored too, so a name that was not found
// does not make the platform search again for each character.
struct SystemFontEntry
{
    core::string path; // empty: looked up and not found
    int32_t faceIndex = -1;
    bool IsFound() const { return !path.empty() && faceIndex >= 0; }
};

// Everything process-wide: the library, the system font table and the shared scratch bitmap.
struct FacesState
{
    FT_Library library = nullptr;
    FT_Memory memory = nullptr;
    bool initialised = false;
    std::map<FaceKey, SystemFontEntry>* systemFonts = nullptr;
    std::set<core::string>* scannedFiles = nullptr;
    dynamic_array<core::string>* fallbackNames = nullptr;
    // Target of the grey conversion in RenderGlyph, reused from glyph to glyph. Its buffer is
    // managed by FreeType, so it can only be released while the library still exists.
    FT_Bitmap scratch;
    bool scratchUsed = false;
    // The tightly packed copy a glyph is handed out in (rows of width bytes).
    dynamic_array<uint8_t>* glyphPixels = nullptr;
};
FacesState g_State;

// FreeType checks its allocation callbacks for null and turns that into an error code, which is
// why these use the option that returns null when memory runs out.
void* FreeTypeAllocate(FT_Memory, long size)
{
    return AllocateMemory(static_cast<size_t>(size), 16, kMemFont, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
}
void FreeTypeFree(FT_Memory, void* block)
{
    FreeMemory(block, kMemFont);
}
void* FreeTypeReallocate(FT_Memory, long, long newSize, void* block)
{
    return ReallocateMemory(block, static_cast<size_t>(newSize), 16, kMemFont, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
}

// The library on the engine's allocator; FreeType's own error code on failure.
FT_Error InitFreeTypeWithEngineMemory(FT_Library& library, FT_Memory& memory)
{
    // The FT_Memory record itself comes from the engine's allocator, so it must be freed by hand,
    // after the library that uses it.
    memory = static_cast<FT_Memory>(ONDREL_MALLOC_NULL(kMemFont, sizeof(*memory)));
    if (memory == nullptr)
    {
        ErrorString("FT_Init_FreeType: cannot allocate memory manager");
        return FT_Err_Out_Of_Memory;
    }
    memory->user = nullptr;
    memory->alloc = &FreeTypeAllocate;
    memory->free = &FreeTypeFree;
    memory->realloc = &FreeTypeReallocate;
    const FT_Error error = FT_New_Library(memory, &library);
    if (error != 0)
    {
        ONDREL_FREE(kMemFont, memory);
        memory = nullptr;
        library = nullptr;
        return error;
    }
    // FT_New_Library gives a library with no modules. Without this call there would be no font
    // drivers or rasterizers and no face could be opened.
    FT_Add_Default_Modules(library);
    return 0;
}

std::map<FaceKey, SystemFontEntry>& SystemFonts()
{
    if (g_State.systemFonts == nullptr)
        g_State.systemFonts = new std::map<FaceKey, SystemFontEntry>();
    return *g_State.systemFonts;
}

std::set<core::string>& ScannedFiles()
{
    if (g_State.scannedFiles == nullptr)
        g_State.scannedFiles = new std::set<core::string>();
    return *g_State.scannedFiles;
}

core::string FamilyName(FT_Face face)
{
    return face != nullptr && face->family_name != nullptr ? core::string(face->family_name) : core::string();
}

// Records every scalable, named face of a file not yet scanned.
void ScanFontFile(const core::string& path)
{
    // The insert doubles as the "already scanned" test: second is false when the path was in the
    // set, so a file's faces are opened for scanning at most once.
    if (!ScannedFiles().insert(path).second || g_State.library == nullptr)
        return;
    // The real count is known only after face 0 has been opened, so the loop starts with one pass
    // and is then extended, for example to 4 for a collection of four faces. The cap of 4096
    // bounds the work a file can ask for.
    FT_Long faceCount = 1;
    for (FT_Long i = 0; i < faceCount; ++i)
    {
        FT_Face face = nullptr;
        if (FT_New_Face(g_State.library, path.c_str(), i, &face) != 0)
            continue;
        if (i == 0)
            faceCount = std::min<FT_Long>(face->num_faces, 4096);
        const core::string family = FamilyName(face);
        if (!family.empty() && FT_IS_SCALABLE(face))
        {
            SystemFontEntry& entry = SystemFonts()[FaceKey{family, GetFaceStyle(face)}];
            // The first usable file for a family and style wins. An entry recorded as not found is
            // replaced, so a later scan can still supply a face that an earlier request missed.
            if (!entry.IsFound())
                entry = SystemFontEntry{path, static_cast<int32_t>(i)};
        }
        FT_Done_Face(face);
    }
}

// Null for a reference that does not resolve or whose object is not exactly of type Font, so the
// static_cast is reached only after the type has matched.
TextRendering::Font* ResolveFont(const NamedPPtr<"Font">& reference)
{
    Object* object = reference.Dereference();
    return object != nullptr && object->GetType() == &ClassType::Font ? static_cast<TextRendering::Font*>(object) : nullptr;
}

// FreeType returns glyph index 0 for a character the face does not map, so 0 means "missing" here.
bool FaceHasCode(FT_Face face, uint32_t code)
{
    return face != nullptr && FT_Get_Char_Index(face, code) != 0;
}

// The bitmap's rows copied tightly (row 0 at the top), whatever the sign of its pitch.
const uint8_t* TightRows(const FT_Bitmap& bitmap, int32_t width, int32_t rows)
{
    // The result points into the shared glyphPixels buffer: the next call overwrites or moves it,
    // and Shutdown frees it. Initialise must have created the buffer beforehand.
    dynamic_array<uint8_t>& copy = *g_State.glyphPixels;
    copy.resize_uninitialized(static_cast<size_t>(width) * static_cast<size_t>(rows));
    const int32_t pitch = bitmap.pitch;
    // With a negative pitch the top row lies last in memory. For pitch -4 and 3 rows, top is
    // buffer + 8, and the loop then reads offsets 8, 4 and 0.
    const uint8_t* top = pitch >= 0 ? bitmap.buffer : bitmap.buffer + static_cast<ptrdiff_t>(rows - 1) * -pitch;
    for (int32_t r = 0; r < rows; ++r)
        std::memcpy(copy.data() + static_cast<size_t>(r) * static_cast<size_t>(width), top + static_cast<ptrdiff_t>(r) * pitch,
            static_cast<size_t>(width));
    return copy.data();
}
} // namespace

// Translates FreeType's style flags into the engine's style bits, the form used in FaceKey. A null
// face counts as plain, 0.
int32_t GetFaceStyle(FT_Face face)
{
    if (face == nullptr)
        return 0;
    int32_t style = 0;
    if (face->style_flags & FT_STYLE_FLAG_BOLD)
        style |= TextRendering::kStyleBold;
    if (face->style_flags & FT_STYLE_FLAG_ITALIC)
        style |= TextRendering::kStyleItalic;
    return style;
}

// Returns true at once when already initialised. The flag is set only after the library exists, so
// a failure leaves IsInitialised false and RenderGlyph refuses to work.
bool Initialise()
{
    if (g_State.initialised)
        return true;
    GetEngineFallbackNames();
    g_State.glyphPixels = new dynamic_array<uint8_t>(kMemFont);
    FT_Bitmap_Init(&g_State.scratch);
    g_State.scratchUsed = false;
    if (InitFreeTypeWithEngineMemory(g_State.library, g_State.memory) != 0)
    {
        ErrorString("Could not initialize FreeType");
        return false;
    }
    g_State.initialised = true;
    RegisterAllowNameConversion("CharacterInfo", "width", "advance");
    return true;
}

void Shutdown()
{
    // The order matters: the scratch buffer is released through the library, and the library frees
    // its own blocks through memory, so memory has to go last.
    if (g_State.scratchUsed && g_State.library != nullptr)
        FT_Bitmap_Done(g_State.library, &g_State.scratch);
    g_State.scratchUsed = false;
    if (g_State.initialised)
    {
        // FT_Done_Library also closes the faces still open. Caches that hold them keep dangling
        // pointers until CloseFaces clears them, which it does without touching the faces once
        // initialised is false.
        FT_Done_Library(g_State.library);
        ONDREL_FREE(kMemFont, g_State.memory);
    }
    g_State.library = nullptr;
    g_State.memory = nullptr;
    g_State.initialised = false;
    delete g_State.systemFonts;
    delete g_State.scannedFiles;
    delete g_State.fallbackNames;
    delete g_State.glyphPixels;
    g_State.systemFonts = nullptr;
    g_State.scannedFiles = nullptr;
    g_State.fallbackNames = nullptr;
    g_State.glyphPixels = nullptr;
}

bool IsInitialised()
{
    return g_State.initialised;
}

FT_Library GetLibrary()
{
    return g_State.library;
}

// Built on first use and kept until Shutdown, so the returned reference is valid that long. The
// order is the search order: the fixed names, then the platform's null-terminated list, then
// LastResort.
const dynamic_array<core::string>& GetEngineFallbackNames()
{
    if (g_State.fallbackNames == nullptr)
    {
        g_State.fallbackNames = new dynamic_array<core::string>(kMemFont);
        const char* const kNames[] = {"Arial", "Arial Unicode MS", "Helvetica Neue", "Microsoft Sans Serif", "Microsoft YaHei",
            "Malgun Gothic", "Gulim", "MS Gothic", "Nirmala UI"};
        for (const char* name : kNames)
            g_State.fallbackNames->push_back(core::string(name));
        if (const char* const* platform = GetSystemFallbackFontNames())
            for (; *platform != nullptr; ++platform)
                g_State.fallbackNames->push_back(core::string(*platform));
        g_State.fallbackNames->push_back(core::string("LastResort"));
    }
    return *g_State.fallbackNames;
}

void CloseFaces(FaceCache& cache)
{
    // Closing the library closed every face it had: only the pointers are left to forget.
    if (!g_State.initialised)
    {
        cache.clear();
        return;
    }
    // A cache owns the faces stored in it, and each must be closed once. Faces that FindFace
    // borrowed from a fallback's cache are not in this one and stay open.
    for (auto& [key, face] : cache)
        if (face != nullptr)
            FT_Done_Face(face);
    cache.clear();
}

// Works in two independent steps: it opens the font's embedded data, if there is any and the cache
// is still empty, and then computes ascent and line spacing unless an ascent is already set.
void LoadFontFaces(FontImpl& font)
{
    TextRendering::Font& owner = font.GetOwner();
    if (!font.m_FontData.empty() && font.m_FaceCache.empty() && g_State.library != nullptr)
    {
        // FreeType reads from these bytes for as long as the face is open and makes no copy, so
        // m_FontData must not be changed, moved or freed before CloseFaces.
        const FT_Byte* bytes = reinterpret_cast<const FT_Byte*>(font.m_FontData.data());
        const FT_Long size = static_cast<FT_Long>(font.m_FontData.size());
        FT_Face face = nullptr;
        if (FT_New_Memory_Face(g_State.library, bytes, size, 0, &face) != 0)
            ErrorStringObject("Failed to load font from memory", owner.GetInstanceID());
        else
        {
            core::string family = FamilyName(face);
            if (family.empty())
                family = "Unreadeable font name.";
            // The embedded family goes to the front of the names, so the lookups try the font's
            // own data before any other family.
            if (font.m_FontNames.empty() || font.m_FontNames[0] != family)
                font.m_FontNames.insert(font.m_FontNames.begin(), family);
            const int32_t style = GetFaceStyle(face);
            font.m_FaceCache[FaceKey{family, style}] = face;
            // Data with a bold or italic face is also filed under style 0, since the metrics below
            // and plain requests look there. It is opened a second time because CloseFaces closes
            // every entry, and one pointer under two keys would be closed twice.
            FT_Face plain = nullptr;
            if (style != 0 && FT_New_Memory_Face(g_State.library, bytes, size, 0, &plain) == 0)
                font.m_FaceCache[FaceKey{family, 0}] = plain;
        }
    }
    // An ascent of 0 means "not computed yet", so metrics that could not be determined are tried
    // again on the next call.
    if (font.m_Ascent != 0.0f)
        return;
    FT_Face face = nullptr;
    for (const core::string& name : font.m_FontNames)
        if ((face = FindFace(font.m_FaceCache, FaceKey{name, 0}, font.m_FallbackFonts)) != nullptr)
            break;
    if (face == nullptr)
        for (const core::string& name : GetEngineFallbackNames())
            if ((face = FindFace(font.m_FaceCache, FaceKey{name, 0}, font.m_FallbackFonts)) != nullptr)
                break;
    if (face == nullptr)
    {
        // No face was found under any name, so the built-in font's values are taken over. The
        // comparison with owner keeps the built-in font from copying from itself.
        TextRendering::Font* builtin = TextRendering::GetBuiltinFont();
        if (builtin != nullptr && builtin != &owner)
        {
            font.m_Ascent = builtin->GetImpl().m_Ascent;
            owner.m_LineSpacing = builtin->m_LineSpacing;
        }
        return;
    }
    // Metrics at the font's own size; a size FreeType refuses leaves them 0.
    if (owner.m_FontSize <= 0 || FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(owner.m_FontSize)) != 0 || face->units_per_EM == 0)
        return;
    const double pixelsPerEm = face->size->metrics.y_ppem;
    // Design units are scaled to pixels: an ascender of 1600 in an em of 2000 units at 20 pixels
    // gives 1600 * 20 / 2000 = 16. The check above has ruled out a zero units_per_EM as divisor.
    font.m_Ascent = static_cast<float>(face->ascender * pixelsPerEm / face->units_per_EM);
    owner.m_LineSpacing = static_cast<float>(face->height * pixelsPerEm / face->units_per_EM);
}

// The returned face belongs to the cache it was found in, possibly a fallback font's, so the
// caller must not close it. Fallbacks are searched only for faces they have already opened;
// neither their own fallbacks nor the system are consulted on their behalf.
FT_Face FindFace(FaceCache& cache, const FaceKey& key, const FallbackFonts& fallbacks)
{
    const auto found = cache.find(key);
    if (found != cache.end())
        return found->second;
    for (const NamedPPtr<"Font">& reference : fallbacks)
    {
        TextRendering::Font* fallback = ResolveFont(reference);
        if (fallback == nullptr)
            continue;
        FaceCache& other = fallback->GetImpl().m_FaceCache;
        const auto inOther = other.find(key);
        if (inOther != other.end() && inOther->second != nullptr)
            return inOther->second;
    }
    return FindSystemFace(cache, key);
}

// Asks the platform at most once per key, keeps the answer in the shared table, then opens the
// file and hands the face to the given cache. The table holds paths, not faces, so each cache gets
// a face of its own.
FT_Face FindSystemFace(FaceCache& cache, const FaceKey& key)
{
    std::map<FaceKey, SystemFontEntry>& table = SystemFonts();
    if (table.find(key) == table.end())
    {
        const SystemFontInfo info =
            FindSystemFont(key.name, (key.style & TextRendering::kStyleBold) != 0, (key.style & TextRendering::kStyleItalic) != 0);
        if (info.path.empty())
            table[key] = SystemFontEntry();
        else
        {
            ScanFontFile(info.path);
            // The family matches, but the file may lack the style. If it holds only a plain "Foo",
            // a request for bold "Foo" is recorded as not found, and FindFaceWithCharacter goes on
            // to try style 0.
            if (info.familyName == key.name)
            {
                if (table.find(key) == table.end())
                    table[key] = SystemFontEntry();
            }
            else
            {
                // The platform answered with another family: the request becomes its alias.
                const FaceKey answered{info.familyName, (info.bold ? TextRendering::kStyleBold : 0) | (info.italic ? TextRendering::kStyleItalic : 0)};
                const auto entry = table.find(answered);
                if (entry != table.end() && entry->second.IsFound())
                    table[key] = entry->second;
                else
                {
                    // The scan did not turn up the face the platform named, so both keys are
                    // marked and neither leads to another platform query.
                    table[key] = SystemFontEntry();
                    table[answered] = SystemFontEntry();
                }
            }
        }
    }
    const SystemFontEntry entry = table[key];
    if (!entry.IsFound() || g_State.library == nullptr)
        return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(g_State.library, entry.path.c_str(), entry.faceIndex, &face) != 0)
    {
        // A file that no longer opens is marked as not found, so it is not tried again for every
        // character.
        table[key] = SystemFontEntry();
        return nullptr;
    }
    FT_Face& slot = cache[key];
    // FindFace comes here only when the key is not cached. A direct call with a cached key closes
    // the earlier face, and pointers to it obtained before become invalid.
    if (slot != nullptr)
        FT_Done_Face(slot);
    slot = face;
    return face;
}

FT_Face FindFaceWithCharacter(FaceCache& cache, const FaceKey& key, const FallbackFonts& fallbacks, uint32_t code)
{
    FT_Face face = FindFace(cache, key, fallbacks);
    if (FaceHasCode(face, code))
        return face;
    // A plain face that has the character is better than none, because RenderGlyph can add the
    // missing slant or weight. For style 0 this would only repeat the first lookup.
    if (key.style != 0)
    {
        face = FindFace(cache, FaceKey{key.name, 0}, fallbacks);
        if (FaceHasCode(face, code))
            return face;
    }
    return nullptr;
}

FT_Face FindFaceForCharacter(FaceCache& cache, const dynamic_array<core::string>& names, const FallbackFonts& fallbacks, int32_t style,
    uint32_t code)
{
    for (const core::string& name : names)
    {
        if (FT_Face face = FindFaceWithCharacter(cache, FaceKey{name, style}, fallbacks, code))
            return face;
        // A style may be part of the name: "Foo Bold Italic" with style 0 becomes "Foo" with both
        // bits set. The full name is tried first, since a family can really be called that.
        core::string stripped = name;
        int32_t extended = style;
        const char* const kSuffixes[] = {" Bold", " Italic"};
        const int32_t kBits[] = {TextRendering::kStyleBold, TextRendering::kStyleItalic};
        bool changed = false;
        for (int i = 0; i < 2; ++i)
        {
            const size_t at = stripped.find(kSuffixes[i]);
            if (at == core::string::npos)
                continue;
            stripped.erase(at, std::strlen(kSuffixes[i]));
            extended |= kBits[i];
            changed = true;
        }
        if (changed)
            if (FT_Face face = FindFaceWithCharacter(cache, FaceKey{stripped, extended}, fallbacks, code))
                return face;
    }
    // The engine's names come after all of the font's own, so they serve only characters that none
    // of those cover.
    for (const core::string& name : GetEngineFallbackNames())
        if (FT_Face face = FindFaceWithCharacter(cache, FaceKey{name, style}, fallbacks, code))
            return face;
    return nullptr;
}

bool RenderGlyph(FontImpl& font, uint32_t code, int32_t size, int32_t style, float scale, TextRendering::RenderedGlyph& glyph)
{
    glyph = TextRendering::RenderedGlyph();
    if (!g_State.initialised)
        return false;
    TextRendering::Font& owner = font.GetOwner();
    if (size == 0)
        size = owner.m_FontSize;
    // Written as a negated comparison so that NaN is caught as well as zero and negative values.
    if (!(scale > 0.0f) || !std::isfinite(scale))
        scale = 1.0f;
    const double pixels = static_cast<double>(size) * scale;
    if (!(pixels > 0.0) || pixels > 4096.0)
        return false;

    // The font's own names and fallbacks come first, then the built-in font's. A face found the
    // second way lives in the built-in font's cache.
    FT_Face face = FindFaceForCharacter(font.m_FaceCache, font.m_FontNames, font.m_FallbackFonts, style, code);
    if (face == nullptr)
    {
        TextRendering::Font* builtin = TextRendering::GetBuiltinFont();
        if (builtin != nullptr && builtin != &owner)
        {
            FontImpl& b = builtin->GetImpl();
            face = FindFaceForCharacter(b.m_FaceCache, b.m_FontNames, b.m_FallbackFonts, style, code);
        }
    }
    if (face == nullptr)
        return false;

    const int32_t faceStyle = GetFaceStyle(face);
    FT_Matrix shear;
    shear.xx = 0x10000;
    // Slants upright faces only, so a true italic is not slanted twice. 0x4000 / 0x10000 is 0.25:
    // a point 40 pixels above the baseline moves 10 pixels to the right.
    shear.xy = ((style & TextRendering::kStyleItalic) && !(faceStyle & TextRendering::kStyleItalic)) ? 0x4000 : 0; // 0.25
    shear.yx = 0;
    shear.yy = 0x10000;
    // The transform stays on the face until it is replaced, and faces are shared between calls. It
    // is therefore set each time, even as the identity, or a slanted glyph would slant the upright
    // ones after it.
    FT_Set_Transform(face, &shear, nullptr);
    // At 72 dpi a point equals a pixel, and the size is in 26.6 fixed point: 12.5 pixels are
    // passed as 800.
    if (FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(pixels * 64.0), 72, 72) != 0)
        return false;
    const FT_UInt glyphIndex = FT_Get_Char_Index(face, code);
    if (glyphIndex == 0)
        return false;
    FT_Int32 loadFlags = FT_LOAD_NO_HINTING;
    switch (font.m_FontRenderingMode)
    {
        case 0: loadFlags = FT_LOAD_NO_HINTING; break;
        case 1: loadFlags = FT_LOAD_DEFAULT; break;
        case 2: loadFlags = FT_LOAD_TARGET_MONO; break;
        case 3: loadFlags = FT_LOAD_NO_HINTING; break;
        default: ErrorString("Unknown font rendering mode."); break;
    }
    if (FT_Load_Glyph(face, glyphIndex, loadFlags) != 0)
        return false;
    FT_GlyphSlot slot = face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_BITMAP &&
        FT_Render_Glyph(slot, font.m_FontRenderingMode == 2 ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0)
        return false;

    float embolden = 0.0f;
    if ((style & TextRendering::kStyleBold) && !(faceStyle & TextRendering::kStyleBold))
    {
        // At least one pixel of extra weight, growing above 55 pixels: 110 pixels give 2.0, which
        // is 128 in 26.6 units.
        embolden = std::max(static_cast<float>(pixels) / 55.0f, 1.0f);
        const FT_Pos strength = static_cast<FT_Pos>(embolden * 64.0f);
        // The slot's buffer may belong to the renderer or the font, so the slot must get its own
        // copy before emboldening changes it.
        if (FT_GlyphSlot_Own_Bitmap(slot) != 0 || FT_Bitmap_Embolden(g_State.library, &slot->bitmap, strength, strength) != 0)
            return false;
    }

    // Width, rows and pitch always come from the bitmap as it is now (after emboldening).
    const FT_Bitmap* bitmap = &slot->bitmap;
    if (bitmap->pixel_mode != FT_PIXEL_MODE_GRAY || bitmap->num_grays != 256)
    {
        if (bitmap->pixel_mode != FT_PIXEL_MODE_GRAY)
        {
            // Gives one byte per pixel with rows padded to a multiple of 4, padding that TightRows
            // drops. Monochrome pixels become 0 or 1 with num_grays 2; the loop further down
            // stretches them to 0..255.
            if (FT_Bitmap_Convert(g_State.library, bitmap, &g_State.scratch, 4) != 0)
                return false;
            g_State.scratchUsed = true;
            bitmap = &g_State.scratch;
        }
    }
    glyph.width = static_cast<int32_t>(bitmap->width);
    glyph.rows = static_cast<int32_t>(bitmap->rows);
    const float inverse = 1.0f / scale;
    // Dividing by scale brings the pixel measurements back to the requested size. The height is
    // negative because the rectangle starts at the glyph's top: with scale 2, a top of 20 and 24
    // rows without emboldening, y is 10 and the height -12, so it ends at -2.
    glyph.vert = Rectf{inverse * static_cast<float>(slot->bitmap_left), inverse * (embolden + static_cast<float>(slot->bitmap_top)),
        inverse * static_cast<float>(glyph.width), -inverse * static_cast<float>(glyph.rows)};
    // advance.x is in 1/64 pixel, and the result is rounded to whole units: 1216 at scale 2 is 19
    // pixels, then 9.5, and becomes 10.
    glyph.advance = std::floor(inverse * static_cast<float>(slot->advance.x) / 64.0f + 0.5f);
    // A glyph without pixels, such as a space, is still a success: the caller needs its advance.
    if (glyph.width <= 0 || glyph.rows <= 0 || bitmap->buffer == nullptr)
    {
        glyph.width = std::max(glyph.width, 0);
        glyph.rows = std::max(glyph.rows, 0);
        return true;
    }
    const uint8_t* rows = TightRows(*bitmap, glyph.width, glyph.rows);
    const unsigned levels = bitmap->num_grays;
    if (levels != 256 && levels > 1)
    {
        uint8_t* writable = g_State.glyphPixels->data();
        // Spreads the grey levels over the full byte: with 16 levels the factor is 17, so 15
        // becomes 255. One level or fewer is excluded above, as levels - 1 would not be a usable
        // divisor.
        const float factor = 255.0f / static_cast<float>(levels - 1);
        for (size_t i = 0; i < g_State.glyphPixels->size(); ++i)
            writable[i] = static_cast<uint8_t>(std::min(255.0f, factor * writable[i]));
    }
    // Borrowed from the shared buffer, and already rescaled because writable points to the same
    // bytes. The caller must use or copy the pixels before the next RenderGlyph call.
    glyph.pixels = rows;
    glyph.pitch = glyph.width;
    return true;
}
} // namespace FontFaces
