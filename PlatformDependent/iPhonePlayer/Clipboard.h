// The two native clipboard functions the game's clipboard bridge calls, over the general
// pasteboard. Main thread (the pasteboard is a UI object of the platform).
#pragma once

extern "C"
{
// A malloc'd, NUL-terminated UTF-8 copy of the pasteboard's string, or null when it holds none;
// the caller frees it with free.
char* OndrelGetClipboardText();
// The pasteboard's string becomes a copy of the NUL-terminated UTF-8 text (null: nothing).
void OndrelSetClipboardText(const char* text);
}
