// Goal steps of input files: parsing, the timing of the lines after a goal, timeouts, and the
// pilot that drives a vehicle or walks a walker to a point.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/input/InputScript.h"
#include "tests/support/HeadlessWorld.h"

using namespace engine;
using testing_support::WorldTest;

namespace {

// A failed parse is reported with its reason but does not end the test: EXPECT_TRUE goes on and
// the script comes back as Parse left it. ASSERT_TRUE cannot be used here, since its plain return
// does not fit a function that returns a value. Callers that index into the result check the sizes
// first.
InputScript MustParse(const std::string& text) {
    std::istringstream in(text);
    InputScript script;
    std::string error;
    EXPECT_TRUE(InputScript::Parse(in, script, error)) << error;
    return script;
}

// Goals and events come back in two separate lists, so their relative order survives in the goal's
// own fields. The test pins how one six-line text is split between the two lists and what the goal
// fields hold.
TEST(InputGoalParse, GoalsSitBetweenTheEventsTheyHoldBack) {
    auto script = MustParse(
        "{\"frame\": 5, \"key\": \"W\", \"down\": true}\n"
        "{\"frame\": 10, \"drive_to\": [12.5, -4], \"within\": 2, \"stop\": false, \"speed\": 8, \"timeout\": 600}\n"
        "# the car is there\n"
        "{\"frame\": 10, \"wait_log\": \"Driving \", \"timeout\": 30}\n"
        "{\"frame\": 11, \"wait_active\": \"Hud/Enter\", \"timeout\": 40}\n"
        "{\"frame\": 12, \"quit\": true}\n");
    // The key and quit lines become events. The three lines between them become goals, and the
    // comment line becomes neither.
    ASSERT_EQ(script.events.size(), 2u);
    ASSERT_EQ(script.goals.size(), 3u);
    const InputGoal& drive = script.goals[0];
    EXPECT_EQ(drive.kind, InputGoal::Kind::DriveTo);
    EXPECT_EQ(drive.frame, 10);
    EXPECT_EQ(drive.line, 2);
    // The number of events that stand before the goal in the file. The W press comes first and the
    // quit comes later, so the three goals all hold 1, and the quit is what they hold back.
    EXPECT_EQ(drive.before, 1u);
    EXPECT_EQ(drive.x, 12.5f);
    EXPECT_EQ(drive.z, -4.0f);
    EXPECT_EQ(drive.within, 2.0f);
    EXPECT_FALSE(drive.stop);
    EXPECT_EQ(drive.speed, 8.0f);
    EXPECT_EQ(drive.timeout, 600);
    EXPECT_EQ(script.goals[1].kind, InputGoal::Kind::WaitLog);
    EXPECT_EQ(script.goals[1].text, "Driving ");
    EXPECT_EQ(script.goals[1].line, 4);
    EXPECT_EQ(script.goals[2].kind, InputGoal::Kind::WaitActive);
    EXPECT_EQ(script.goals[2].text, "Hud/Enter");
    EXPECT_EQ(script.goals[2].before, 1u);
    // Defaults: stop at the mark, within 3 m, no speed cap.
    auto plain = MustParse("{\"frame\": 1, \"drive_to\": [0, 0], \"timeout\": 5}\n");
    ASSERT_EQ(plain.goals.size(), 1u);
    EXPECT_TRUE(plain.goals[0].stop);
    EXPECT_EQ(plain.goals[0].within, 3.0f);
    EXPECT_EQ(plain.goals[0].speed, 0.0f);
}

TEST(InputGoalParse, BadGoalLinesAreRefusedWithTheReason) {
    // Pairs of one input line and the complete error text. The texts are compared for equality, so
    // rewording a parser message means changing it here too. The rows cover missing fields, wrong
    // types, ranges, fields that belong to another kind of line, and two kinds in one line.
    const std::pair<const char*, const char*> bad[] = {
        {"{\"frame\": 3, \"drive_to\": [1, 2]}",
         "line 1: missing \"timeout\" (frames a goal may take before the replay fails)"},
        {"{\"frame\": 3, \"drive_to\": [1], \"timeout\": 9}", "line 1: \"drive_to\" must be [x, z] with two numbers"},
        {"{\"frame\": 3, \"drive_to\": [1, \"a\"], \"timeout\": 9}",
         "line 1: \"drive_to\" must be [x, z] with two numbers"},
        {"{\"frame\": 3, \"drive_to\": [1, 2], \"timeout\": 0}",
         "line 1: \"timeout\" must be a whole number of frames from 1 to 5184000"},
        {"{\"frame\": 3, \"drive_to\": [1, 2], \"timeout\": 2.5}",
         "line 1: \"timeout\" must be a whole number of frames from 1 to 5184000"},
        {"{\"frame\": 3, \"drive_to\": [1, 2], \"timeout\": 99999999999}",
         "line 1: \"timeout\" must be a whole number of frames from 1 to 5184000"},
        {"{\"frame\": 3, \"drive_to\": [1, 2], \"within\": 0, \"timeout\": 9}",
         "line 1: \"within\" must be more than 0"},
        {"{\"frame\": 3, \"drive_to\": [1, 2], \"speed\": -1, \"timeout\": 9}",
         "line 1: \"speed\" must be more than 0"},
        {"{\"frame\": 3, \"drive_to\": [1, 2], \"stop\": 1, \"timeout\": 9}", "line 1: \"stop\" must be true or false"},
        {"{\"frame\": 3, \"wait_log\": \"\", \"timeout\": 9}", "line 1: \"wait_log\" must be the text of a log line"},
        {"{\"frame\": 3, \"wait_active\": 4, \"timeout\": 9}", "line 1: \"wait_active\" must be an object path"},
        {"{\"frame\": 3, \"wait_log\": \"x\", \"timeout\": 9, \"optional\": 1}",
         "line 1: \"optional\" must be true or false"},
        {"{\"frame\": 3, \"drive_to\": [1, 2], \"chase\": \"\", \"timeout\": 9}",
         "line 1: \"chase\" must be the start of a name"},
        {"{\"frame\": 3, \"drive_to\": [1, 2], \"until_log\": 5, \"timeout\": 9}",
         "line 1: \"until_log\" must be the text of a log line"},
        {"{\"frame\": 3, \"wait_log\": \"x\", \"within\": 2, \"timeout\": 9}",
         "line 1: unexpected field \"within\" in a wait_log event"},
        {"{\"frame\": 3, \"key\": \"W\", \"down\": true, \"timeout\": 9}",
         "line 1: unexpected field \"timeout\" in a key event"},
        {"{\"frame\": 3, \"wait_log\": \"x\", \"key\": \"W\", \"timeout\": 9}",
         "line 1: more than one event (\"key\" and \"wait_log\")"},
    };
    // The line is streamed into the check on its own so that a failure shows which row broke,
    // since the rows share these two expectations.
    for (auto [line, why] : bad) {
        std::istringstream in(line);
        InputScript out;
        std::string err;
        EXPECT_FALSE(InputScript::Parse(in, out, err)) << line;
        EXPECT_EQ(err, why) << line;
    }
    // A goal is a line like any other: frames still never go back.
    std::istringstream back("{\"frame\": 9, \"wait_log\": \"x\", \"timeout\": 9}\n{\"frame\": 8, \"quit\": true}\n");
    // The frame order check spans both lists: the wait at frame 9 is a goal and the quit at frame
    // 8 is an event, yet the second line is refused.
    InputScript out;
    std::string err;
    EXPECT_FALSE(InputScript::Parse(back, out, err));
    EXPECT_EQ(err, "line 2: frame 8 goes back (the line before is at frame 9)");
}

// Records the frame in which Space went down. GetKeyDown holds for the frame of the press and not
// for the frames it stays held, so one press gives one entry and the list can be compared with the
// frames expected from the script.
struct SpaceProbe : Component {
    std::vector<int64_t> downFrames;
    void OnUpdate() override {
        if (Input::GetKeyDown(KeyCode::Space)) downFrames.push_back(Time::frameCount());
    }
};

// Writes its log line from inside the frame whose number equals at, so a playback that advances
// between frames can first see it before the next one.
struct Announcer : Component {
    int64_t at = 0;
    void OnUpdate() override {
        if (Time::frameCount() == at) Log::Info("The bridge is open");
    }
};

class InputGoalTest : public WorldTest {};

// Lines after a goal are shifted by the delay between the goal's own frame and the frame it was
// met. Here the wait is due at 5 and met before 41, a shift of 36: the presses at 5 and 9 land on
// 41 and 45, and the quit at 10 falls due at 46.
TEST_F(InputGoalTest, TheLinesAfterAWaitKeepTheirDistanceFromWhenItWasMet) {
    auto* probe = Make("Probe")->AddComponent<SpaceProbe>();
    auto* announcer = Make("Announcer")->AddComponent<Announcer>();
    announcer->at = 40;
    InputPlayback playback(
        MustParse("{\"frame\": 2, \"key\": \"Space\", \"down\": true}\n"
                  "{\"frame\": 3, \"key\": \"Space\", \"down\": false}\n"
                  "{\"frame\": 5, \"wait_log\": \"bridge is open\", \"timeout\": 100}\n"
                  "{\"frame\": 5, \"key\": \"Space\", \"down\": true}\n"
                  "{\"frame\": 8, \"key\": \"Space\", \"down\": false}\n"
                  "{\"frame\": 9, \"key\": \"Space\", \"down\": true}\n"
                  "{\"frame\": 10, \"quit\": true}\n"));
    std::vector<InputPlayback::Status> statuses;
    // The bound of 60 leaves room for the quit at 46 and still ends the test if the goal is not
    // met.
    for (int i = 0; i < 60; ++i) {
        // Advance comes before Step so that the input is in place when the components of that
        // frame update.
        const auto s = playback.Advance();
        if (s != InputPlayback::Status::Running) {
            statuses.push_back(s);
            break;
        }
        Step();
    }
    // Logged during frame 40, seen before frame 41: the held-back lines follow from there.
    EXPECT_EQ(probe->downFrames, (std::vector<int64_t>{2, 41, 45}));
    // One entry shows that the loop ended through a status and did not run out of passes.
    ASSERT_EQ(statuses.size(), 1u);
    EXPECT_EQ(statuses[0], InputPlayback::Status::Quit);
    // The quit is returned by the Advance ahead of frame 46, and the break skips that Step, so the
    // last frame run is 45.
    EXPECT_EQ(Time::frameCount(), 45);
    EXPECT_TRUE(playback.Finished());
}

TEST_F(InputGoalTest, ALogLineWrittenBeforeTheWaitStartsStillCountsButNotOneBeforeTheGoalBefore) {
    auto* probe = Make("Probe")->AddComponent<SpaceProbe>();
    InputPlayback playback(
        MustParse("{\"frame\": 2, \"wait_log\": \"first\", \"timeout\": 50}\n"
                  "{\"frame\": 20, \"wait_log\": \"second\", \"timeout\": 50}\n"
                  "{\"frame\": 20, \"key\": \"Space\", \"down\": true}\n"));
    // These three lines are in the log before the first Advance. The first goal is satisfied by a
    // line that is already there when its frame comes.
    Log::Info("second, too early: before the first was met");
    Log::Info("first");
    Log::Info("not yet");
    for (int i = 0; i < 10; ++i) {
        playback.Advance();
        Step();
    }
    // Ten frames have run by now, so this line is written after the first goal was met at frame 2
    // and ten frames before the second goal is due.
    Log::Info("second, in time: after the first was met, before its own frame");
    // Finished is tested at the top of the loop, so the pass that applies the last press still
    // runs its Step and the probe gets to see it.
    for (int i = 0; i < 30 && !playback.Finished(); ++i) {
        playback.Advance();
        Step();
    }
    // The first is met before frame 2, so the second is due at frame 20 and met at once.
    EXPECT_EQ(probe->downFrames, (std::vector<int64_t>{20}));
}

// No object at Hud/Enter is made here, so the goal runs out. Failure is counted from the goal's
// frame: due at 3 with 10 frames allowed, it fails at 13.
TEST_F(InputGoalTest, AGoalNotMetInTimeFailsTheReplayLoudlyAndAppliesNothingMore) {
    auto* probe = Make("Probe")->AddComponent<SpaceProbe>();
    InputPlayback playback(
        MustParse("{\"frame\": 3, \"wait_active\": \"Hud/Enter\", \"timeout\": 10}\n"
                  "{\"frame\": 4, \"key\": \"Space\", \"down\": true}\n"
                  "{\"frame\": 30, \"quit\": true}\n"));
    int failedAt = 0;
    // The counter i is the number of the frame about to run, so it can be compared directly with
    // the frame named in the log message.
    for (int i = 1; i <= 40; ++i) {
        if (playback.Advance() == InputPlayback::Status::Failed) {
            failedAt = i;
            break;
        }
        Step();
    }
    EXPECT_EQ(failedAt, 13);
    // Failure is final: a further call gives the same status again and does not move on to the
    // held-back lines.
    EXPECT_EQ(playback.Advance(), InputPlayback::Status::Failed);
    // The press at frame 4 stands behind the failed goal and must not reach the game.
    EXPECT_TRUE(probe->downFrames.empty());
    EXPECT_TRUE(log().Contains(
        LogLevel::Error, "Input file: line 1: \"Hud/Enter\" never active after 10 frames (frame 13); the replay stops"))
        << ::testing::PrintToString(log().Lines());
}

// The optional flag turns a timeout from an error that ends the replay into a warning. The frame
// of giving up then counts like the frame of being met: 13 instead of 3 shifts the rest by 10, so
// the press moves from 4 to 14 and the quit from 30 to 40.
TEST_F(InputGoalTest, AnOptionalGoalNotMetIsPassedOverWithAWarning) {
    auto* probe = Make("Probe")->AddComponent<SpaceProbe>();
    InputPlayback playback(
        MustParse("{\"frame\": 3, \"wait_log\": \"somebody run down\", \"timeout\": 10, \"optional\": true}\n"
                  "{\"frame\": 4, \"key\": \"Space\", \"down\": true}\n"
                  "{\"frame\": 30, \"quit\": true}\n"));
    InputPlayback::Status s = InputPlayback::Status::Running;
    // The bound of 80 is well past the shifted quit at 40, so a replay that hangs shows up as a
    // status that is still Running.
    for (int i = 0; i < 80 && s == InputPlayback::Status::Running; ++i) {
        s = playback.Advance();
        if (s == InputPlayback::Status::Running) Step();
    }
    EXPECT_EQ(s, InputPlayback::Status::Quit);
    // Given up at frame 13, the lines after it keep their distance from it.
    EXPECT_EQ(probe->downFrames, (std::vector<int64_t>{14}));
    EXPECT_TRUE(log().Contains(LogLevel::Warning,
                               "Input file: line 1: no log line with \"somebody run down\" after 10 frames (frame 13); "
                               "going on without it"))
        << ::testing::PrintToString(log().Lines());
    // A missed optional goal must leave no error line, because the replay itself has not failed.
    EXPECT_FALSE(log().Contains(LogLevel::Error, "Input file"));
}

// The path is parent and child joined by a slash. The child exists from the start but is inactive,
// so its mere existence must not meet the wait.
TEST_F(InputGoalTest, AnObjectBecomingActiveMeetsAWait) {
    auto* hud = Make("Hud");
    auto* enter = Make("Enter", hud->transform());
    enter->SetActive(false);
    auto* probe = Make("Probe")->AddComponent<SpaceProbe>();
    InputPlayback playback(
        MustParse("{\"frame\": 1, \"wait_active\": \"Hud/Enter\", \"timeout\": 100}\n"
                  "{\"frame\": 1, \"key\": \"Space\", \"down\": true}\n"));
    for (int i = 1; i <= 20; ++i) {
        // Activated ahead of the tenth Advance, so the goal is met for frame 10. That shifts the
        // press behind it by 9, from 1 to 10.
        if (i == 10) enter->SetActive(true);
        playback.Advance();
        Step();
    }
    EXPECT_EQ(probe->downFrames, (std::vector<int64_t>{10}));
}

// A toy car: pedal and steering from the axes, Space brakes; heading turns with speed.
struct ToyCar {
    Vector3 position;
    float heading = 0;  // radians from +z toward +x
    float speed = 0;
    // Moves the car by one frame from the input state the pilot left. Full pedal adds 6 per second
    // against a drag of 0.3 times the speed, so the car levels off at 6 / 0.3 = 20, well above the
    // speed caps used in the tests.
    void Step(float dt) {
        const float pedal = Input::GetAxis("Vertical");
        const float steer = Input::GetAxis("Horizontal");
        const bool brake = Input::GetKey(KeyCode::Space);
        // Braking overrides the pedal and pulls the speed toward zero from either direction. The
        // clamp stops it at zero, where it would otherwise swing past and start rolling the other
        // way.
        if (brake)
            speed = speed > 0 ? std::max(0.0f, speed - 12 * dt) : std::min(0.0f, speed + 12 * dt);
        else
            speed += (pedal * 6 - 0.3f * speed) * dt;
        // The turn rate grows with speed, so a standing car cannot turn and a reversing one turns
        // the other way. At full steer the radius is 2.5 / 0.6, about 4.2 m, whatever the speed.
        heading += steer * 0.6f * speed * dt / 2.5f;
        position += Vector3(std::sin(heading), 0, std::cos(heading)) * (speed * dt);
    }
    // What the pilot is told about the car. The velocity is signed through speed, so in reverse it
    // points against forward.
    PilotView View() const {
        PilotView v;
        v.position = position;
        v.forward = Vector3(std::sin(heading), 0, std::cos(heading));
        v.velocity = v.forward * speed;
        v.viewForward = v.forward;
        v.driving = true;
        return v;
    }
};

// A mark on the ground for a car that starts at the origin facing +z, so positive x is to its
// right and negative z is behind it.
struct CarCase {
    const char* name;
    float x, z;
};

TEST_F(InputGoalTest, APilotDrivesToPointsAheadAsideAndBehindAndStopsThere) {
    const CarCase cases[] = {{"ahead", 0, 80}, {"right", 40, 10}, {"left", -35, 25}, {"behind", 5, -50}};
    // The car and the playback are new for each case, but the world and its input state are
    // shared. A control still held at the end of one case would act on the next car.
    for (const auto& c : cases) {
        ToyCar car;
        char line[200];
        std::snprintf(line, sizeof line,
                      "{\"frame\": 1, \"drive_to\": [%g, %g], \"within\": 3, \"timeout\": 3000}\n"
                      "{\"frame\": 2, \"quit\": true}\n",
                      static_cast<double>(c.x), static_cast<double>(c.z));
        // The quit behind the goal turns success into a status: Quit is reached once the goal is
        // met, while a timeout gives Failed.
        InputPlayback playback(MustParse(line));
        playback.SetPilot([&car] { return std::optional<PilotView>(car.View()); });
        InputPlayback::Status s = InputPlayback::Status::Running;
        int frames = 0;
        // The 4000 passes exceed the timeout of 3000 frames, leaving room for a missed goal to end
        // as Failed.
        for (; frames < 4000 && s == InputPlayback::Status::Running; ++frames) {
            s = playback.Advance();
            Step();
            // The car moves last, after Advance has set the controls and the world has run its
            // frame, so the next Advance steers from the new position.
            car.Step(world.frameStep());
        }
        EXPECT_EQ(s, InputPlayback::Status::Quit) << c.name;
        const float dx = car.position.x - c.x, dz = car.position.z - c.z;
        // Half a metre more than the goal's radius of 3, which leaves room for a little rolling
        // while the car comes to rest.
        EXPECT_LT(std::sqrt(dx * dx + dz * dz), 3.5f) << c.name;
        EXPECT_LT(std::fabs(car.speed), 0.5f) << c.name;
        // Met, the pilot lets go of every control it held.
        EXPECT_EQ(Input::GetAxis("Vertical"), 0.0f) << c.name;
        EXPECT_EQ(Input::GetAxis("Horizontal"), 0.0f) << c.name;
        EXPECT_FALSE(Input::GetKey(KeyCode::Space)) << c.name;
    }
}

TEST_F(InputGoalTest, ASpeedCapHoldsAndAPassingGoalDoesNotStop) {
    ToyCar car;
    InputPlayback playback(MustParse(
        "{\"frame\": 1, \"drive_to\": [0, 120], \"within\": 4, \"stop\": false, \"speed\": 6, \"timeout\": 3000}\n"
        "{\"frame\": 2, \"quit\": true}\n"));
    playback.SetPilot([&car] { return std::optional<PilotView>(car.View()); });
    // The peak is tracked over the whole run, since the speed at the end would not show an earlier
    // overshoot of the cap of 6.
    float fastest = 0;
    InputPlayback::Status s = InputPlayback::Status::Running;
    for (int i = 0; i < 4000 && s == InputPlayback::Status::Running; ++i) {
        s = playback.Advance();
        Step();
        car.Step(world.frameStep());
        fastest = std::max(fastest, car.speed);
    }
    EXPECT_EQ(s, InputPlayback::Status::Quit);
    EXPECT_LT(fastest, 6.5f);
    // With stop set to false the goal is met on entering the radius, and the pilot must not have
    // braked for it.
    EXPECT_GT(car.speed, 4.0f) << "passing through, still at speed";
    // The radius of 4 around z = 120 begins at 116, so a goal met too early would show here.
    EXPECT_GT(car.position.z, 115.0f);
}

TEST_F(InputGoalTest, AChaseDrivesIntoWhatGoesTheSameWayOnTheRoadAndEndsOnTheLogLine) {
    // Three cars: one off to the side (not on the way), one coming head-on (nearer, and on the way
    // but for its heading), and the one to hit,
    // driving slowly toward the mark ahead of the player.
    auto* aside = Make("Car_Aside");
    // Faces +z like the player but stands 60 m to the side, so heading alone must not be enough to
    // be chosen.
    aside->transform()->SetPosition({60, 0, 20});
    auto* oncoming = Make("Car_Oncoming");
    oncoming->transform()->SetPosition({-3, 0, 30});
    // Turned to face -z. The position fits the chase, and the heading is what same_way has to rule
    // out.
    oncoming->transform()->SetRotation(Quaternion::LookRotation({0, 0, -1}, Vector3::up));
    auto* slow = Make("Car_Slow");
    slow->transform()->SetPosition({1.5f, 0, 45});
    ToyCar car;
    InputPlayback playback(
        MustParse("{\"frame\": 1, \"drive_to\": [0, 400], \"chase\": \"Car_\", \"same_way\": true, \"until_log\": "
                  "\"Bump into Car_Slow\", "
                  "\"speed\": 15, \"timeout\": 3000}\n"
                  "{\"frame\": 2, \"quit\": true}\n"));
    playback.SetPilot([&car] { return std::optional<PilotView>(car.View()); });
    InputPlayback::Status s = InputPlayback::Status::Running;
    bool oncomingHit = false;
    for (int i = 0; i < 3000 && s == InputPlayback::Status::Running; ++i) {
        s = playback.Advance();
        Step();
        car.Step(world.frameStep());
        // The target runs ahead at 4 m/s, so the pilot has to follow a moving point. Against the
        // cap of 15 the gap of 45 m closes at about 11 m/s, in a little over four seconds plus the
        // time to pick up speed.
        slow->transform()->SetPosition(slow->transform()->position() + Vector3(0, 0, 4 * world.frameStep()));
        // Stands in for a collision, as the toy car has no body in the world: two centres less
        // than 1 m apart on the ground plane count as contact.
        auto near = [&](SceneObject* o) {
            const Vector3 d = o->transform()->position() - car.position;
            return std::sqrt(d.x * d.x + d.z * d.z) < 1.0f;
        };
        // Latched, so contact in a single frame is still known after the loop.
        oncomingHit = oncomingHit || near(oncoming);
        if (near(slow)) Log::Info("Bump into Car_Slow");
    }
    EXPECT_EQ(s, InputPlayback::Status::Quit);
    EXPECT_FALSE(oncomingHit) << "never head-on";
    EXPECT_LT(car.position.z, 200.0f) << "it ended on the bump, not at the mark";
}

// When a drive has an awaited log line, arriving does not meet the goal. The test checks that
// arrival without the line fails right then, long before the 5000 frames are used up.
TEST_F(InputGoalTest, ReachingTheMarkBeforeTheAwaitedLineFailsAtOnce) {
    ToyCar car;
    InputPlayback playback(MustParse(
        "{\"frame\": 1, \"drive_to\": [0, 30], \"until_log\": \"never said\", \"within\": 4, \"timeout\": 5000}\n"));
    playback.SetPilot([&car] { return std::optional<PilotView>(car.View()); });
    InputPlayback::Status s = InputPlayback::Status::Running;
    int frames = 0;
    for (; frames < 5000 && s == InputPlayback::Status::Running; ++frames) {
        s = playback.Advance();
        Step();
        car.Step(world.frameStep());
    }
    EXPECT_EQ(s, InputPlayback::Status::Failed);
    EXPECT_LT(frames, 1000);
    bool said = false;
    // The message goes on with the car's position, which depends on the simulation, so just the
    // fixed beginning is compared. Calling rfind with position 0 tests for a prefix.
    for (const auto& l : log().Lines())
        said = said ||
               l.rfind("[error] Input file: line 1: no log line with \"never said\" on the way to (0.0, 30.0) (at (",
                       0) == 0;
    EXPECT_TRUE(said) << ::testing::PrintToString(log().Lines());
}

TEST_F(InputGoalTest, OnFootTheWalkerIsSteeredRelativeToTheView) {
    // The view looks along +x: "forward" on the stick walks +x, "right" walks -z.
    Vector3 walker;
    // Fixed for the whole walk and different from +z, so a pilot that took the stick axes for
    // world axes would walk the wrong way.
    const Vector3 view(1, 0, 0);
    InputPlayback playback(
        MustParse("{\"frame\": 1, \"drive_to\": [-20, -30], \"within\": 1, \"timeout\": 2000}\n"
                  "{\"frame\": 2, \"quit\": true}\n"));
    // The driving flag keeps its default here, unlike in the car's view. The walker is captured by
    // reference, so each call reports where it stands now.
    playback.SetPilot([&] {
        PilotView v;
        v.position = walker;
        v.viewForward = view;
        v.forward = view;
        return std::optional<PilotView>(v);
    });
    InputPlayback::Status s = InputPlayback::Status::Running;
    for (int i = 0; i < 3000 && s == InputPlayback::Status::Running; ++i) {
        s = playback.Advance();
        Step();
        // Up crossed with +x gives -z. To reach (-20, -30) the stick therefore has to be pulled
        // back for the 20 m and pushed right for the 30 m.
        const Vector3 right = Vector3::Cross(Vector3::up, view);
        walker += (view * Input::GetAxis("Vertical") + right * Input::GetAxis("Horizontal")) * (4 * world.frameStep());
    }
    EXPECT_EQ(s, InputPlayback::Status::Quit);
    EXPECT_LT(std::hypot(walker.x + 20, walker.z + 30), 1.2f);
}

TEST_F(InputGoalTest, NothingToSteerTimesOutWithWhereThePilotWas) {
    InputPlayback playback(MustParse("{\"frame\": 1, \"drive_to\": [10, 0], \"within\": 2, \"timeout\": 20}\n"));
    // An empty optional means there is nothing to steer at the moment. It does not fail the goal
    // at once: the goal waits out its 20 frames from frame 1 and fails at 21, and the message
    // gives the reason in place of a position.
    playback.SetPilot([] { return std::optional<PilotView>(); });
    InputPlayback::Status s = InputPlayback::Status::Running;
    for (int i = 0; i < 40 && s == InputPlayback::Status::Running; ++i) {
        s = playback.Advance();
        Step();
    }
    EXPECT_EQ(s, InputPlayback::Status::Failed);
    EXPECT_TRUE(log().Contains(LogLevel::Error,
                               "Input file: line 1: not within 2.0 m of (10.0, 0.0) and stopped (nothing to steer) "
                               "after 20 frames (frame 21); the replay stops"))
        << ::testing::PrintToString(log().Lines());
}

}  // namespace
