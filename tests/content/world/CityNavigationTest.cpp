// The city's navigation mesh at load: a sound baked file is loaded and nothing is baked; a
// missing, damaged or foreign file is said so in the log, baked behind the city-loading panel's
// progress, and written back sound.
#include <gtest/gtest.h>

#include <chrono>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "content/world/CityEnvironment.h"
#include "content/world/CityLoadingProgress.h"
#include "content/world/CityNavigation.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshFile.h"
#include "engine/ui/Graphic.h"
#include "tests/support/HeadlessWorld.h"

namespace city_test {
namespace {
using content::CityNavigation;
using engine::NavMesh;
using engine::NavMeshFileStatus;
using engine::SceneObject;
namespace fs = std::filesystem;

// The folder carries the process id: two suites running at once on one machine (a developer's
// and a CI checkout) must not remove each other's files.
class CityNavigationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name is part of the folder too, so tests of one process never see each
        // other's files.
        dir = fs::temp_directory_path() /
              ("citydrive-citynav-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids are reused, so a killed run may have left a folder of the same name; a file
        // found there would spoil the tests that expect none.
        fs::remove_all(dir);
        fs::create_directories(dir);
        // Only the path is made here, not the file, so the first Run of a test on it finds nothing
        // to load.
        file = (dir / CityNavigation::kFileName).string();
    }
    void TearDown() override { fs::remove_all(dir); }

    // One game start: a small city with its navigation, a loading panel (hidden) and its progress
    // line; runs until the mesh is there. Records what the panel showed on the way.
    struct Start {
        NavMeshFileStatus status = NavMeshFileStatus::Missing;
        bool baked = false;
        bool panelShown = false;
        // Text seen on the last frame that had the panel active during the bake; empty if it was
        // never seen.
        std::string lastProgress;
        bool panelHiddenAfter = false;
        bool hasMesh = false;
        // Kept alive after Run so the test can still read its log. Reset it before the next Run,
        // as a new game start follows the end of the old one.
        std::unique_ptr<testing_support::HeadlessWorld> world;
    };
    Start Run(int blocks, const std::string& path) {
        Start s;
        s.world = std::make_unique<testing_support::HeadlessWorld>();
        CityNavigation* nav = nullptr;
        SceneObject* panel = nullptr;
        {
            engine::BuildScope scope;
            panel = SceneObject::Create("CityLoadingScreen");
            auto* text = SceneObject::Create("Status", panel->transform())->AddComponent<engine::ui::Text>();
            // Hidden before the first step, so a panel seen active later was shown by the code
            // under test.
            panel->SetActive(false);
            auto* progress = SceneObject::Create("Overlay")->AddComponent<content::CityLoadingProgress>();
            progress->panel = panel;
            progress->status = text;
            SceneObject* city = content::BuildCityEnvironment(blocks);
            nav = city->AddComponent<CityNavigation>();
            // The path is set before the first Step, so the component looks for the test's file
            // and not for the game's own.
            nav->bakedFile = path;
            statusText = text;
        }
        s.world->Step();
        s.status = nav->fileStatus();
        // Sampled once, right after the first step: a start that loaded its file is not baking
        // here, and the loop below is skipped.
        s.baked = nav->baking();
        // The bake runs on its own thread: frames go on (and the panel follows) until it is done.
        for (int i = 0; i < 20000 && nav->baking(); ++i) {
            if (panel->activeSelf()) {
                s.panelShown = true;
                s.lastProgress = statusText->text;
            }
            s.world->Step();
            // Gives the bake thread real time. With 20000 passes of at least 1 ms, a bake that
            // hangs fails the check below after 20 seconds or more instead of blocking the suite.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // An EXPECT, because gtest's ASSERT macros return without a value and so cannot be used in
        // a function that returns a Start.
        EXPECT_FALSE(nav->baking()) << "the bake ended";
        s.panelHiddenAfter = !panel->activeSelf();
        s.hasMesh = NavMesh::HasMesh();
        return s;
    }
    // Call this before s.world is reset, since the log belongs to that world.
    bool Logged(const Start& s, engine::LogLevel level, const std::string& line) {
        return s.world->log().Contains(level, line);
    }

    fs::path dir;
    std::string file;
    // Set anew by each Run and pointing into that start's scene, so it is of no use once that
    // world is gone.
    engine::ui::Text* statusText = nullptr;
};

TEST_F(CityNavigationTest, AMissingFileIsBakedBehindThePanelAndSavedThenLoadedNextTime) {
    Start first = Run(3, file);
    EXPECT_EQ(first.status, NavMeshFileStatus::Missing);
    EXPECT_TRUE(first.baked);
    EXPECT_TRUE(first.hasMesh);
    EXPECT_TRUE(Logged(first, engine::LogLevel::Info,
                       "CityNavigation: no baked navigation mesh at " + file + "; baking it now"));
    EXPECT_TRUE(Logged(first, engine::LogLevel::Info, "CityNavigation: navigation mesh baked and saved to " + file));
    EXPECT_TRUE(first.panelShown);
    // rfind from position 0 is a starts-with test; what follows the prefix changes as the bake
    // goes on.
    EXPECT_EQ(first.lastProgress.rfind("Baking the navigation mesh... ", 0), 0u) << first.lastProgress;
    EXPECT_TRUE(first.panelHiddenAfter);
    ASSERT_TRUE(fs::exists(file));
    first.world.reset();

    Start second = Run(3, file);
    EXPECT_EQ(second.status, NavMeshFileStatus::Loaded);
    EXPECT_FALSE(second.baked);
    EXPECT_FALSE(second.panelShown);
    EXPECT_TRUE(second.hasMesh);
    EXPECT_TRUE(Logged(second, engine::LogLevel::Info, "CityNavigation: navigation mesh loaded from " + file));
    // The first start's log went with its world, so a count of 0 here shows that this second start
    // did not bake and save again.
    EXPECT_EQ(second.world->log().Count("CityNavigation: navigation mesh baked and saved to " + file), 0);
}

TEST_F(CityNavigationTest, ADamagedFileIsReportedRebakedAndReplacedBySoundOne) {
    Run(3, file).world.reset();
    const auto size = fs::file_size(file);
    // Half of the file remains, so it is found but cannot match its checksum: the status is
    // Damaged, not Missing.
    fs::resize_file(file, size / 2);

    Start damaged = Run(3, file);
    EXPECT_EQ(damaged.status, NavMeshFileStatus::Damaged);
    EXPECT_TRUE(damaged.baked);
    EXPECT_TRUE(damaged.hasMesh);
    EXPECT_TRUE(Logged(damaged, engine::LogLevel::Warning,
                       "CityNavigation: the baked navigation mesh " + file +
                           " is damaged (checksum does not match the contents); baking it again"));
    // The same city and settings bake to a file of the same length, so a shorter one would mean
    // the cut file was still there.
    EXPECT_EQ(fs::file_size(file), size) << "written back whole";
    damaged.world.reset();
    EXPECT_EQ(Run(3, file).status, NavMeshFileStatus::Loaded);
}

TEST_F(CityNavigationTest, AFileOfAnotherCityIsNotUsed) {
    // Leaves a sound file made for 2 blocks a side. The next start builds 3, so the file is
    // refused for its origin and not for damage.
    Run(2, file).world.reset();
    Start other = Run(3, file);
    EXPECT_EQ(other.status, NavMeshFileStatus::Mismatch);
    EXPECT_TRUE(other.baked);
    EXPECT_TRUE(Logged(other, engine::LogLevel::Warning,
                       "CityNavigation: the baked navigation mesh " + file +
                           " was made from another city or other settings; baking it again"));
    // What is on disk now is this city's.
    other.world.reset();
    EXPECT_EQ(Run(3, file).status, NavMeshFileStatus::Loaded);
}

TEST_F(CityNavigationTest, AnUnwritableFolderStillGivesAMeshAndSaysTheNextStartBakesAgain) {
    // The folder "missing" is never created, so the file can neither be read nor written, even
    // when the tests run as root, whom permission bits would not stop.
    const std::string nowhere = (dir / "missing" / CityNavigation::kFileName).string();
    Start s = Run(2, nowhere);
    EXPECT_TRUE(s.hasMesh);
    EXPECT_TRUE(Logged(s, engine::LogLevel::Warning,
                       "CityNavigation: navigation mesh baked; it could not be saved, so the next start bakes again"));
}

TEST_F(CityNavigationTest, TheGameLooksBesideItsExecutableFirst) {
    const std::vector<std::string> candidates = CityNavigation::BakedFileCandidates();
    // An ASSERT, because the two lookups below would read past the end of a shorter list.
    ASSERT_GE(candidates.size(), 2u);
    const fs::path exe = fs::read_symlink("/proc/self/exe").parent_path();
    EXPECT_EQ(fs::path(candidates[0]), exe / CityNavigation::kFileName);
    // The ".." is folded away in the text of the path alone: /opt/game/bin becomes
    // /opt/game/share/citydrive, and the folder need not exist.
    EXPECT_EQ(fs::path(candidates[1]),
              (exe / ".." / "share" / "citydrive" / CityNavigation::kFileName).lexically_normal());
}

}  // namespace
}  // namespace city_test
