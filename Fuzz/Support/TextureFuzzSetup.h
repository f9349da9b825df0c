// The start-up of the texture readers: the console silenced, and once per process the
// serialization start-up, every class registered, the name conversions of stored fields, the
// texture class settings and the null device the textures create on.
#pragma once

#include "Fuzz/Support/SerializeFuzzFixture.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/Null/GfxDeviceNull.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Serialize/TransferNameConversions.h"

inline void StartTextureFuzzing()
{
    SetConsolePrintHook(&SilentFuzzConsole);
    static const bool s_Started = [] {
        StartSerializationFuzzing();
        InitializeObjectClass();
        RegisterAllClasses(*GetTypeManager());
        GetTypeManager()->InitializeAllTypes();
        RegisterStandardConversions(GetConversionRegistry());
        Texture::InitializeClass();
        SetGfxDevice(CreateGfxDeviceNull());
        return true;
    }();
    (void)s_Started;
}
