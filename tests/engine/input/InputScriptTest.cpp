/*
 * Checks the text form of input scripts in both directions: lines are parsed into events, and
 * events applied to the input system are written back as lines by a recorder. Parsing is driven
 * from strings, from a stream that breaks off, and from files and pipes, and refusals are compared
 * with their exact message. Recording tests attach a recorder to the input system of a headless
 * world, apply events between steps, and detach it before reading the text. The playback test
 * applies due events ahead of each step, the order that makes an event count for its own frame.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/input/InputScript.h"
#include "tests/support/HeadlessWorld.h"

using namespace engine;
using testing_support::WorldTest;

namespace {

using Type = InputEvent::Type;
using Phase = InputEvent::PointerPhase;

// Reports the result without asserting, so that the same helper serves texts that must parse and
// texts that must fail.
bool Parse(const std::string& text, InputScript& out, std::string& error) {
    std::istringstream in(text);
    return InputScript::Parse(in, out, error);
}

TEST(InputScriptParse, EveryEventFormCommentsAndBlankLines) {
    // Windows and Unix line ends are mixed on purpose: a carriage return left at the end of a line
    // must not spoil a comment or the JSON.
    const std::string text =
        "# recorded on a desktop\r\n"
        "\n"
        "{\"frame\": 30, \"key\": \"W\", \"down\": true}\r\n"
        "   # indented comment\n"
        "{\"frame\": 40, \"axis\": \"Vertical\", \"value\": 0.5}\n"
        "{\"frame\": 40, \"click\": \"Canvas/Menu/Play\"}\n"
        "{\"frame\": 41, \"pointer\": \"move\", \"x\": 640.5, \"y\": 360}\n"
        "{\"frame\": 42, \"touch\": \"down\", \"x\": 1, \"y\": 2}\n"
        "{\"frame\": 42, \"touch\": \"cancel\", \"finger\": 3, \"x\": 1, \"y\": 2}\n"
        "{\"frame\": 43, \"tilt\": [0.1, -0.2, -1]}\n"
        "{\"frame\": 44, \"text\": \"Dri\\u00e9ver\"}\n"
        "{\"frame\": 900, \"quit\": true}\n";
    InputScript script;
    std::string error;
    ASSERT_TRUE(Parse(text, script, error)) << error;
    EXPECT_TRUE(error.empty());
    const auto& e = script.events;
    // Twelve lines give nine events, as two comments and a blank line produce none. Two events may
    // share a frame, as the two at 40 do.
    ASSERT_EQ(e.size(), 9u);
    EXPECT_EQ(e[0].frame, 30);
    EXPECT_EQ(e[0].type, Type::Key);
    EXPECT_EQ(e[0].key, KeyCode::W);
    EXPECT_TRUE(e[0].down);
    EXPECT_EQ(e[1].type, Type::Axis);
    EXPECT_EQ(e[1].axis, "Vertical");
    EXPECT_EQ(e[1].value, 0.5f);
    EXPECT_EQ(e[2].type, Type::Click);
    EXPECT_EQ(e[2].path, "Canvas/Menu/Play");
    EXPECT_EQ(e[3].type, Type::Pointer);
    EXPECT_EQ(e[3].phase, Phase::Move);
    EXPECT_EQ(e[3].x, 640.5f);
    EXPECT_EQ(e[3].y, 360.0f);
    EXPECT_EQ(e[4].type, Type::Touch);
    // The first touch line has no finger field, and a missing finger means 0.
    EXPECT_EQ(e[4].finger, 0);
    EXPECT_EQ(e[5].phase, Phase::Cancel);
    EXPECT_EQ(e[5].finger, 3);
    EXPECT_EQ(e[6].type, Type::Tilt);
    EXPECT_EQ(e[6].tilt, Vector3(0.1f, -0.2f, -1));
    EXPECT_EQ(e[7].type, Type::Text);
    // The JSON escape for the accented letter arrives as its two UTF-8 bytes. The letter v is no
    // hex digit, so the second escape in this literal ends where it should.
    EXPECT_EQ(e[7].text, "Dri\xc3\xa9ver");
    EXPECT_EQ(e[8].type, Type::Quit);
    EXPECT_EQ(e[8].frame, 900);
}

TEST(InputScriptParse, MalformedLinesAreNamedByLineNumber) {
    // Each bad line is the fourth line of the file: a comment, a blank line and a good line come first.
    const std::string head = "# session\n\n{\"frame\": 5, \"key\": \"W\", \"down\": true}\n";
    // The head above supplies a press at frame 5, so these lines use frame 6 unless the frame
    // itself is being tested.
    struct Case {
        const char* line;
        const char* error;
    };
    // Some rows sit at the edge of a number type: 18446744073709551615 is the largest unsigned
    // 64-bit value and too large for a signed one, and 1e300 fits a double but not a float. Frame
    // 4 is refused because the head's last line is at frame 5, whereas an equal frame would pass.
    const Case cases[] = {
        {R"({"frame": 6, "key": "Q1", "down": true})", "line 4: unknown key name \"Q1\""},
        {R"({"frame": 6, "key": 7, "down": true})", "line 4: \"key\" must be a key name"},
        {R"({"frame": 6, "key": "W"})", "line 4: missing \"down\""},
        {R"({"frame": 6, "key": "W", "down": 1})", "line 4: \"down\" must be true or false"},
        {R"({"frame": 6, "key": "W", "dwon": true})", "line 4: unexpected field \"dwon\" in a key event"},
        {R"({"key": "W", "down": true})", "line 4: missing \"frame\""},
        {R"({"frame": "6", "quit": true})", "line 4: \"frame\" must be a whole number"},
        {R"({"frame": 6.5, "quit": true})", "line 4: \"frame\" must be a whole number"},
        {R"({"frame": 0, "quit": true})", "line 4: \"frame\" must be 1 or more"},
        {R"({"frame": 18446744073709551615, "quit": true})", "line 4: \"frame\" is out of range"},
        {R"({"frame": 4, "quit": true})", "line 4: frame 4 goes back (the line before is at frame 5)"},
        {R"({"frame": 6, "quit": true)", "line 4: bad JSON"},
        {R"(frame 6 quit)", "line 4: bad JSON"},
        {R"([6, "quit"])", "line 4: expected a JSON object"},
        {R"({"frame": 6})",
         "line 4: no event (expected one of key, axis, quit, click, press, release, pointer, touch, tilt, text, "
         "drive_to, wait_log, wait_active)"},
        {R"({"frame": 6, "key": "W", "down": true, "axis": "Vertical"})",
         "line 4: more than one event (\"key\" and \"axis\")"},
        {R"({"frame": 6, "axis": "Vertical"})", "line 4: missing \"value\""},
        {R"({"frame": 6, "axis": "Vertical", "value": "1"})", "line 4: \"value\" must be a number"},
        {R"({"frame": 6, "axis": "", "value": 1})", "line 4: \"axis\" must be an axis name"},
        {R"({"frame": 6, "axis": "Vertical", "value": 1e300})", "line 4: \"value\" is out of range"},
        {R"({"frame": 6, "quit": false})", "line 4: \"quit\" must be true"},
        {R"({"frame": 6, "click": ""})", "line 4: \"click\" must be an object path"},
        {R"({"frame": 6, "click": "Canvas/Play", "x": 3})", "line 4: unexpected field \"x\" in a click event"},
        {R"({"frame": 6, "pointer": "press", "x": 1, "y": 2})",
         "line 4: \"pointer\" must be \"down\", \"move\", \"up\" or \"cancel\""},
        {R"({"frame": 6, "pointer": "down", "x": 1})", "line 4: missing \"y\""},
        {R"({"frame": 6, "pointer": "down", "x": null, "y": 1})", "line 4: \"x\" must be a number"},
        {R"({"frame": 6, "touch": "down", "finger": -1, "x": 0, "y": 0})",
         "line 4: \"finger\" must be a whole number from 0 to 1000"},
        {R"({"frame": 6, "tilt": [1, 2]})", "line 4: \"tilt\" must be [x, y, z] with three numbers"},
        {R"({"frame": 6, "tilt": [1, "2", 3]})", "line 4: \"tilt\" must be [x, y, z] with three numbers"},
        {R"({"frame": 6, "text": 5})", "line 4: \"text\" must be a string"},
    };
    for (const Case& c : cases) {
        InputScript script;
        script.events.push_back(InputEvent::QuitEvent());  // a failed parse must leave this alone
        std::string error;
        // A good line follows the bad one, so a parser that skipped the bad line and carried on
        // would be caught.
        EXPECT_FALSE(Parse(head + c.line + "\n{\"frame\": 99, \"quit\": true}\n", script, error)) << c.line;
        EXPECT_EQ(error, c.error) << c.line;
        // The one event left is the one put there beforehand. Neither the good press from the head
        // nor the quit at frame 99 may have been added.
        ASSERT_EQ(script.events.size(), 1u);
        EXPECT_EQ(script.events[0].type, Type::Quit);
    }
}

class InputRecordingTest : public WorldTest {
protected:
    // Fetches the system on first use and finds the same one afterwards, so a recorder set through
    // one call is still attached in the next.
    InputSystem& input() { return engine().GetOrAddSystem<InputSystem>(); }
};

// Runs events through recorder, text and parser, then compares field by field. The events are
// applied directly between steps, so their frames come from the world's clock at that moment.
TEST_F(InputRecordingTest, RecordedSessionParsesBackToTheSameEvents) {
    std::ostringstream file;
    InputRecorder recorder(file);
    // The system is handed a plain pointer to a local object, so it has to be taken off again
    // before the recorder goes out of scope.
    input().SetRecorder(&recorder);
    std::vector<InputEvent> applied;
    // Keeps a copy of what was applied, in order, as the reference for the comparison below.
    auto apply = [&](InputEvent e) {
        input().Apply(e);
        applied.push_back(e);
    };
    apply(InputEvent::KeyEvent(KeyCode::LeftShift, true));
    Step(2);
    // 0.1 has no exact binary form, so the text needs enough digits to lead back to the same
    // float.
    apply(InputEvent::AxisEvent("Horizontal", 0.1f));
    apply(InputEvent::PointerEvent(Phase::Down, 640.25f, 1.0e-3f));
    apply(InputEvent::TouchEvent(2, Phase::Move, -3.5f, 7));
    Step();
    apply(InputEvent::ClickEvent("Canvas/Garage/Buy Car"));
    apply(InputEvent::TiltEvent({0.33333334f, -1, 0}));
    apply(InputEvent::TextEvent("name \"quoted\""));
    apply(InputEvent::KeyEvent(KeyCode::F11, false));
    Step(5);
    apply(InputEvent::QuitEvent());
    input().SetRecorder(nullptr);

    InputScript back;
    std::string error;
    ASSERT_TRUE(Parse(file.str(), back, error)) << error << "\n" << file.str();
    // Has to be an ASSERT, because the loop below indexes both lists by the same counter.
    ASSERT_EQ(back.events.size(), applied.size());
    // An event is stamped with the frame about to run: 1 before the first step, 3 after two steps,
    // 4 after one more, and 9 after another five.
    const int64_t frames[] = {1, 3, 3, 3, 4, 4, 4, 4, 9};
    for (size_t i = 0; i < applied.size(); ++i) {
        const InputEvent& a = applied[i];
        const InputEvent& b = back.events[i];
        EXPECT_EQ(b.frame, frames[i]) << i;
        EXPECT_EQ(b.type, a.type) << i;
        EXPECT_EQ(b.key, a.key) << i;
        EXPECT_EQ(b.down, a.down) << i;
        EXPECT_EQ(b.axis, a.axis) << i;
        EXPECT_EQ(b.value, a.value) << i;  // floats come back bit for bit
        EXPECT_EQ(b.path, a.path) << i;
        EXPECT_EQ(b.x, a.x) << i;
        EXPECT_EQ(b.y, a.y) << i;
        EXPECT_TRUE(b.tilt.ExactlyEquals(a.tilt)) << i;
        EXPECT_EQ(b.text, a.text) << i;
        // Phase and finger are compared just for the kinds whose lines carry them.
        if (a.type == Type::Pointer || a.type == Type::Touch) {
            EXPECT_EQ(b.phase, a.phase) << i;
        }
        if (a.type == Type::Touch) {
            EXPECT_EQ(b.finger, a.finger) << i;
        }
    }
    // Pins the written form itself: frame first, no spaces, and a newline at the end. The round
    // trip alone would accept other layouts.
    EXPECT_NE(file.str().find("{\"frame\":1,\"key\":\"LeftShift\",\"down\":true}\n"), std::string::npos);
}

TEST_F(InputRecordingTest, BrokenTextFromASourceIsRecordedNotThrown) {
    std::ostringstream file;
    InputRecorder recorder(file);
    // The bytes ff and fe cannot occur in valid UTF-8, which JSON text requires. Recording must
    // still produce a line that parses.
    recorder.Record(InputEvent::TextEvent("ok\xff\xfe"));
    InputScript back;
    std::string error;
    ASSERT_TRUE(Parse(file.str(), back, error)) << error;
    ASSERT_EQ(back.events.size(), 1u);
    // Just the intact beginning is checked, so what stands in for the broken bytes is left open.
    EXPECT_EQ(back.events[0].text.rfind("ok", 0), 0u);
}

TEST_F(InputRecordingTest, FramesNeverGoBackInTheFile) {
    std::ostringstream file;
    InputRecorder recorder(file);
    InputEvent late = InputEvent::QuitEvent();
    // Frames are set by hand and Record is called directly, which allows an order that applying
    // events in a running world would not give.
    late.frame = 10;
    recorder.Record(late);
    InputEvent early = InputEvent::KeyEvent(KeyCode::W, true);
    early.frame = 4;
    recorder.Record(early);
    InputScript back;
    std::string error;
    ASSERT_TRUE(Parse(file.str(), back, error)) << error;
    // The press meant for frame 4 is written at 10, the frame of the line before it. Written as 4,
    // it would make the parser refuse the recording for going back.
    EXPECT_EQ(back.events[1].frame, 10);
}

// Uses GetKey, which is true in each frame the key is held, so the list shows the whole span of a
// press and not just its start.
struct HeldProbe : Component {
    std::vector<int64_t> heldFrames;
    void OnUpdate() override {
        if (Input::GetKey(KeyCode::Space)) heldFrames.push_back(Time::frameCount());
    }
};

// The release is applied ahead of frame 5, so the key is already up when that frame updates. The
// key is held in 3 and 4 and not in 5.
TEST_F(InputRecordingTest, PlaybackAppliesEachEventBeforeItsFrame) {
    InputScript script;
    std::string error;
    ASSERT_TRUE(
        Parse("{\"frame\": 3, \"key\": \"Space\", \"down\": true}\n"
              "{\"frame\": 5, \"key\": \"Space\", \"down\": false}\n",
              script, error));
    auto* probe = Make("Probe")->AddComponent<HeldProbe>();
    // The playback takes over the script's contents, so the local script must not be read after
    // this.
    InputPlayback playback(std::move(script));
    EXPECT_EQ(playback.LastFrame(), 5);
    for (int i = 0; i < 6; ++i) {
        // ApplyDue must precede Step: events applied after it would be seen one frame late.
        playback.ApplyDue();
        Step();
    }
    EXPECT_TRUE(playback.Finished());
    EXPECT_EQ(probe->heldFrames, (std::vector<int64_t>{3, 4}));
}

TEST(InputScriptParse, PressAndReleaseNameTheButtonTheyHold) {
    InputScript script;
    std::string error;
    ASSERT_TRUE(
        Parse("{\"frame\": 3, \"press\": \"Canvas/Hud/Brake\"}\n"
              "{\"frame\": 9, \"release\": \"Canvas/Hud/Brake\"}\n",
              script, error))
        << error;
    ASSERT_EQ(script.events.size(), 2u);
    EXPECT_EQ(script.events[0].type, Type::Press);
    EXPECT_EQ(script.events[0].path, "Canvas/Hud/Brake");
    EXPECT_EQ(script.events[1].type, Type::Release);
    EXPECT_EQ(script.events[1].frame, 9);
    // ToLine gives the line without a newline, so its result can be compared directly.
    EXPECT_EQ(InputScript::ToLine(script.events[0]), "{\"frame\":3,\"press\":\"Canvas/Hud/Brake\"}");
    EXPECT_EQ(InputScript::ToLine(script.events[1]), "{\"frame\":9,\"release\":\"Canvas/Hud/Brake\"}");

    // The last row holds two valid fields that may not share a line. A button is pressed and
    // released by two separate lines.
    const std::pair<const char*, const char*> bad[] = {
        {"{\"frame\": 3, \"press\": \"\"}", "line 1: \"press\" must be an object path"},
        {"{\"frame\": 3, \"release\": 7}", "line 1: \"release\" must be an object path"},
        {"{\"frame\": 3, \"press\": \"A\", \"down\": true}", "line 1: unexpected field \"down\" in a press event"},
        {"{\"frame\": 3, \"press\": \"A\", \"release\": \"A\"}",
         "line 1: more than one event (\"press\" and \"release\")"},
    };
    for (auto [line, why] : bad) {
        InputScript out;
        std::string err;
        EXPECT_FALSE(Parse(line, out, err)) << line;
        EXPECT_EQ(err, why) << line;
    }
}

// The two events are three steps apart, so they are written at frames 1 and 4. The test makes no
// object at that path, so recording must not depend on finding the button.
TEST_F(InputRecordingTest, HeldButtonsAreRecordedAndReplayed) {
    std::ostringstream file;
    InputRecorder recorder(file);
    input().SetRecorder(&recorder);
    input().Apply(InputEvent::PressEvent("Canvas/Hud/Gas"));
    Step(3);
    input().Apply(InputEvent::ReleaseEvent("Canvas/Hud/Gas"));
    input().SetRecorder(nullptr);
    // The whole text is compared, so the frames in between, while the button is held, must add no
    // lines.
    EXPECT_EQ(file.str(), "{\"frame\":1,\"press\":\"Canvas/Hud/Gas\"}\n{\"frame\":4,\"release\":\"Canvas/Hud/Gas\"}\n");
}

}  // namespace

namespace {
// A stream whose reads fail part-way, as a read error on a disk or a pipe would.
class FailingBuffer : public std::streambuf {
public:
    // The read area points into this object's own string, so the buffer must stay where it is and
    // keep that string unchanged while a stream reads from it.
    explicit FailingBuffer(std::string head) : head_(std::move(head)) {
        setg(head_.data(), head_.data(), head_.data() + head_.size());
    }

protected:
    // Called once the head has been read to its end. The stream catches the exception and sets its
    // bad bit, so to a reader that does not check for that the input just seems to end.
    int_type underflow() override { throw std::ios_base::failure("read error"); }

private:
    std::string head_;
};

// The process id and the name keep test runs side by side out of each other's files. Leftovers
// from an earlier process with the same id are removed first. The caller deletes the folder when
// done.
std::filesystem::path ScratchFolder(const std::string& name) {
    auto dir = std::filesystem::temp_directory_path() / ("citydrive-input-" + std::to_string(::getpid()) + "-" + name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}
}  // namespace

TEST(InputScriptParse, ALineLongerThanTheCapIsAnErrorNamingItWithoutEchoingIt) {
    const std::string good = "{\"frame\": 1, \"key\": \"W\", \"down\": true}\n";
    // The second case has no newline at all, so the cap has to apply while the line is still being
    // read. The third stays under the cap with its 60000 letters and fails on the key name, which
    // checks that the message shortens what it quotes.
    const struct {
        const char* what;
        std::string text;
        const char* error;
    } cases[] = {
        {"one byte over the cap", good + std::string(InputScript::kMaxLineBytes + 1, ' ') + "\n",
         "line 2: longer than 65536 bytes"},
        {"endless line without a newline", good + good + std::string(3 * InputScript::kMaxLineBytes, 'x'),
         "line 3: longer than 65536 bytes"},
        {"huge key name", "{\"frame\": 1, \"key\": \"" + std::string(60000, 'K') + "\", \"down\": true}",
         "line 1: unknown key name \"KKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKK...\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        InputScript s;
        std::string error;
        EXPECT_FALSE(Parse(c.text, s, error));
        EXPECT_EQ(error, c.error);
        // Keeps oversized input out of the message whatever the exact wording is.
        EXPECT_LT(error.size(), 200u);
    }
    // A line exactly at the cap (padding included) still parses.
    std::string atCap = good.substr(0, good.size() - 1);
    atCap += std::string(InputScript::kMaxLineBytes - atCap.size(), ' ');
    InputScript s;
    std::string error;
    EXPECT_TRUE(Parse(atCap + "\n", s, error)) << error;
    EXPECT_EQ(s.events.size(), 1u);
}

TEST(InputScriptParse, AFailedReadIsAnErrorNotAShortFile) {
    FailingBuffer buffer("{\"frame\": 1, \"key\": \"W\", \"down\": true}\n{\"frame\": 2,");
    std::istream in(&buffer);
    InputScript s;
    std::string error;
    EXPECT_FALSE(InputScript::Parse(in, s, error));
    EXPECT_EQ(error, "line 2: the file could not be read");
    // The first line was good, but its event is not handed out. A caller cannot mistake the part
    // read before the failure for a complete script.
    EXPECT_TRUE(s.events.empty());
}

TEST(InputScriptFile, OnlyRegularFilesAndPipesAreRead) {
    const auto dir = ScratchFolder("kinds");
    { std::ofstream(dir / "ok.jsonl") << "{\"frame\": 3, \"quit\": true}\n"; }
    InputScript s;
    std::string error;
    ASSERT_TRUE(InputScript::ParseFile(dir / "ok.jsonl", s, error)) << error;
    ASSERT_EQ(s.events.size(), 1u);
    EXPECT_EQ(s.events[0].type, Type::Quit);

    // The endless device would yield bytes without a newline or an end, so it has to be refused by
    // its kind. The missing file keeps the system's own reason in the message.
    const struct {
        const char* what;
        std::filesystem::path path;
        std::string error;
    } refused[] = {
        {"a folder", dir, "not a regular file or a pipe"},
        {"an endless device", "/dev/zero", "not a regular file or a pipe"},
        {"a missing file", dir / "missing.jsonl", "cannot be read (No such file or directory)"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        InputScript r;
        EXPECT_FALSE(InputScript::ParseFile(c.path, r, error));
        EXPECT_EQ(error, c.error);
    }

    // Readable and writable by the owner alone. The pipe stands for input that has no size and
    // cannot be rewound.
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    // Opening a pipe for writing blocks until someone opens it for reading, so the writer needs
    // its own thread. On one thread the test would wait for itself.
    std::thread writer([&] { std::ofstream(dir / "pipe") << "{\"frame\": 2, \"key\": \"A\", \"down\": true}\n"; });
    InputScript p;
    // An EXPECT and not an ASSERT: returning early would destroy a thread that has not been
    // joined, and that ends the whole process.
    EXPECT_TRUE(InputScript::ParseFile(dir / "pipe", p, error)) << error;
    writer.join();
    EXPECT_EQ(p.events.size(), 1u);
    // Comes after the join, because the writer uses the folder's path through a reference.
    std::filesystem::remove_all(dir);
}
