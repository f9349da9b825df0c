// Names of the engine parts built into this binary; callable from any thread.
#pragma once

/// Null-terminated list of the engine parts this build contains.
const char* const* RuntimeBuiltParts();
