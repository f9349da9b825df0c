// OndrelEngine.Matrix4x4's members, binding and description.
#include "Managed/OndrelEngine/CoreModule/Math/Matrix4x4.h"

#include "Managed/OndrelEngine/CoreModule/Math/ValueTypeSupport.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/InternalCallRegistry.h"

namespace OndrelEngine
{
// Builds, applies, compares and prints 4x4 float matrices, and describes the type to the managed
// runtime. The zero and identity constants live in one function-local static, so their addresses
// stay valid for the description's static fields. cctor and the description use that storage
// directly, while the two getters first have the runtime initialise the class. Equality and
// hashing both read the matrix through GetColumn; only ToString goes row by row.
Matrix4x4Statics& Matrix4x4StaticsStorage()
{
    static Matrix4x4Statics statics;
    return statics;
}

static const Matrix4x4Statics& Matrix4x4StaticsInitialized()
{
    // Must come before the storage is read: until cctor has run, both matrices are all zero, and
    // identity would be wrong without an error.
    mr::EnsureClassInitialized(mr::ClassOf<Matrix4x4>());
    return Matrix4x4StaticsStorage();
}

void Matrix4x4::cctor()
{
    // Uses the raw storage, since the initialising accessor would ask for the very initialisation
    // that is under way.
    Matrix4x4Statics& s = Matrix4x4StaticsStorage();
    s.zeroMatrix = Matrix4x4();
    s.identityMatrix = Matrix4x4(Vector4(1, 0, 0, 0), Vector4(0, 1, 0, 0), Vector4(0, 0, 1, 0), Vector4(0, 0, 0, 1));
}

Matrix4x4 Matrix4x4::get_zero() { return Matrix4x4StaticsInitialized().zeroMatrix; }
Matrix4x4 Matrix4x4::get_identity() { return Matrix4x4StaticsInitialized().identityMatrix; }

void Matrix4x4::ctor(Vector4 column0, Vector4 column1, Vector4 column2, Vector4 column3)
{
    // Each vector fills one column, x to row 0 and w to row 3. A column3 of (5, 6, 7, 1) therefore
    // sets the translation m03 = 5, m13 = 6, m23 = 7, with m33 = 1.
    m00 = column0.x; m10 = column0.y; m20 = column0.z; m30 = column0.w;
    m01 = column1.x; m11 = column1.y; m21 = column1.z; m31 = column1.w;
    m02 = column2.x; m12 = column2.y; m22 = column2.z; m32 = column2.w;
    m03 = column3.x; m13 = column3.y; m23 = column3.z; m33 = column3.w;
}

Vector4 Matrix4x4::GetColumn(int32_t index) const
{
    switch (index)
    {
    case 0: return Vector4(m00, m10, m20, m30);
    case 1: return Vector4(m01, m11, m21, m31);
    case 2: return Vector4(m02, m12, m22, m32);
    case 3: return Vector4(m03, m13, m23, m33);
    // This call has to throw, as no value is returned after it.
    default: ThrowValueIndexOutOfRange(u"Invalid column index!"_ms);
    }
}

Matrix4x4 Matrix4x4::TRS(Vector3 position, Quaternion rotation, Vector3 scale)
{
    Matrix4x4 result;
    // The references point at this function's own by-value parameters, so the caller's vectors and
    // quaternion cannot be changed by the call. The engine writes its answer into result.
    MR_ICALL("OndrelEngine.Matrix4x4::INTERNAL_CALL_TRS(OndrelEngine.Vector3&,OndrelEngine.Quaternion&,OndrelEngine.Vector3&,OndrelEngine.Matrix4x4&)",
        void (*)(Vector3&, Quaternion&, Vector3&, Matrix4x4&))(position, rotation, scale, result);
    return result;
}

Vector3 Matrix4x4::MultiplyPoint(Vector3 point) const
{
    Vector3 result = MultiplyPoint3x4(point);
    // Row 3 times (point, 1). An affine matrix has 0, 0, 0, 1 there, so w is 1 and the result
    // equals MultiplyPoint3x4. For a projection with w = 2, (4, 6, 8) becomes (2, 3, 4).
    float w = m30 * point.x + m31 * point.y + m32 * point.z + m33;
    w = 1.0f / w;
    return Vector3(result.x * w, result.y * w, result.z * w);
}

// Takes the point with an implied w of 1, so the translation is added, and leaves row 3 out. It
// suits affine matrices and saves the division.
Vector3 Matrix4x4::MultiplyPoint3x4(Vector3 point) const
{
    return Vector3(m00 * point.x + m01 * point.y + m02 * point.z + m03, m10 * point.x + m11 * point.y + m12 * point.z + m13,
        m20 * point.x + m21 * point.y + m22 * point.z + m23);
}

bool Matrix4x4::Equals(mr::Ref<mr::Object> other) const
{
    const Matrix4x4* o = BoxedValueOf<Matrix4x4>(other);
    if (o == nullptr)
        return false;
    for (int32_t i = 0; i < 4; ++i)
    {
        const Vector4 mine = GetColumn(i);
        const Vector4 theirs = o->GetColumn(i);
        // Only the address of x is passed, so the comparison relies on a Vector4's four floats
        // lying next to each other.
        if (!ExactFourFloatsEqual(&mine.x, &theirs.x))
            return false;
    }
    return true;
}

int32_t Matrix4x4::GetHashCode() const
{
    // The different shifts make column order count and keep two equal columns from cancelling, as
    // they would in a plain XOR.
    return GetColumn(0).GetHashCode() ^ HashShiftLeft(GetColumn(1).GetHashCode(), 2) ^ (GetColumn(2).GetHashCode() >> 2) ^ (GetColumn(3).GetHashCode() >> 1);
}

mr::String Matrix4x4::ToString() const
{
    auto arguments = mr::Array<mr::Ref<mr::Object>>::New(16);
    // Listed by row although storage runs by column, so the text reads as a matrix is written; the
    // translation lands at indexes 3, 7 and 11, the end of the first three lines.
    const float rows[16] = {m00, m01, m02, m03, m10, m11, m12, m13, m20, m21, m22, m23, m30, m31, m32, m33};
    for (int32_t i = 0; i < 16; ++i)
        arguments[i] = mr::Box(rows[i]);
    return mr::String::Format(
        u"{0:F5}\t{1:F5}\t{2:F5}\t{3:F5}\n{4:F5}\t{5:F5}\t{6:F5}\t{7:F5}\n{8:F5}\t{9:F5}\t{10:F5}\t{11:F5}\n{12:F5}\t{13:F5}\t{14:F5}\t{15:F5}\n"_ms,
        arguments);
}
} // namespace OndrelEngine

MR_DESCRIBE_VALUE(OndrelEngine::Matrix4x4, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "Matrix4x4");
    // Ties cctor to the class, so that initialising the class fills the two constants.
    c.Class()->m_StaticConstructor = &OndrelEngine::Matrix4x4::cctor;
    MR_FIELD(c, m00, mr::Public);
    MR_FIELD(c, m10, mr::Public);
    MR_FIELD(c, m20, mr::Public);
    MR_FIELD(c, m30, mr::Public);
    MR_FIELD(c, m01, mr::Public);
    MR_FIELD(c, m11, mr::Public);
    MR_FIELD(c, m21, mr::Public);
    MR_FIELD(c, m31, mr::Public);
    MR_FIELD(c, m02, mr::Public);
    MR_FIELD(c, m12, mr::Public);
    MR_FIELD(c, m22, mr::Public);
    MR_FIELD(c, m32, mr::Public);
    MR_FIELD(c, m03, mr::Public);
    MR_FIELD(c, m13, mr::Public);
    MR_FIELD(c, m23, mr::Public);
    MR_FIELD(c, m33, mr::Public);
    c.StaticField("zeroMatrix", &OndrelEngine::Matrix4x4StaticsStorage().zeroMatrix, mr::Private);
    c.StaticField("identityMatrix", &OndrelEngine::Matrix4x4StaticsStorage().identityMatrix, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, GetColumn, mr::Public);
    MR_METHOD(c, TRS, mr::Public);
    MR_METHOD(c, MultiplyPoint, mr::Public);
    MR_METHOD(c, MultiplyPoint3x4, mr::Public);
    MR_PROPERTY_GET(c, zero);
    MR_PROPERTY_GET(c, identity);
    MR_METHOD(c, Equals, mr::Public);
    MR_METHOD(c, GetHashCode, mr::Public);
    MR_METHOD(c, ToString, mr::Public);
}
