// Rotations in the left-handed, y-up frame: positive rotation about y turns +z toward +x, and Euler
// angles apply z first, then x, then y.
#include <gtest/gtest.h>

#include "engine/math/Quaternion.h"
#include "tests/engine/math/MathExpect.h"

using namespace engine;
using math_testing::ExpectAngle;
using math_testing::ExpectSameRotation;
using math_testing::ExpectVec;

// Only one angle is non-zero in each row, so a failure points at an axis or a sign and not at the
// order in which angles combine. A positive turn takes +z to +x about y, +y to +z about x, and +x
// to +y about z.
TEST(QuaternionTest, EulerSingleAxisTurnsFollowTheLeftHandedConvention) {
    struct Case {
        const char* what;
        Vector3 euler, in, expected;
    } cases[] = {
        {"pitch 90 points the nose down", {90, 0, 0}, Vector3::forward, Vector3::down},
        {"pitch -90 points the nose up", {-90, 0, 0}, Vector3::forward, Vector3::up},
        {"pitch 90 tips up to forward", {90, 0, 0}, Vector3::up, Vector3::forward},
        {"yaw 90 turns forward to the right", {0, 90, 0}, Vector3::forward, Vector3::right},
        {"yaw 90 turns right to back", {0, 90, 0}, Vector3::right, Vector3::back},
        {"yaw 180", {0, 180, 0}, Vector3::forward, Vector3::back},
        {"roll 90 turns right to up", {0, 0, 90}, Vector3::right, Vector3::up},
        {"roll 90 turns up to left", {0, 0, 90}, Vector3::up, Vector3::left},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectVec(Quaternion::Euler(c.euler) * c.in, c.expected);
    }
}

// Quarter turns about different axes do not commute, which lets these rows tell the orders apart.
// For {90, 90, 0} on right, the pitch leaves right alone and the yaw takes it to back; with the
// yaw first, back would be pitched on to up.
TEST(QuaternionTest, EulerComposesZThenXThenY) {
    // Hand-worked: each row only comes out this way in the z, x, y order.
    struct Case {
        const char* what;
        Vector3 euler, in, expected;
    } cases[] = {
        {"pitch then yaw: forward goes down and stays down", {90, 90, 0}, Vector3::forward, Vector3::down},
        {"pitch then yaw: right stays right then turns to back", {90, 90, 0}, Vector3::right, Vector3::back},
        {"roll then yaw: right goes up and stays up", {0, 90, 90}, Vector3::right, Vector3::up},
        {"roll then yaw: up goes left then turns to forward", {0, 90, 90}, Vector3::up, Vector3::forward},
        {"roll then pitch: right goes up then tips to forward", {90, 0, 90}, Vector3::right, Vector3::forward},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectVec(Quaternion::Euler(c.euler) * c.in, c.expected);
    }

    // Mostly angles that are not quarter turns, with one past 360 and one pitch close to vertical,
    // checked against three single-axis turns.
    const Vector3 angles[] = {{30, 45, 60}, {-20, 170, 5}, {89, -45, 200}, {0, 0, 0}, {400, -30, 12}};
    for (Vector3 e : angles) {
        SCOPED_TRACE(testing::Message() << e.x << ", " << e.y << ", " << e.z);
        Quaternion qx = Quaternion::AngleAxis(e.x, Vector3::right);
        Quaternion qy = Quaternion::AngleAxis(e.y, Vector3::up);
        Quaternion qz = Quaternion::AngleAxis(e.z, Vector3::forward);
        // The rightmost factor acts first, so this product rolls, then pitches, then yaws.
        ExpectSameRotation(Quaternion::Euler(e), qy * qx * qz);
        Vector3 v(0.3f, -0.5f, 0.8f);
        // Applying the turns one at a time keeps the quaternion product out of the reference, so a
        // product that composes wrongly cannot hide behind the check above.
        ExpectVec(Quaternion::Euler(e) * v, qy * (qx * (qz * v)));
    }
}

// Angles wrap by whole turns: 725 comes back as 5 and -370 as 350. In these rows pitch reads back
// within 90 degrees of level, so 120 becomes 60 with heading and roll both turned by 180. At pitch
// 90 only heading minus roll is left, 30 - 20 = 10; at -90 it is their sum, 30 + 20 = 50.
TEST(QuaternionTest, EulerReadBackUsesTheSameOrderAndReportsZeroTo360) {
    struct Case {
        Vector3 in, expected;
    } cases[] = {
        {{30, 45, 60}, {30, 45, 60}},
        {{10, 200, 350}, {10, 200, 350}},
        {{0, 0, 0}, {0, 0, 0}},
        {{-30, 0, 0}, {330, 0, 0}},
        {{0, -90, 0}, {0, 270, 0}},
        {{0, 0, -45}, {0, 0, 315}},
        {{-10, -20, -30}, {350, 340, 330}},
        {{370, -370, 725}, {10, 350, 5}},
        {{120, 0, 0}, {60, 180, 180}},
        {{0, 37, 75}, {0, 37, 75}},    // the roll-over check reads "z between 60 and 300":
        {{0, 37, -75}, {0, 37, 285}},  // both directions of roll must land inside it  // pitch past vertical reads back
                                       // as flipped heading and roll
        {{89.5f, 10, 20}, {89.5f, 10, 20}},
        {{-89.5f, 10, 20}, {270.5f, 10, 20}},
        // Looking straight down or up: heading and roll share one axis, the roll folds into the heading.
        {{90, 30, 20}, {90, 10, 0}},
        {{90, 0, 0}, {90, 0, 0}},
        {{-90, 30, 20}, {270, 50, 0}},
        {{270, 45, 0}, {270, 45, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "Euler(" << c.in.x << ", " << c.in.y << ", " << c.in.z << ")");
        Quaternion q = Quaternion::Euler(c.in);
        Vector3 e = q.EulerAngles();
        for (float a : {e.x, e.y, e.z}) {
            // The range is half open. A tiny negative angle such as -1e-6 plus 360 rounds to
            // exactly 360 in float, so wrapping by addition alone would break the upper bound.
            EXPECT_GE(a, 0.0f);
            EXPECT_LT(a, 360.0f);
        }
        // Different triples can describe one rotation; these checks pin which of them is reported.
        ExpectAngle(e.x, c.expected.x);
        ExpectAngle(e.y, c.expected.y);
        ExpectAngle(e.z, c.expected.z);
        // The angles may differ from the ones put in, but they must rebuild the same rotation,
        // also where pitch is vertical and the roll has been folded away.
        ExpectSameRotation(Quaternion::Euler(e), q);
    }
}

// The axis need not have unit length, and a zero axis gives no rotation rather than a division by
// its length. A turn about the diagonal cycles the axes, x to y to z to x, so a third of a turn
// takes right to up.
TEST(QuaternionTest, AngleAxisAndRotatingVectors) {
    struct Case {
        const char* what;
        float degrees;
        Vector3 axis, in, expected;
    } cases[] = {
        {"about up", 90, Vector3::up, Vector3::forward, Vector3::right},
        {"about a long axis", 90, {0, 2, 0}, Vector3::forward, Vector3::right},
        {"negative angle about right", -90, Vector3::right, Vector3::forward, Vector3::up},
        {"third of a turn about the diagonal", 120, {1, 1, 1}, Vector3::right, Vector3::up},
        {"zero axis is no rotation", 90, Vector3::zero, {1, 2, 3}, {1, 2, 3}},
        {"full turn", 360, Vector3::up, {1, 2, 3}, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectVec(Quaternion::AngleAxis(c.degrees, c.axis) * c.in, c.expected);
    }
    float deg;
    Vector3 axis;
    // The axis comes back normalized and keeps its direction, so this reads as 72 about (0, 0, -1)
    // and not as -72 about +z.
    Quaternion::AngleAxis(72, Vector3(0, 0, -3)).ToAngleAxis(deg, axis);
    EXPECT_NEAR(deg, 72, 1e-3f);
    ExpectVec(axis, {0, 0, -1});
    // Rotations keep lengths.
    Vector3 v(3, -4, 12);
    // The length of (3, -4, 12) is 13, since 9 + 16 + 144 = 169.
    EXPECT_NEAR((Quaternion::Euler(33, 71, -12) * v).Magnitude(), 13, 1e-4f);
}

// The inverse has to undo the rotation both as a product and on a vector. a and b turn about
// different axes, so swapping them changes the result and the order check can fail.
TEST(QuaternionTest, InverseAndProductOrder) {
    Quaternion a = Quaternion::Euler(10, 20, 30), b = Quaternion::AngleAxis(45, Vector3::up);
    ExpectSameRotation(a * Quaternion::Inverse(a), Quaternion::identity);
    Vector3 v(1, 2, 3);
    ExpectVec((a * b) * v, a * (b * v));  // the right-hand rotation applies first
    ExpectVec(Quaternion::Inverse(a) * (a * v), v);
}

// With 90 degrees between a and b the factor reads directly as an angle: 0.25 gives 22.5. Slerp
// holds the factor to 0 through 1, so 2 ends on b and -1 on a, while the unclamped form runs on to
// 180 with 2 and back to -45 with -0.5.
TEST(QuaternionTest, SlerpClampsItsFactorAndSlerpUnclampedExtrapolates) {
    Quaternion a = Quaternion::identity, b = Quaternion::AngleAxis(90, Vector3::up);
    ExpectSameRotation(Quaternion::Slerp(a, b, 0.5f), Quaternion::AngleAxis(45, Vector3::up));
    ExpectSameRotation(Quaternion::Slerp(a, b, 0.25f), Quaternion::AngleAxis(22.5f, Vector3::up));
    ExpectSameRotation(Quaternion::Slerp(a, b, 2.0f), b);
    ExpectSameRotation(Quaternion::Slerp(a, b, -1.0f), a);
    ExpectSameRotation(Quaternion::SlerpUnclamped(a, b, 2.0f), Quaternion::AngleAxis(180, Vector3::up));
    ExpectSameRotation(Quaternion::SlerpUnclamped(a, b, -0.5f), Quaternion::AngleAxis(-45, Vector3::up));
    // The short way round, whichever sign the target quaternion carries.
    Quaternion negB(-b.x, -b.y, -b.z, -b.w);
    // negB is the same rotation as b but has a negative dot product with a. Interpolating without
    // flipping its sign would go the long way round and end at -135 degrees instead of 45.
    ExpectSameRotation(Quaternion::Slerp(a, negB, 0.5f), Quaternion::AngleAxis(45, Vector3::up));
    ExpectSameRotation(
        Quaternion::Slerp(Quaternion::AngleAxis(350, Vector3::up), Quaternion::AngleAxis(10, Vector3::up), 0.5f),
        Quaternion::identity);
    // Nearly equal rotations still give a unit result.
    Quaternion near = Quaternion::AngleAxis(0.01f, Vector3::right);
    // The inputs are 0.01 degrees apart, so their dot product rounds to 1 in float and the sine
    // that the usual slerp formula divides by becomes 0.
    Quaternion mid = Quaternion::Slerp(a, near, 0.5f);
    EXPECT_NEAR(Quaternion::Dot(mid, mid), 1.0f, 1e-6f);
}

// Forward takes precedence and up only settles the roll. The slanted up (0, 1, 1) loses its part
// along forward and leaves (0, 1, 0), hence the identity. Up given as right needs a roll of -90,
// because +90 would take up to left. A zero forward gives no direction to face and yields the
// identity.
TEST(QuaternionTest, LookRotationFacesForwardAndKeepsUpAsCloseAsItCan) {
    struct Case {
        const char* what;
        Vector3 forward, up;
        Quaternion expected;
    } cases[] = {
        {"default", Vector3::forward, Vector3::up, Quaternion::identity},
        {"long arguments", {0, 0, 5}, {0, 3, 0}, Quaternion::identity},
        {"to the right", Vector3::right, Vector3::up, Quaternion::AngleAxis(90, Vector3::up)},
        {"behind", Vector3::back, Vector3::up, Quaternion::AngleAxis(180, Vector3::up)},
        {"diagonal", {1, 0, 1}, Vector3::up, Quaternion::AngleAxis(45, Vector3::up)},
        {"up given as right rolls", Vector3::forward, Vector3::right, Quaternion::AngleAxis(-90, Vector3::forward)},
        {"slanted up is squared up", Vector3::forward, {0, 1, 1}, Quaternion::identity},
        {"zero forward", Vector3::zero, Vector3::up, Quaternion::identity},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectSameRotation(Quaternion::LookRotation(c.forward, c.up), c.expected);
    }
    // General case: forward is honoured exactly, up lands in the plane of forward and the wanted up.
    Vector3 f(1, -2, 3), u(0.2f, 1, 0.1f);
    Quaternion q = Quaternion::LookRotation(f, u);
    ExpectVec(q * Vector3::forward, f.Normalized());
    Vector3 qu = q * Vector3::up;
    // Three checks fix the up axis: it is at right angles to forward, on the wanted side, and has
    // no part along the normal of the plane that f and u span.
    EXPECT_NEAR(Vector3::Dot(qu, f), 0, 1e-5f);
    EXPECT_GT(Vector3::Dot(qu, u), 0);
    EXPECT_NEAR(Vector3::Dot(qu, Vector3::Cross(f, u).Normalized()), 0, 1e-5f);
}

// The cross product of up and forward is zero here, so it yields no side axis and the roll is left
// open. The checks therefore cover only the facing and the unit length of the result.
TEST(QuaternionTest, LookRotationWithUpParallelToForwardStillFacesForward) {
    for (Vector3 f : {Vector3::up, Vector3::down, Vector3(0, 4, 0)}) {
        SCOPED_TRACE(testing::Message() << f.x << ", " << f.y << ", " << f.z);
        Quaternion q = Quaternion::LookRotation(f, Vector3::up);
        ExpectVec(q * Vector3::forward, f.Normalized());
        EXPECT_NEAR(Quaternion::Dot(q, q), 1.0f, 1e-5f);
    }
}

// Opposite directions also have a zero cross product, and a half turn between them can go about
// many axes. The rows accept whichever axis is picked, as long as the direction and the angle come
// out right.
TEST(QuaternionTest, FromToRotationCarriesOneDirectionOntoAnother) {
    struct Case {
        const char* what;
        Vector3 from, to;
    } cases[] = {
        {"quarter turn", Vector3::forward, Vector3::right},
        {"long vectors", {0, 0, 3}, {0, 5, 0}},
        {"opposite forward", Vector3::forward, Vector3::back},
        {"opposite right", Vector3::right, Vector3::left},
        {"opposite up", Vector3::up, Vector3::down},
        {"same", {1, 2, 3}, {2, 4, 6}},
        {"oblique", {1, 0, 0}, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Quaternion q = Quaternion::FromToRotation(c.from, c.to);
        ExpectVec(q * c.from.Normalized(), c.to.Normalized());
        // A twist about the target direction would still pass the check above; asking for the
        // angle between the two vectors rules it out.
        EXPECT_NEAR(Quaternion::Angle(Quaternion::identity, q), Vector3::Angle(c.from, c.to), 1e-2f);
    }
    ExpectSameRotation(Quaternion::FromToRotation(Vector3::zero, Vector3::up), Quaternion::identity);
}

// The result stays within 0 to 180 degrees, so 270 about up counts as 90 the other way, and yaws
// of 30 and -30 are 60 apart.
TEST(QuaternionTest, AngleBetweenRotationsIsTheShortestTurn) {
    struct Case {
        const char* what;
        Quaternion a, b;
        float expected;
    } cases[] = {
        {"quarter", Quaternion::identity, Quaternion::AngleAxis(90, Vector3::up), 90},
        {"half", Quaternion::identity, Quaternion::AngleAxis(180, Vector3::right), 180},
        {"three quarters is a quarter the other way", Quaternion::identity, Quaternion::AngleAxis(270, Vector3::up),
         90},
        {"between two yaws", Quaternion::AngleAxis(30, Vector3::up), Quaternion::AngleAxis(-30, Vector3::up), 60},
        {"one degree", Quaternion::identity, Quaternion::AngleAxis(1, Vector3::forward), 1},
        {"same", Quaternion::Euler(10, 20, 30), Quaternion::Euler(10, 20, 30), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(Quaternion::Angle(c.a, c.b), c.expected, 1e-2f);
    }
    Quaternion q = Quaternion::Euler(10, 20, 30);
    // The dot product of q and -q is about -1, which without its absolute value would read as 360
    // degrees. The comparison is exact, so rounding must not leave a small angle either.
    EXPECT_EQ(Quaternion::Angle(q, Quaternion(-q.x, -q.y, -q.z, -q.w)), 0.0f) << "q and -q are the same rotation";
}

TEST(QuaternionTest, RotateTowardsStepsByAtMostTheGivenAngle) {
    Quaternion from = Quaternion::identity, to = Quaternion::AngleAxis(90, Vector3::up);
    ExpectSameRotation(Quaternion::RotateTowards(from, to, 30), Quaternion::AngleAxis(30, Vector3::up));
    // 200 is more than the 90 degrees left, so the step ends on the target instead of turning past
    // it.
    ExpectSameRotation(Quaternion::RotateTowards(from, to, 200), to);
    // No angle is left between equal rotations, so the share of the turn to make would be 5 / 0;
    // the target has to come back unchanged, component for component.
    EXPECT_TRUE(Quaternion::RotateTowards(to, to, 5).ExactlyEquals(to));
}
