// Eigen decomposition of a symmetric 3 x 3 matrix by cyclic Jacobi rotations, in double: the
// pseudo-inverses of singular transform matrices (A⁺ from the eigen pairs of AᵀA) are built on
// it. Any thread.
#pragma once

#include <cmath>

/// Diagonalises the symmetric s in place over `sweeps` cyclic sweeps: afterwards s[i][i] are the
/// eigenvalues and column i of v (which starts as, and is overwritten with, the identity) their
/// eigenvectors, with s = v diag(s) vᵀ for the original s. Off-diagonal entries below 1e-30 are
/// taken as converged.
inline void JacobiEigenSymmetric3(double (&s)[3][3], double (&v)[3][3], int sweeps)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            v[r][c] = r == c ? 1.0 : 0.0;
    for (int sweep = 0; sweep < sweeps; ++sweep)
        for (int p = 0; p < 2; ++p)
            for (int q = p + 1; q < 3; ++q)
            {
                if (std::fabs(s[p][q]) < 1e-30)
                    continue;
                const double theta = (s[q][q] - s[p][p]) / (2.0 * s[p][q]);
                const double t = (theta >= 0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
                const double c = 1.0 / std::sqrt(t * t + 1.0), sn = t * c;
                for (int k = 0; k < 3; ++k)
                {
                    const double kp = s[k][p], kq = s[k][q];
                    s[k][p] = c * kp - sn * kq;
                    s[k][q] = sn * kp + c * kq;
                }
                for (int k = 0; k < 3; ++k)
                {
                    const double pk = s[p][k], qk = s[q][k];
                    s[p][k] = c * pk - sn * qk;
                    s[q][k] = sn * pk + c * qk;
                }
                for (int k = 0; k < 3; ++k)
                {
                    const double kp = v[k][p], kq = v[k][q];
                    v[k][p] = c * kp - sn * kq;
                    v[k][q] = sn * kp + c * kq;
                }
            }
}
