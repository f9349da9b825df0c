// The process-wide cursor record: the default and the current cursor (mode, texture, hotspot),
// a changed flag and the per-texture map, created on first use. The player settings set the
// default cursor from their stored texture and hotspot. Main thread only.
#pragma once

#include <cstdint>
#include <map>

class Object;

struct CursorEntry
{
    int32_t mode = 0;
    int32_t textureInstanceID = 0;
    float hotspotX = 0.0f;
    float hotspotY = 0.0f;
};

struct CursorRecord
{
    CursorEntry defaultCursor;
    CursorEntry currentCursor;
    bool changed = false;
    std::map<int32_t, CursorEntry> cursors;
};

namespace Cursor
{
/// With a texture: mode 0, its instance id and the hotspot become the default cursor, which is
/// copied to the current one, and the record is marked changed. With null the record is only
/// created.
void SetDefaultCursor(Object* texture, float hotspotX, float hotspotY);
/// The record, or null before its first use.
CursorRecord* GetCursorRecord();
/// Frees the record (runtime cleanup; tests starting over).
void ReleaseCursorRecord();
} // namespace Cursor
