// The immediate-mode natives: an invalid primitive mode raises the managed argument exception
// with the mode in its text, and begins nothing; a valid one begins on the device.
#include <gtest/gtest.h>

#include <string>

#include "Platform/ManagedRuntime/ManagedException.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Scripting/GLBindings.h"
#include "Tests/Support/RecordingGfxDevice.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"

TEST(GLBindings, AnInvalidModeRaisesTheArgumentExceptionAndBeginsNothing)
{
    ScriptHarness::Harness harness;
    RecordingGfxDevice device;
    GfxDevice* previous = SetGfxDevice(&device);
    for (int32_t mode : {3, 0, 8, -1})
    {
        std::string className, message;
        try
        {
            GLBindings::GL_Begin(mode);
        }
        catch (const mr::MirrakExceptionWrapper& e)
        {
            auto* exception = static_cast<System::Exception*>(static_cast<mr::Object*>(e.Object()));
            className = exception->GetClass()->m_FullName;
            message = exception->message.ToUtf8();
        }
        EXPECT_EQ(className, "System.ArgumentException") << mode;
        EXPECT_EQ(message, "Invalid mode for GL.Begin: " + std::to_string(mode));
    }
    EXPECT_EQ(device.GetRecordingDynamicVBO().GetChunkCount(), 0u);
    GLBindings::GL_Begin(4); // triangles: raises nothing and opens a chunk
    EXPECT_EQ(device.GetRecordingDynamicVBO().GetChunkCount(), 1u);
    GLBindings::GL_End();
    EXPECT_EQ(harness.Log().Count("GL.End requires material.SetPass before!"), 1u) << "no pass set on this device";
    SetGfxDevice(previous);
}
