// The process-wide list of native plug-ins and the three events forwarded to them: graphics
// device created / about to be destroyed, render events from scripts or command buffers, and the
// query for the native audio effects a plug-in offers. Main thread (render events: the thread
// that owns the backend device).
#pragma once

#include <cstdint>

/// One native plug-in's callbacks; each may be null.
struct NativePluginRecord
{
    void* unused = nullptr;
    void (*deviceEvent)(void* context, int deviceType, int event) = nullptr;
    void (*renderEvent)(int eventId) = nullptr;
    int32_t (*getAudioEffectDefinitions)(void*** definitions) = nullptr;
};

/// Event 0 (created) stores the device type, then the engine's device-event listeners and every
/// record's device-event callback hear (context, device type, event).
void PluginsSetGraphicsDevice(void* context, int deviceType, int event);
/// Brackets each record's render callback with begin and end plug-in rendering on the backend
/// device; nothing happens while no graphics device exists.
void PluginsIssueRenderEvent(int eventId);
int GetNumPlugins();
/// The record's getter result, or 0 for an index out of range or a record without a getter.
int64_t GetPluginAudioEffectDefinitions(int index, void*** definitions);
/// The device type of the last "created" event (-1 before any).
int GetPluginsCurrentDeviceType();

/// The list itself: no registration path exists, so only tests add records.
void AddNativePluginRecordForTests(const NativePluginRecord& record);
void ClearNativePluginRecordsForTests();
