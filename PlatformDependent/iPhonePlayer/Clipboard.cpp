/*
 * Hands text between C strings and the general pasteboard, copying outgoing text into memory that
 * the caller then owns.
 */
#include "PlatformDependent/iPhonePlayer/Clipboard.h"

#include <cstdlib>
#include <cstring>

#include "Platform/UIKit/UIPasteboard.h"

char* OndrelGetClipboardText()
{
    std::optional<std::string> text = UIPasteboard::GeneralPasteboard()->String();
    if (!text)
        return nullptr;
    char* copy = static_cast<char*>(std::malloc(text->size() + 1));
    // A failed allocation answers null, just as a pasteboard without text does.
    if (!copy)
        return nullptr;
    std::memcpy(copy, text->data(), text->size());
    copy[text->size()] = '\0';
    return copy;
}

void OndrelSetClipboardText(const char* text)
{
    if (!text)
        return;
    UIPasteboard::GeneralPasteboard()->SetString(text);
}
