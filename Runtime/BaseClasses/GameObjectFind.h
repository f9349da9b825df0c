// Finding an active game object by name for callers that only have text (plug-in messages).
// Main thread.
#pragma once

class GameObject;

/// The active game object of that name; a leading "/" makes the name a path from the scene
/// root. Null for an empty name or when nothing matches.
GameObject* FindGameObjectByName(const char* name);
