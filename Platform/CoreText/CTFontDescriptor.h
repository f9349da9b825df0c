// Font descriptors shaped as the system's text framework offers them: a descriptor made from
// attributes (family name, symbolic traits) and the installed font that matches it, with its
// file, family, full and style names and traits. Matching runs through fontconfig; a match whose
// family names do not include the requested family (case ignored) is no match, so substitutes
// never answer for an unknown family. Any thread; the font folder is set before use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

enum : uint32_t
{
    kCTFontItalicTrait = 1u << 0,
    kCTFontBoldTrait = 1u << 1,
};

/// What a descriptor holds; absent attributes are empty (and `has…` false).
struct CTFontDescriptor
{
    std::string familyName;
    std::string name;      // the full name
    std::string styleName;
    std::string url;       // the font file's path
    bool hasURL = false;
    uint32_t symbolicTraits = 0;
    bool hasTraits = false;
};
using CTFontDescriptorRef = const CTFontDescriptor*;

/// A new descriptor of the attributes (release with CTFontDescriptorRelease).
CTFontDescriptorRef CTFontDescriptorCreateWithAttributes(const char* familyName, uint32_t symbolicTraits);
/// The installed font that matches, with the family name as the only mandatory attribute; null
/// when no installed font has that family.
CTFontDescriptorRef CTFontDescriptorCreateMatchingFontDescriptor(CTFontDescriptorRef descriptor);
void CTFontDescriptorRelease(CTFontDescriptorRef descriptor);

/// Copies the path with its NUL into the buffer; false when it does not fit.
bool CFURLGetFileSystemRepresentation(const std::string& url, char* buffer, size_t bufferSize);

/// Matching only among the fonts of this folder (tests); null goes back to the system's fonts.
void CTFontSetFontFolder(const char* folder);
