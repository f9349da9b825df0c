// Hands a URL over to the system. The text must form a URL (the characters a URL may hold, with
// well-formed percent escapes and at most one fragment mark); other text opens nothing and
// reports nothing. The stand-in system's opener is a settable handler. Main thread.
#pragma once

#include "Runtime/Core/String.h"

using URLOpenHandler = void (*)(const char* url);

void OpenURL(const core::string& url);
/// Whether the text forms a URL the system would be given.
bool IsOpenableURLText(const core::string& url);
/// The system's opener (null: nothing happens); returns the previous one.
URLOpenHandler SetURLOpenHandler(URLOpenHandler handler);
