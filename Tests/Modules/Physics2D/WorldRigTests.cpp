// World-level rigs of the 2D rigid-body engine beside the reference library, and determinism.
#include <gtest/gtest.h>

#include <cmath>

#include "Tests/Modules/Physics2D/Physics2DScene.h"

namespace physics2d
{
namespace
{
constexpr float kRigDt = 1.0f / 60.0f;
constexpr int kRigVelocityIterations = 8;
constexpr int kRigPositionIterations = 3;

// The step at which the body first sleeps (-1 when it never does) and its height after steps.
struct SettleResult
{
    float height;
    int sleepStep;
};

TEST(WorldRigTest, PyramidTopSettlesAndSleepsLikeTheReference)
{
    const int kSteps = 1000;
    box2d_oracle::Scene scene = box2d_oracle::PyramidScene(20);
    int top = static_cast<int>(scene.bodies.size()) - 1;

    b2World world(b2Vec2(scene.gravity.x, scene.gravity.y));
    std::vector<b2Body*> bodies = physics2d_test::BuildScene(&world, scene);
    box2d_oracle::World reference(scene);

    SettleResult engine{0.0f, -1}, library{0.0f, -1};
    for (int i = 0; i < kSteps; ++i)
    {
        world.Step(kRigVelocityIterations, kRigPositionIterations, kRigDt);
        reference.Step(kRigDt, kRigVelocityIterations, kRigPositionIterations);
        if (engine.sleepStep < 0 && !bodies[top]->IsAwake())
            engine.sleepStep = i;
        if (library.sleepStep < 0 && !reference.State(top).awake)
            library.sleepStep = i;
    }
    engine.height = bodies[top]->GetPosition().y;
    library.height = reference.State(top).pose.y;

    EXPECT_NEAR(library.height, 19.7151f, 0.001f);
    EXPECT_NEAR(engine.height, library.height, 0.01f);
    ASSERT_GE(library.sleepStep, 0);
    EXPECT_NEAR(engine.sleepStep, library.sleepStep, 10);
}
} // namespace
} // namespace physics2d
