#include "Runtime/Graphics/LineBuilder.h"

#include <cmath>
#include <cstring>

#include "Runtime/Core/TempMemoryScope.h"
#include "Runtime/Graphics/LineParameters.h"

namespace
{
constexpr float kPi = 3.14159265358979323846f;

Vector3f MultiplyPoint(const Matrix4x4f& m, const Vector3f& p)
{
    return Vector3f(m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 2) * p.z + m.Get(0, 3),
        m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 2) * p.z + m.Get(1, 3),
        m.Get(2, 0) * p.x + m.Get(2, 1) * p.y + m.Get(2, 2) * p.z + m.Get(2, 3));
}

Vector3f MultiplyVector(const Matrix4x4f& m, const Vector3f& v)
{
    return Vector3f(m.Get(0, 0) * v.x + m.Get(0, 1) * v.y + m.Get(0, 2) * v.z,
        m.Get(1, 0) * v.x + m.Get(1, 1) * v.y + m.Get(1, 2) * v.z,
        m.Get(2, 0) * v.x + m.Get(2, 1) * v.y + m.Get(2, 2) * v.z);
}

Vector3f SafeNormalize(const Vector3f& v, const Vector3f& fallback)
{
    const float length = Magnitude(v);
    return length > 1e-12f && std::isfinite(length) ? v / length : fallback;
}

// Keeps a component at magnitude 0.01 or more, with its sign.
float AwayFromZero(float v)
{
    if (std::fabs(v) >= 0.01f)
        return v;
    return std::signbit(v) ? -0.01f : 0.01f;
}

// Unit side direction in the view's XY plane (z = 0).
struct Side
{
    float x, y;
};

Side Rotate(Side s, float angle)
{
    const float c = std::cos(angle), sn = std::sin(angle);
    return Side{s.x * c - s.y * sn, s.x * sn + s.y * c};
}

class VertexWriter
{
public:
    VertexWriter(uint8_t* out, bool lighting, const Matrix4x4f& viewToWorld)
        : m_Out(out), m_Lighting(lighting), m_ViewToWorld(viewToWorld)
    {
        m_Normal = SafeNormalize(MultiplyVector(viewToWorld, Vector3f(0.0f, 0.0f, 1.0f)), Vector3f(0.0f, 0.0f, 1.0f));
    }

    void Emit(const Vector3f& viewPosition, ColorRGBA32 color, float u, float v, const Vector3f& viewDirection)
    {
        const Vector3f world = MultiplyPoint(m_ViewToWorld, viewPosition);
        Put(&world, 12);
        if (m_Lighting)
            Put(&m_Normal, 12);
        Put(&color, 4);
        const float uv[2] = {u, v};
        Put(uv, 8);
        if (m_Lighting)
        {
            const Vector3f t = SafeNormalize(MultiplyVector(m_ViewToWorld, viewDirection), Vector3f(1.0f, 0.0f, 0.0f));
            const float tangent[4] = {t.x, t.y, t.z, 1.0f};
            Put(tangent, 16);
        }
        ++m_Count;
    }
    uint32_t GetCount() const { return m_Count; }

private:
    void Put(const void* data, size_t bytes)
    {
        std::memcpy(m_Out, data, bytes);
        m_Out += bytes;
    }

    uint8_t* m_Out;
    bool m_Lighting;
    const Matrix4x4f& m_ViewToWorld;
    Vector3f m_Normal;
    uint32_t m_Count = 0;
};
} // namespace

uint32_t CalculateLineVertexCount(int positionCount, int numCornerVertices, int numCapVertices)
{
    if (positionCount <= 0)
        return 0;
    const uint32_t n = static_cast<uint32_t>(positionCount);
    const uint32_t corners = numCornerVertices > 0 ? static_cast<uint32_t>(numCornerVertices) : 0;
    const uint32_t caps = numCapVertices > 0 ? static_cast<uint32_t>(numCapVertices) : 0;
    const uint32_t interior = n > 2 ? n - 2 : 0;
    return 2 * n + 2 * interior * corners + (caps >= 1 ? 4 * caps + 8 : 0);
}

uint32_t BuildLineGeometry(void* destination, const LineParameters& parameters, const Matrix4x4f& worldToView,
    const Matrix4x4f& viewToWorld, const Vector3f* positions, int positionCount, bool closedLoop)
{
    if (destination == nullptr || positions == nullptr || positionCount <= 0)
        return 0;
    const int n = closedLoop && positionCount > 1 ? positionCount + 1 : positionCount;
    const int corners = parameters.numCornerVertices > 0 ? parameters.numCornerVertices : 0;
    const int caps = parameters.numCapVertices > 0 ? parameters.numCapVertices : 0;

    // View positions, t, U and the per-segment sides in one scratch block.
    const int segments = n > 1 ? n - 1 : 1;
    const size_t bytes = sizeof(Vector3f) * n + sizeof(float) * 2 * n + sizeof(Side) * segments + sizeof(Vector3f) * segments;
    TempMemoryScope scope;
    uint8_t* scratch = static_cast<uint8_t*>(TEMP_MEMORY_SCOPE_ALLOC(scope, bytes));
    Vector3f* view = reinterpret_cast<Vector3f*>(scratch);
    float* t = reinterpret_cast<float*>(view + n);
    float* u = t + n;
    Side* sides = reinterpret_cast<Side*>(u + n);
    Vector3f* directions = reinterpret_cast<Vector3f*>(sides + segments);

    for (int i = 0; i < n; ++i)
        view[i] = MultiplyPoint(worldToView, positions[i < positionCount ? i : 0]);
    parameters.ComputeParameterization(view, n, t, u);

    Side previous{1.0f, 0.0f};
    for (int k = 0; k < segments; ++k)
    {
        const Vector3f d = n > 1 ? SafeNormalize(view[k + 1] - view[k], Vector3f(0.0f, 0.0f, 0.0f)) : Vector3f(0.0f, 0.0f, 0.0f);
        const Vector3f& p = view[k];
        const Vector3f toView(AwayFromZero(p.x), AwayFromZero(p.y), parameters.alignment == 1 ? -1.0f : AwayFromZero(p.z));
        const Vector3f c = Cross(d, toView);
        const float length = std::sqrt(c.x * c.x + c.y * c.y);
        Side s = previous;
        if (length > 1e-12f && std::isfinite(length))
            s = Side{c.x / length, c.y / length};
        sides[k] = s;
        directions[k] = d;
        previous = s;
    }

    VertexWriter writer(static_cast<uint8_t*>(destination), parameters.generateLightingData, viewToWorld);
    AnimationCurve::Cache cache;
    auto halfWidth = [&](int i) { return 0.5f * parameters.EvaluateWidth(t[i], &cache); };
    auto emitPair = [&](int i, Side s, float half, ColorRGBA32 color, const Vector3f& direction) {
        const Vector3f offset(s.x * half, s.y * half, 0.0f);
        writer.Emit(view[i] - offset, color, u[i], 1.0f, direction);
        writer.Emit(view[i] + offset, color, u[i], 0.0f, direction);
    };
    // A half fan around an end: rim points from the side through the outward direction to the
    // other side, each paired with the end itself.
    auto emitCap = [&](int i, Side s, const Vector3f& direction, bool atStart) {
        const float half = halfWidth(i);
        const ColorRGBA32 color = parameters.EvaluateColor(t[i]);
        const float along = -s.y * direction.x + s.x * direction.y; // side turned by +90° against the direction
        const float outward = atStart ? -1.0f : 1.0f;
        const float sign = along * outward >= 0.0f ? 1.0f : -1.0f;
        for (int k = 0; k <= caps + 1; ++k)
        {
            const Side r = Rotate(s, sign * float(k) * kPi / float(caps + 1));
            writer.Emit(view[i], color, u[i], 0.5f, direction);
            writer.Emit(view[i] + Vector3f(r.x * half, r.y * half, 0.0f), color, u[i], float(k) / float(caps + 1), direction);
        }
    };

    if (caps >= 1)
        emitCap(0, sides[0], directions[0], true);
    for (int i = 0; i < n; ++i)
    {
        const float half = halfWidth(i);
        const ColorRGBA32 color = parameters.EvaluateColor(t[i]);
        if (i == 0 || i == n - 1)
        {
            const int k = i == 0 ? 0 : segments - 1;
            emitPair(i, sides[k], half, color, directions[k]);
            continue;
        }
        const Side a = sides[i - 1], b = sides[i];
        if (corners > 0)
        {
            const float a0 = std::atan2(a.y, a.x);
            float turn = std::atan2(b.y, b.x) - a0;
            while (turn > kPi)
                turn -= 2.0f * kPi;
            while (turn <= -kPi)
                turn += 2.0f * kPi;
            for (int j = 0; j <= corners; ++j)
            {
                const float angle = a0 + turn * float(j) / float(corners);
                emitPair(i, Side{std::cos(angle), std::sin(angle)}, half, color, directions[i]);
            }
        }
        else
        {
            Side mid{a.x + b.x, a.y + b.y};
            const float length = std::sqrt(mid.x * mid.x + mid.y * mid.y);
            mid = length > 1e-6f ? Side{mid.x / length, mid.y / length} : b;
            emitPair(i, mid, half, color, directions[i]);
        }
    }
    if (caps >= 1)
        emitCap(n - 1, sides[segments - 1], directions[segments - 1], false);
    return writer.GetCount();
}
