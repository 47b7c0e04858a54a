// The content's layers: the names the vehicle and city code asks for, the collision matrix, and
// cars standing on the city's ground layer but not on the UI layer.
#include <gtest/gtest.h>

#include "content/Layers.h"
#include "content/vehicles/CarModels.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "tests/support/HeadlessWorld.h"

namespace content_test {
namespace {
using namespace engine;
namespace layers = content::layers;

// Tests the layers first as data, then in motion: name lookups and masks, the ignore table pair by
// pair, and cars dropped on slabs of different layers. Every test gets its own fixture. Its world
// member is constructed first and SetUp then registers the layers, so names and matrix are in
// place before a test body runs.
class LayersTest : public ::testing::Test {
protected:
    testing_support::HeadlessWorld world{0.02f};
    void SetUp() override { content::RegisterLayers(); }
};

TEST_F(LayersTest, NamesResolveToTheirLayers) {
    struct Case {
        const char* name;
        int layer;
    };
    // The last rows use plain numbers or built-in names, so "Ignore Raycast" is pinned to 2 and
    // "Default" to 0 whatever the constants say.
    const Case cases[] = {{"Player", layers::kPlayer},
                          {"vehicles", layers::kVehicles},
                          {"traffic", layers::kTraffic},
                          {"Human", layers::kHuman},
                          {"ground", layers::kGround},
                          {"road", layers::kRoad},
                          {"footpath", layers::kFootpath},
                          {"props", layers::kProps},
                          {"Ignore Raycast", 2},
                          {"UI", layers::kUI},
                          {"Default", 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(LayerMask::NameToLayer(c.name), c.layer) << c.name;
        EXPECT_EQ(LayerMask::LayerToName(c.layer), c.name);
    }
    EXPECT_EQ(LayerMask::GetMask({"vehicles", "traffic"}), content::VehicleMask());
    // A mask holds one bit per layer, so a zero result means the human layer's bit is not set.
    EXPECT_EQ(content::DrivableSurfaceMask() & (1 << layers::kHuman), 0);
    EXPECT_NE(content::DrivableSurfaceMask() & (1 << layers::kRoad), 0);
}

TEST_F(LayersTest, CollisionMatrix) {
    struct Case {
        int a, b;
        bool collide;
    };
    const Case cases[] = {
        {layers::kVehicles, layers::kGround, true}, {layers::kVehicles, layers::kTraffic, true},
        {layers::kPlayer, layers::kVehicles, true}, {layers::kHuman, layers::kVehicles, true},
        {layers::kHuman, layers::kHuman, false},    {layers::kUI, layers::kVehicles, false},
        {layers::kUI, layers::kUI, false},          {layers::kProps, layers::kVehicles, true},
        {layers::kFootpath, layers::kPlayer, true}, {layers::kIgnoreRaycast, layers::kVehicles, true},
    };
    for (const Case& c : cases) {
        // The engine is asked which pairs are ignored, the table says which collide, hence the
        // negation: ground and vehicles, true here, must give false.
        EXPECT_EQ(Physics::GetIgnoreLayerCollision(c.a, c.b), !c.collide) << c.a << " / " << c.b;
        EXPECT_EQ(Physics::GetIgnoreLayerCollision(c.b, c.a), !c.collide) << "symmetric";
    }
}

TEST_F(LayersTest, CarsStandOnTheGroundLayerAndFallThroughTheUiLayer) {
    struct Case {
        int layer;
        bool holds;
    };
    for (Case c : {Case{layers::kGround, true}, Case{layers::kRoad, true}, Case{layers::kUI, false}}) {
        SceneObject* slab = world.Make("Slab");
        slab->AddComponent<BoxCollider>()->SetSize({20, 1, 20});
        // Slabs from earlier passes stay in the world, so each layer gets its own place, 100 m per
        // layer number, far more than the 20 m width. Centre -0.5 with height 1 puts the top at y
        // = 0.
        slab->transform()->SetPosition({100.0f * c.layer, -0.5f, 0});
        slab->SetLayer(c.layer);
        SceneObject* car = content::BuildCar(0);
        car->transform()->SetPosition({100.0f * c.layer, 0.05f, 0});
        world.StepSeconds(2);
        if (c.holds) {
            EXPECT_NEAR(car->transform()->position().y, 0.0f, 0.12f) << c.layer;
        } else {
            // Two seconds of free fall under earth gravity is about 19.6 m, so -5 is well past any
            // settling.
            EXPECT_LT(car->transform()->position().y, -5.0f) << c.layer;
        }
    }
}

}  // namespace
}  // namespace content_test
