// Test fixture of the texture tests: every engine class registered, the texture registry made,
// a recording device as the current device and the process-wide caps of a device that takes
// every size and format (each test narrows what it needs). Textures made through Make are
// deleted at the end, and the process-wide texture state is put back.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceSlots.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogMessageOnce.h"
#include "Runtime/Math/Color.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesScope.h"
#include "Tests/Support/RecordingGfxDevice.h"

class TextureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GraphicsCaps& caps = GetGraphicsCaps();
        RecordingGfxDevice::ApplyCapsProfile(caps, kGfxRendererOpenGLES3x);
        caps.npotSupport = 2;
        caps.maxTextureSize = 16384;
        caps.compressedTexturesNeedPOT = false;
        caps.hasMirrorOnceWrap = true;
        caps.hasHalfFloatLinearFilter = true;
        caps.hasFloatLinearFilter = true;
        caps.gles.hasTextureStorage = true;
        for (bool& supported : caps.supportsTextureFormat)
            supported = true;
        m_Previous = SetGfxDevice(&device);
        Texture::InitializeClass();
        ClearLogMessageOnceSet();
    }
    void TearDown() override
    {
        for (Texture2D* texture : m_Textures)
            DeleteObjectInternal(texture);
        m_Textures.clear();
        Texture::SetGlobalTextureQuality(0, false);
        Texture::SetGlobalAnisoMode(1, true);
        Texture::CleanupClass();
        SetActiveColorSpaceQuery(nullptr);
        SetGfxDevice(m_Previous);
        ClearLogMessageOnceSet();
    }

    /// A texture made as the engine makes one, initialised unless the size is negative.
    Texture2D* Make(int width = -1, int height = -1, int format = kTexFormatRGBA32, int flags = 0, int mipCount = -1)
    {
        Texture2D* texture = RegisteredClassesScope::Produce<Texture2D>(ClassType::Texture2D);
        m_Textures.push_back(texture);
        if (width >= 0)
        {
            EXPECT_TRUE(texture->InitTexture(width, height, format, flags, 1, mipCount, 0, kTexDim2D));
        }
        return texture;
    }
    /// Forgets a texture the test deleted itself.
    void Forget(Texture2D* texture)
    {
        for (auto it = m_Textures.begin(); it != m_Textures.end(); ++it)
            if (*it == texture)
            {
                m_Textures.erase(it);
                return;
            }
    }

    /// Every recorded call of the slot, in order.
    std::vector<RecordedGfxCall> Calls(int slot) const
    {
        std::vector<RecordedGfxCall> calls;
        for (const RecordedGfxCall& call : device.GetCalls())
            if (call.slot == slot)
                calls.push_back(call);
        return calls;
    }
    /// The sampler record of a recorded SetTextureParams call.
    static GfxTextureParams ParamsOf(const RecordedGfxCall& call)
    {
        GfxTextureParams params;
        if (call.bytes.size() == sizeof(params))
            std::memcpy(&params, call.bytes.data(), sizeof(params));
        return params;
    }
    /// Fills level 0 of image 0 with bytes i * 7 + 1.
    static void FillPattern(Texture2D& texture)
    {
        Texture2DImageData* data = texture.GetPixelData();
        for (size_t i = 0; i < data->GetTotalImageBytes(); ++i)
            data->data[i] = static_cast<uint8_t>(i * 7 + 1);
    }

    RegisteredClassesScope classes;
    ScopedGraphicsCaps savedCaps;
    RecordingGfxDevice device;

private:
    GfxDevice* m_Previous = nullptr;
    std::vector<Texture2D*> m_Textures;
};
