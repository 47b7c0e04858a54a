// Cameras: which one is main, how points map to the screen and back, and what they can see.
#include "engine/render/Frustum.h"
#include "tests/engine/render/RenderFixture.h"

using namespace engine;
using render_test::RenderTest;

// Visibility is judged by the cube's extent, not its centre. At 10 m the right edge of the view
// lies at 10 * tan(30) * 16/9 = 10.26, so a cube centred at 10.6 still reaches in while one at
// 11.5 does not.
TEST_F(RenderTest, RendererIsVisibleOnlyInsideSomeEnabledCamerasView) {
    struct Case {
        const char* what;
        Vector3 pos;
        bool visible;
    } cases[] = {
        {"in front", {0, 0, 10}, true},
        {"behind", {0, 0, -10}, false},
        {"beyond the far plane", {0, 0, 150}, false},
        {"straddling the far plane", {0, 0, 100.4f}, true},
        {"closer than the near plane but reaching past it", {0, 0, 0.1f}, true},
        {"far off to the right", {100, 0, 10}, false},
        {"reaching into the right edge of the view", {10.6f, 0, 10}, true},
        {"just past the right edge of the view", {11.5f, 0, 10}, false},
        {"above the view", {0, 20, 10}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MeshRenderer* r = MakeCube(c.what, c.pos);
        // Cubes of earlier cases stay in the scene, so the one at 100.4 m has another straight in
        // front of it and still counts as visible: the test is against the view volume, not
        // occlusion.
        EXPECT_EQ(r->isVisible(), c.visible);
        EXPECT_EQ(camera->IsVisible(*r), c.visible);
    }
}

TEST_F(RenderTest, AnyEnabledCameraMakesARendererVisible) {
    MeshRenderer* behind = MakeCube("Behind", {0, 0, -10});
    EXPECT_FALSE(behind->isVisible());
    // Yaw 180 turns this camera to face -z. It isn't tagged as main, which shows that visibility
    // does not depend on the tag.
    Camera* rear = MakeCamera("Rear", {0, 0, 0}, 180, false);
    EXPECT_TRUE(behind->isVisible());
    rear->SetEnabled(false);
    EXPECT_FALSE(behind->isVisible());
    // Enabled again first, so that the inactive object alone accounts for the cube dropping out of
    // view.
    rear->SetEnabled(true);
    rear->gameObject()->SetActive(false);
    EXPECT_FALSE(behind->isVisible());
}

TEST_F(RenderTest, DisabledOrEmptyRenderersAndCulledLayersAreNotVisible) {
    MeshRenderer* cube = MakeCube("Cube", {0, 0, 10});
    cube->SetEnabled(false);
    EXPECT_FALSE(cube->isVisible());

    // A fresh cube, still enabled, so the missing mesh is the only reason left for it to be
    // invisible.
    MeshRenderer* bare = MakeCube("Bare", {0, 0, 10});
    bare->GetComponent<MeshFilter>()->sharedMesh = nullptr;
    EXPECT_FALSE(bare->isVisible());

    MeshRenderer* hidden = MakeCube("Hidden", {0, 0, 10}, 8);
    // Clears bit 8 alone, the layer of this cube. The mask takes effect at the next query, with no
    // step in between.
    camera->cullingMask = ~(1 << 8);
    EXPECT_FALSE(hidden->isVisible());
    camera->cullingMask = ~0;
    EXPECT_TRUE(hidden->isVisible());
}

TEST_F(RenderTest, LayerCullDistancesHideFarObjectsOfThatLayerOnly) {
    camera->layerCullDistances[9] = 20;
    MeshRenderer* nearProp = MakeCube("Near", {0, 0, 10}, 9);
    MeshRenderer* farProp = MakeCube("Far", {0, 0, 30}, 9);
    MeshRenderer* farOther = MakeCube("FarOther", {0, 0, 30}, 0);
    // The distance is sqrt(15² + 19²) = 24.2 m. Measured along forward, 19 is within the limit of
    // 20; measured spherically, 24.2 is beyond it. At 19 m the view is about 19.5 m wide to each
    // side, so the frustum itself doesn't cull the cube.
    MeshRenderer* sideProp = MakeCube("Side", {15, 0, 19}, 9);  // 24 m away, 19 m ahead
    EXPECT_TRUE(nearProp->isVisible());
    EXPECT_FALSE(farProp->isVisible());
    EXPECT_TRUE(farOther->isVisible());
    EXPECT_TRUE(sideProp->isVisible()) << "planar: only the distance along forward counts";
    camera->layerCullSpherical = true;
    EXPECT_FALSE(sideProp->isVisible());
}

TEST_F(RenderTest, MainIsTheFirstEnabledCameraTaggedMainCamera) {
    EXPECT_EQ(Camera::main(), camera);
    Camera* second = MakeCamera("Second", {}, 0, true);
    Camera* untagged = MakeCamera("Untagged", {}, 0, false);
    EXPECT_EQ(Camera::main(), camera);
    camera->SetEnabled(false);
    EXPECT_EQ(Camera::main(), second);
    second->gameObject()->SetActive(false);
    EXPECT_EQ(Camera::main(), nullptr);
    // The lower depth puts this camera ahead of one created earlier. The second camera is missing
    // from the list because its object is still inactive.
    untagged->depth = -1;
    camera->SetEnabled(true);
    EXPECT_EQ(Camera::allCameras(), (std::vector<Camera*>{untagged, camera}));
}

TEST_F(RenderTest, WorldToScreenFollowsTheLeftHandedFrame) {
    // Screen x and y are pixels, here the middle of 1280 x 720, while z is the distance in metres
    // along the camera's forward.
    const Vector3 centre = camera->WorldToScreenPoint({0, 0, 10});
    EXPECT_NEAR(centre.x, 640, 1e-3f);
    EXPECT_NEAR(centre.y, 360, 1e-3f);
    EXPECT_NEAR(centre.z, 10, 1e-4f);
    EXPECT_GT(camera->WorldToScreenPoint({1, 0, 10}).x, 640) << "+x is on the right of the screen";
    EXPECT_GT(camera->WorldToScreenPoint({0, 1, 10}).y, 360) << "screen y grows upwards";
    EXPECT_LT(camera->WorldToScreenPoint({0, 0, -5}).z, 0) << "behind the camera reads negative depth";
    // The top edge of a 60 degree view at 10 m is 10 * tan(30) up.
    EXPECT_NEAR(camera->WorldToViewportPoint({0, 10 * std::tan(30 * Mathf::Deg2Rad), 10}).y, 1.0f, 1e-4f);
}

TEST_F(RenderTest, ScreenAndWorldPointsRoundTripForTurnedAndOrthographicCameras) {
    for (bool ortho : {false, true}) {
        for (float yaw : {0.0f, 90.0f, 215.0f}) {
            SCOPED_TRACE(testing::Message() << (ortho ? "ortho" : "perspective") << " yaw " << yaw);
            camera->orthographic = ortho;
            camera->transform()->SetPosition({3, 2, -1});
            camera->transform()->SetEulerAngles({20, yaw, 0});
            for (Vector3 p : {Vector3(0, 0, 10), Vector3(4, -1, 7), Vector3(-6, 3, 25)}) {
                // The points are given in the camera's own space, so p.z is the expected screen
                // depth however the camera is turned.
                const Vector3 world = camera->transform()->TransformPoint(p);
                const Vector3 screen = camera->WorldToScreenPoint(world);
                EXPECT_NEAR(screen.z, p.z, 1e-3f);
                const Vector3 back = camera->ScreenToWorldPoint(screen);
                EXPECT_NEAR((back - world).Magnitude(), 0, 1e-3f);
                // The ray through that screen point passes through the world point.
                const Ray ray = camera->ScreenPointToRay(screen);
                const Vector3 toPoint = world - ray.origin;
                // The cross product vanishes when the point lies on the ray's line, but also for a
                // point behind the origin; the dot product below rules that out.
                EXPECT_NEAR(Vector3::Cross(ray.direction, toPoint).Magnitude(), 0, 1e-3f);
                EXPECT_GT(Vector3::Dot(ray.direction, toPoint), 0);
            }
        }
    }
}

TEST_F(RenderTest, CentreRayStartsOnTheNearPlaneAlongForward) {
    camera->transform()->SetEulerAngles({0, 90, 0});
    const Ray ray = camera->ScreenPointToRay({640, 360, 0});
    EXPECT_TRUE(ray.direction == Vector3::right);
    EXPECT_TRUE(ray.origin == Vector3(0.3f, 0, 0));
    camera->orthographic = true;
    camera->orthographicSize = 5;
    camera->SetAspect(2);
    // Half the height is 5 and the aspect 2, so the right edge is 10 from the centre. With yaw 90
    // the camera's right is -z and forward is +x, hence 4 along x and -10 along z.
    EXPECT_TRUE(camera->ViewportToWorldPoint({1, 0.5f, 4}) == Vector3(4, 0, -10));
}

TEST_F(RenderTest, FrustumPlanesFaceInward) {
    const FrustumPlanes planes = camera->frustumPlanes();
    // A positive distance means the inner side, so a point inside the view is positive for every
    // plane.
    for (const Plane& p : planes) {
        EXPECT_GT(p.GetDistanceToPoint({0, 0, 10}), 0);
        EXPECT_NEAR(p.normal.Magnitude(), 1, 1e-5f);
    }
    EXPECT_NEAR(planes[4].GetDistanceToPoint({0, 0, 0.3f}), 0, 1e-3f) << "near plane";
    EXPECT_NEAR(planes[5].GetDistanceToPoint({0, 0, 100}), 0, 1e-2f) << "far plane";
    EXPECT_LT(planes[0].GetDistanceToPoint({-100, 0, 10}), 0) << "left plane";
    EXPECT_TRUE(TestPlanesAABB(planes, Bounds({0, 0, 50}, {1, 1, 1})));
    EXPECT_FALSE(TestPlanesAABB(planes, Bounds({0, 0, -50}, {1, 1, 1})));
}

TEST_F(RenderTest, AspectFollowsTheScreenAndTheCameraRect) {
    EXPECT_NEAR(camera->aspect(), 1280.0f / 720.0f, 1e-5f);
    RenderSystem::Get().SetScreenSize(800, 800);
    EXPECT_NEAR(camera->aspect(), 1.0f, 1e-5f);
    // Half of an 800 pixel width over the full 800 height gives 400 / 800 = 0.5.
    camera->rect = {0, 0, 0.5f, 1};
    EXPECT_NEAR(camera->aspect(), 0.5f, 1e-5f);
    EXPECT_EQ(camera->pixelWidth(), 400);
    // An aspect set by hand replaces the one derived from the screen and the rect.
    camera->SetAspect(3);
    EXPECT_FLOAT_EQ(camera->aspect(), 3);
}
