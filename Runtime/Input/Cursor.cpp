/*
 * Keeps one cursor record in a registered static that the first SetDefaultCursor call creates, so
 * GetCursorRecord can return null until then.
 */
#include "Runtime/Input/Cursor.h"

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Utilities/RegisteredStatic.h"

namespace CursorDetail
{
RegisteredStatic<CursorRecord> g_Cursor(kMemInput);

struct CursorRegistration
{
    CursorRegistration() { g_Cursor.Init("", "", kRegisteredStaticCreateManually, 0); }
} g_CursorRegistration;
} // namespace CursorDetail

void Cursor::SetDefaultCursor(Object* texture, float hotspotX, float hotspotY)
{
    RegisteredStatic<CursorRecord>::Create(&CursorDetail::g_Cursor);
    CursorRecord* record = CursorDetail::g_Cursor.Get();
    if (record == nullptr || texture == nullptr)
        return;
    record->defaultCursor.mode = 0;
    // The instance id is kept rather than the pointer, so the record holds nothing that dangles
    // once the texture is destroyed.
    record->defaultCursor.textureInstanceID = texture->GetInstanceID();
    record->defaultCursor.hotspotX = hotspotX;
    record->defaultCursor.hotspotY = hotspotY;
    // The current cursor is a copy, so later changes to it leave the default intact.
    record->currentCursor = record->defaultCursor;
    record->changed = true;
}

CursorRecord* Cursor::GetCursorRecord()
{
    return CursorDetail::g_Cursor.Get();
}

void Cursor::ReleaseCursorRecord()
{
    RegisteredStatic<CursorRecord>::Destroy(&CursorDetail::g_Cursor);
}
