// The plain baseline of the pose-mixing benchmarks: blend two local poses of one skeleton by a
// weight (lerp of translation and scale, sign-corrected normalised lerp of rotation) and compose
// the result down the parent chain into global translation, rotation and scale arrays, with no
// engine records in between.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "Runtime/Animation/Quorrel/QuorrelMath.h"

// `parents[i]` is bone i's parent (negative for a root) and comes before i; `gt`, `gq` and `gs`
// hold 3, 4 and 3 floats a bone.
inline void PlainBlendAndCompose(const quorrel::xform* a, const quorrel::xform* b, const int32_t* parents, uint32_t bones, float w, float* gt, float* gq, float* gs)
{
    struct V3
    {
        float x, y, z;
    };
    for (uint32_t i = 0; i < bones; ++i)
    {
        const quorrel::xform& x = a[i];
        const quorrel::xform& y = b[i];
        const float lt[3] = {x.t.x + w * (y.t.x - x.t.x), x.t.y + w * (y.t.y - x.t.y), x.t.z + w * (y.t.z - x.t.z)};
        const float ls[3] = {x.s.x + w * (y.s.x - x.s.x), x.s.y + w * (y.s.y - x.s.y), x.s.z + w * (y.s.z - x.s.z)};
        const float dot = x.q.x * y.q.x + x.q.y * y.q.y + x.q.z * y.q.z + x.q.w * y.q.w;
        const float sign = dot < 0.0f ? -1.0f : 1.0f;
        float q[4] = {x.q.x + w * (sign * y.q.x - x.q.x), x.q.y + w * (sign * y.q.y - x.q.y), x.q.z + w * (sign * y.q.z - x.q.z),
                      x.q.w + w * (sign * y.q.w - x.q.w)};
        const float r = 1.0f / sqrtf(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
        for (float& c : q)
            c *= r;
        float* t = &gt[i * 3];
        float* g = &gq[i * 4];
        float* s = &gs[i * 3];
        const int32_t pi = parents[i];
        if (pi < 0)
        {
            std::memcpy(t, lt, 12);
            std::memcpy(g, q, 16);
            std::memcpy(s, ls, 12);
            continue;
        }
        const float* pt = &gt[pi * 3];
        const float* pq = &gq[pi * 4];
        const float* ps = &gs[pi * 3];
        // t = pt + rotate(pq, ps ∘ lt); q = pq ⊗ q; s = ps ∘ ls.
        const V3 v{ps[0] * lt[0], ps[1] * lt[1], ps[2] * lt[2]};
        const V3 c1{pq[1] * v.z - pq[2] * v.y, pq[2] * v.x - pq[0] * v.z, pq[0] * v.y - pq[1] * v.x};
        const V3 c2{pq[1] * c1.z - pq[2] * c1.y, pq[2] * c1.x - pq[0] * c1.z, pq[0] * c1.y - pq[1] * c1.x};
        const float w2 = 2.0f * pq[3];
        t[0] = pt[0] + v.x + w2 * c1.x + 2.0f * c2.x;
        t[1] = pt[1] + v.y + w2 * c1.y + 2.0f * c2.y;
        t[2] = pt[2] + v.z + w2 * c1.z + 2.0f * c2.z;
        g[0] = pq[3] * q[0] + pq[0] * q[3] + pq[1] * q[2] - pq[2] * q[1];
        g[1] = pq[3] * q[1] - pq[0] * q[2] + pq[1] * q[3] + pq[2] * q[0];
        g[2] = pq[3] * q[2] + pq[0] * q[1] - pq[1] * q[0] + pq[2] * q[3];
        g[3] = pq[3] * q[3] - pq[0] * q[0] - pq[1] * q[1] - pq[2] * q[2];
        s[0] = ps[0] * ls[0];
        s[1] = ps[1] * ls[1];
        s[2] = ps[2] * ls[2];
    }
}
