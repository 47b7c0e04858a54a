/*
 * Checks the 4x4 matrix against points worked by hand and against its own inverse, product and
 * transpose. The tests build matrices through the static factories, push points or directions
 * through them and compare the results, mostly within a small tolerance. The product test leans on
 * the scale, rotate, translate order that the first test pins down, so look at that one first when
 * both fail. The tests share no state.
 */
#include <gtest/gtest.h>

#include "engine/math/Matrix4x4.h"
#include "tests/engine/math/MathExpect.h"

using namespace engine;
using math_testing::ExpectVec;

namespace {
void ExpectMatrix(const Matrix4x4& a, const Matrix4x4& b, float eps = 1e-5f) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], eps) << "m[" << r << "][" << c << "]";
}
}  // namespace

TEST(MatrixTest, TrsScalesThenRotatesThenTranslates) {
    Matrix4x4 m = Matrix4x4::TRS({1, 2, 3}, Quaternion::AngleAxis(90, Vector3::up), {2, 3, 4});
    struct Case {
        Vector3 in, point, vector;
    } cases[] = {
        {{0, 0, 0}, {1, 2, 3}, {0, 0, 0}},
        {{1, 0, 0}, {1, 2, 1}, {0, 0, -2}},  // x scaled by 2, then turned to -z
        {{0, 1, 0}, {1, 5, 3}, {0, 3, 0}},
        {{0, 0, 1}, {5, 2, 3}, {4, 0, 0}},  // z scaled by 4, then turned to +x
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.in.x << ", " << c.in.y << ", " << c.in.z);
        ExpectVec(m.MultiplyPoint(c.in), c.point);
        ExpectVec(m.MultiplyPoint3x4(c.in), c.point);
        // Directions ignore the translation: (0, 0, 0) stays zero, while the same input as a point
        // lands on (1, 2, 3).
        ExpectVec(m.MultiplyVector(c.in), c.vector);
    }
    ExpectVec(m.GetPosition(), {1, 2, 3});
    Vector4 col = m.GetColumn(3);
    EXPECT_EQ(col.w, 1.0f);
}

TEST(MatrixTest, InverseUndoesTheTransformAndSingularGivesZero) {
    Matrix4x4 m = Matrix4x4::TRS({-4, 0.5f, 9}, Quaternion::Euler(20, -70, 35), {0.5f, 2, 3});
    Matrix4x4 inv = m.Inverse();
    ExpectMatrix(m * inv, Matrix4x4::Identity());
    ExpectMatrix(inv * m, Matrix4x4::Identity());
    Vector3 p(3, -1, 7);
    ExpectVec(inv.MultiplyPoint(m.MultiplyPoint(p)), p, 1e-4f);
    // A zero scale on y flattens space, so the determinant is 0 and no inverse exists; the answer
    // is the zero matrix, not infinities.
    ExpectMatrix(Matrix4x4::Scale({1, 0, 1}).Inverse(), Matrix4x4::Zero());
}

TEST(MatrixTest, ProductAppliesTheRightHandMatrixFirst) {
    Matrix4x4 a = Matrix4x4::TRS({10, 0, 0}, Quaternion::AngleAxis(90, Vector3::up), Vector3::one);
    Matrix4x4 b = Matrix4x4::TRS({0, 0, 1}, Quaternion::identity, {2, 2, 2});
    Vector3 p(1, 0, 0);
    ExpectVec((a * b).MultiplyPoint(p), a.MultiplyPoint(b.MultiplyPoint(p)));
    // b takes p to (2, 0, 1); a turns that to (1, 0, -2) and shifts it to (11, 0, -2). The other
    // order would give (20, 0, -1).
    ExpectVec((a * b).MultiplyPoint(p), {11, 0, -2});
    ExpectMatrix(a.Transpose().Transpose(), a);
    EXPECT_EQ(a.Transpose().m[0][3], a.m[3][0]);
}

TEST(MatrixTest, PerspectiveMapsNearAndFarPlanesToMinusOneAndOne) {
    Matrix4x4 p = Matrix4x4::Perspective(90, 1, 1, 10);
    // The depths come out as -1 and 1 only if MultiplyPoint divides by w, which grows with z here.
    ExpectVec(p.MultiplyPoint({0, 0, 1}), {0, 0, -1});
    ExpectVec(p.MultiplyPoint({0, 0, 10}), {0, 0, 1});
    ExpectVec(p.MultiplyPoint({1, 1, 1}), {1, 1, -1});  // a 90-degree view reaches x = z at the edge
    Matrix4x4 o = Matrix4x4::Ortho(-2, 2, -1, 1, 0, 10);
    ExpectVec(o.MultiplyPoint({2, -1, 10}), {1, -1, 1});
}
