// The natives of OndrelEngine.GL's immediate mode: begin and end with a primitive mode, vertex,
// texture-coordinate and colour values straight to the device, the matrix stacks and the
// orthographic set-up. An invalid mode raises System.ArgumentException. Main thread.
#include "Runtime/Scripting/GLBindings.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/DrawUtil.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingInternalCalls.h"

namespace GLBindings
{
// Passes immediate-mode calls from scripts on by two routes. Begin, End and the matrix calls go to
// GLImmediate, while vertices, texture coordinates and colours go straight to the current graphics
// device. The functions keep no state and do not check the order of calls themselves, so pairing
// Begin with End and push with pop is left to the script and the layers below.
void GL_Begin(int32_t mode)
{
    // A refused mode comes back as false and is turned into an exception that carries the number:
    // a refused 99 reads "Invalid mode for GL.Begin: 99".
    if (!GLImmediate::Begin(mode))
        Scripting::RaiseException(Scripting::CreateArgumentException("Invalid mode for GL.Begin: %i", mode));
}

void GL_End()
{
    GLImmediate::End();
}

void GL_Vertex3(float x, float y, float z)
{
    // The device is fetched anew on each call; without one the vertex is dropped and no error is
    // raised.
    if (GfxDevice* device = GetGfxDevice())
        device->ImmediateVertex(x, y, z);
}

void GL_TexCoord3(float x, float y, float z)
{
    // One script call hands the same three values to the device's call for all texture
    // coordinates, not to a single unit.
    if (GfxDevice* device = GetGfxDevice())
        device->ImmediateTexCoordAll(x, y, z);
}

void GL_ImmediateColor(float r, float g, float b, float a)
{
    if (GfxDevice* device = GetGfxDevice())
        device->ImmediateColor(r, g, b, a);
}

void GL_PushMatrix()
{
    GLImmediate::PushMatrix();
}

void GL_PopMatrix()
{
    GLImmediate::PopMatrix();
}

void GL_LoadOrtho()
{
    GLImmediate::LoadOrtho();
}
} // namespace GLBindings

ONDREL_INTERNAL_CALL_REGISTRATION(Register_GL_Begin, "OndrelEngine.GL::Begin", &GLBindings::GL_Begin);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_GL_End, "OndrelEngine.GL::End", &GLBindings::GL_End);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_GL_Vertex3, "OndrelEngine.GL::Vertex3", &GLBindings::GL_Vertex3);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_GL_TexCoord3, "OndrelEngine.GL::TexCoord3", &GLBindings::GL_TexCoord3);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_GL_ImmediateColor, "OndrelEngine.GL::ImmediateColor", &GLBindings::GL_ImmediateColor);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_GL_PushMatrix, "OndrelEngine.GL::PushMatrix", &GLBindings::GL_PushMatrix);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_GL_PopMatrix, "OndrelEngine.GL::PopMatrix", &GLBindings::GL_PopMatrix);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_GL_LoadOrtho, "OndrelEngine.GL::LoadOrtho", &GLBindings::GL_LoadOrtho);
