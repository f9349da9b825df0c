// A small fixed-depth stack of 4x4 matrices, and the nine stacks with which the immediate-mode
// "GL" interface saves and restores the device's world, view and projection matrices (and each
// eye's projection, view and world-to-camera matrices while a single-pass stereo mode is on).
// Main thread only.
#pragma once

#include "Runtime/Math/Matrix4x4.h"

class GfxDevice;

class MatrixStack
{
public:
    static constexpr int kMaxDepth = 16;

    MatrixStack() { Reset(); }

    /// Depth 1 with an identity top.
    void Reset();
    /// Stores the matrix in the present top entry and moves the top up; at depth 16 it reports
    /// "Matrix stack full depth reached" and changes nothing.
    void Push(const Matrix4x4f& matrix);
    /// Moves the top down, so the top is the matrix of the matching push; at depth 1 it reports
    /// "Matrix stack empty" and changes nothing.
    void Pop();
    const Matrix4x4f& GetTop() const { return m_Entries[m_Depth - 1]; }
    int GetDepth() const { return m_Depth; }

private:
    Matrix4x4f m_Entries[kMaxDepth];
    int m_Depth = 1;
};

// The immediate-mode interface's stacks: world, view, projection, and per eye one stack for each
// of the stereo kinds 0 (projection), 1 (view) and 4 (world-to-camera).
struct GLMatrixStacks
{
    MatrixStack world;
    MatrixStack view;
    MatrixStack projection;
    MatrixStack eyes[2][3];

    void Reset();
    /// The process-wide stacks the scripting "GL" push and pop use.
    static GLMatrixStacks& Get();
};

/// Pushes the device's view, world and projection matrices (and, with a single-pass stereo mode
/// on, each eye's kinds 0, 1 and 4).
void GLPushMatrix(GfxDevice& device, GLMatrixStacks& stacks);
/// Pops them and sets projection, view and world from the tops, in that order (then each eye's
/// kinds 0, 1 and 4 with a single-pass stereo mode on).
void GLPopMatrix(GfxDevice& device, GLMatrixStacks& stacks);
