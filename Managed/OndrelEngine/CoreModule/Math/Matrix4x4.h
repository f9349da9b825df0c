// OndrelEngine.Matrix4x4: sixteen 32-bit floats stored column by column (m00, m10, m20, m30,
// m01, ...), points as column vectors multiplied from the right, the translation in column 3.
// The managed value is 4-byte aligned, so natives copy it to and from an engine matrix rather
// than reading it in place. A plain value: any attached thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/Math/Quaternion.h"

namespace OndrelEngine
{
struct Matrix4x4
{
    using Self = Matrix4x4;
    float m00, m10, m20, m30;
    float m01, m11, m21, m31;
    float m02, m12, m22, m32;
    float m03, m13, m23, m33;

    constexpr Matrix4x4()
        : m00(0), m10(0), m20(0), m30(0), m01(0), m11(0), m21(0), m31(0), m02(0), m12(0), m22(0), m32(0), m03(0), m13(0), m23(0), m33(0)
    {
    }
    Matrix4x4(Vector4 column0, Vector4 column1, Vector4 column2, Vector4 column3) { ctor(column0, column1, column2, column3); }
    void ctor(Vector4 column0, Vector4 column1, Vector4 column2, Vector4 column3);

    // 0..3; other indices throw IndexOutOfRangeException.
    Vector4 GetColumn(int32_t index) const;
    static Matrix4x4 TRS(Vector3 position, Quaternion rotation, Vector3 scale);
    // Divides by the projected w without a guard.
    Vector3 MultiplyPoint(Vector3 point) const;
    Vector3 MultiplyPoint3x4(Vector3 point) const;

    static Matrix4x4 get_zero();
    static Matrix4x4 get_identity();
    static void cctor();

    bool Equals(mr::Ref<mr::Object> other) const;
    int32_t GetHashCode() const;
    mr::String ToString() const;
};

struct Matrix4x4Statics
{
    Matrix4x4 zeroMatrix, identityMatrix;
};
Matrix4x4Statics& Matrix4x4StaticsStorage();
} // namespace OndrelEngine
