// The natives of OndrelEngine.GL's immediate mode (bound by name in GLBindings.cpp; declared here
// for callers in native code and tests).
#pragma once

#include <cstdint>

namespace GLBindings
{
// Raises System.ArgumentException for an invalid mode.
void GL_Begin(int32_t mode);
void GL_End();
void GL_Vertex3(float x, float y, float z);
void GL_TexCoord3(float x, float y, float z);
void GL_ImmediateColor(float r, float g, float b, float a);
void GL_PushMatrix();
void GL_PopMatrix();
void GL_LoadOrtho();
} // namespace GLBindings
