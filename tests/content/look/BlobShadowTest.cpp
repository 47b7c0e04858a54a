// The blob under a character: only while the sun throws no shadows, and a soft disc facing up.
#include <gtest/gtest.h>

#include "content/lights/BlobShadow.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderSettings.h"
#include "tests/support/HeadlessWorld.h"

namespace {
using content::lights::BlobShadow;

// The tests run in the headless world of the base class, which supplies Make and Step; nothing is
// added here.
class BlobShadowTest : public testing_support::WorldTest {};

TEST_F(BlobShadowTest, ShowsOnlyWhileTheSunCastsNoShadows) {
    auto* walker = Make("Walker")->AddComponent<BlobShadow>();
    const struct {
        const char* what;
        int level;
        engine::ShadowQuality shadows;
        bool shown;
    } cases[] = {
        {"high with shadows", 2, engine::ShadowQuality::All, false},
        {"shadows switched off", 2, engine::ShadowQuality::Disable, true},
        {"medium, hard shadows", 1, engine::ShadowQuality::HardOnly, false},
        {"the lowest level has no shadow map", 0, engine::ShadowQuality::All, true},
    };
    // One walker goes through all rows, so the disc must also change state between them: hidden,
    // shown, hidden, shown. The last row leaves shadows at All, so the level alone has to bring
    // the disc out.
    for (const auto& c : cases) {
        engine::QualitySettings::SetQualityLevel(c.level, true);
        engine::QualitySettings::SetShadows(c.shadows);
        Step();
        // A missing disc counts as not shown. The last row expects it shown, so it must exist
        // afterwards.
        EXPECT_EQ(walker->disc && walker->disc->activeSelf(), c.shown) << c.what;
    }
    ASSERT_TRUE(walker->disc);
    EXPECT_EQ(walker->disc->transform()->parent(), walker->transform()) << "it follows the walker";
}

TEST_F(BlobShadowTest, TheDiscFacesUpAndFadesToItsRim) {
    const auto mesh = content::lights::BlobShadowMesh();
    ASSERT_TRUE(mesh->IsDrawable());
    const auto& v = mesh->vertices();
    const auto& t = mesh->triangles();
    for (size_t i = 0; i + 2 < t.size(); i += 3) {
        const engine::Vector3 a = v[static_cast<size_t>(t[i])], b = v[static_cast<size_t>(t[i + 1])],
                              c = v[static_cast<size_t>(t[i + 2])];
        // The winding decides the sign: a at the origin, b at (0,0,1) and c at (1,0,0) give y = 1,
        // while swapping b and c gives -1.
        EXPECT_GT(engine::Vector3::Cross(b - a, c - a).y, 0.0f) << "triangle " << i / 3 << " faces up";
    }
    EXPECT_EQ(mesh->colors32()[0].a, 255);
    // Vertex 0 is the opaque middle, so the rim starts at 1.
    for (size_t i = 1; i < v.size(); ++i) {
        EXPECT_NEAR(v[i].Magnitude(), 1.0f, 1e-4f);
        EXPECT_EQ(mesh->colors32()[i].a, 0) << "the rim fades out";
    }
}

}  // namespace
