// The character selection screen: one display model shown at a time, next and previous wrapping
// round, a direct choice ignoring what is not in the list, the random idles, and the choice handed
// to whoever takes the character over.
#include <gtest/gtest.h>

#include <vector>

#include "content/ui/UiBuilder.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/input/InputSystem.h"
#include "game/core/EventBus.h"
#include "game/core/Events.h"
#include "game/vehicles/CharacterSelection.h"
#include "tests/support/HeadlessWorld.h"

namespace {
using engine::SceneObject;

// Index i means the same character in models, walkers and selection->characters: the model on
// display and the walker that is handed over.
class CharacterSelectionTest : public testing_support::WorldTest {
protected:
    CharacterSelection* selection = nullptr;
    std::vector<SceneObject*> models, walkers;

    // All of it happens in one build scope, so the list, the starting index and the three buttons
    // are filled in before the selection runs its first frame. A count of 0 gives a screen with
    // buttons but no characters.
    void Build(int count, int start = 0) {
        engine::BuildScope scope;
        SceneObject* root = Make("Selection");
        auto controller = std::make_shared<engine::AnimatorController>();
        // The random idle test reads AnimID back from the animator, so the name has to match the
        // one the selection writes.
        controller->AddParameter("AnimID", engine::AnimatorControllerParameterType::Int);
        controller->AddParameter("PlayRandomAnim", engine::AnimatorControllerParameterType::Trigger);
        controller->AddLayer().AddState("Idle", 1, true);
        selection = root->AddComponent<CharacterSelection>();
        for (int i = 0; i < count; ++i) {
            SceneObject* model = Make("Model" + std::to_string(i), root->transform());
            auto* anim = model->AddComponent<engine::Animator>();
            anim->SetRuntimeAnimatorController(controller);
            SceneObject* walker = Make("Walker" + std::to_string(i));
            walker->SetActive(false);
            models.push_back(model);
            walkers.push_back(walker);
            selection->characters.push_back({model, anim, walker});
        }
        selection->selectionIndex = start;
        SceneObject* canvas = content::ui::Canvas("Screen");
        content::ui::EventSystem();
        using content::ui::Place;
        selection->decrementButton =
            content::ui::Button("Prev", canvas->transform(), Place::Center({-200, 0}, {100, 60}), "<");
        selection->selectButton =
            content::ui::Button("Select", canvas->transform(), Place::Center({0, 0}, {100, 60}), "OK");
        selection->incrementButton =
            content::ui::Button("Next", canvas->transform(), Place::Center({200, 0}, {100, 60}), ">");
    }
    // Gives the whole row of flags, so one comparison shows both that the right model is on and
    // that the others are off.
    std::vector<bool> Shown() const {
        std::vector<bool> s;
        for (SceneObject* m : models) s.push_back(m->activeSelf());
        return s;
    }
    // The path is the canvas name and the button name given in Build. The Step lets the click
    // reach its listener before the test looks.
    void Click(const std::string& path) {
        engine().GetOrAddSystem<engine::InputSystem>().Apply(engine::InputEvent::ClickEvent(path));
        Step();
    }
};

TEST_F(CharacterSelectionTest, NextAndPreviousWrapRoundTheListBothWays) {
    Build(3);
    Step();
    EXPECT_EQ(Shown(), (std::vector<bool>{true, false, false}));
    Click("Screen/Prev");
    EXPECT_EQ(selection->selectionIndex, 2) << "previous from the first is the last";
    EXPECT_EQ(Shown(), (std::vector<bool>{false, false, true}));
    Click("Screen/Next");
    EXPECT_EQ(selection->selectionIndex, 0) << "next from the last is the first";
    EXPECT_EQ(Shown(), (std::vector<bool>{true, false, false}));
    // Steps longer than the list wrap too: 0 + 4 = 4, and 4 modulo 3 is 1.
    selection->Switch(+4);
    EXPECT_EQ(selection->selectionIndex, 1);
    // 1 - 5 = -4, which wraps to 2. The % operator alone would leave -1 in C++, so a negative
    // remainder has to be brought back into range.
    selection->Switch(-5);
    EXPECT_EQ(selection->selectionIndex, 2);
}

TEST_F(CharacterSelectionTest, ADirectChoiceOutsideTheListChangesNothing) {
    Build(3, 1);
    Step();
    EXPECT_EQ(Shown(), (std::vector<bool>{false, true, false}));
    // One below the list, one past its end, and the index already chosen, which must leave the
    // display as it is.
    for (int bad : {-1, 3, 1}) {
        selection->Select(bad);
        EXPECT_EQ(selection->selectionIndex, 1) << bad;
        EXPECT_EQ(Shown(), (std::vector<bool>{false, true, false})) << bad;
    }
    selection->Select(2);
    EXPECT_EQ(Shown(), (std::vector<bool>{false, false, true}));
}

// An empty list leaves nothing to wrap by, since a remainder by zero is undefined; the index has
// to stay 0. Select must neither announce anything nor close the screen.
TEST_F(CharacterSelectionTest, WithNoCharactersTheScreenShowsNothingAndTheButtonsDoNothing) {
    Build(0);
    int chosen = 0;
    auto sub = CharacterSelection::OnCharacterSelected.Subscribe([&](SceneObject*) { ++chosen; });
    Step();
    Click("Screen/Next");
    Click("Screen/Prev");
    Click("Screen/Select");
    EXPECT_EQ(selection->selectionIndex, 0);
    EXPECT_EQ(chosen, 0);
    EXPECT_TRUE(selection->gameObject()->activeSelf());
}

// The choice goes out three ways: on the event bus, through the static OnCharacterSelected, and
// through the event of this one component. Each must fire exactly once.
TEST_F(CharacterSelectionTest, SelectingAnnouncesTheWalkerOnTheBusAndClosesTheScreen) {
    Build(3);
    std::vector<SceneObject*> onBus, notified;
    // The bus is given the address of this local, so it is deregistered at the end of the test
    // before it goes out of scope.
    Tovrin::Events::EventBinding<Driveable::Core::OnTPSSelected> binding(
        [&](Driveable::Core::OnTPSSelected e) { onBus.push_back(e.tps.get()); });
    Tovrin::Events::EventBus<Driveable::Core::OnTPSSelected>::Register(&binding);
    auto sub = CharacterSelection::OnCharacterSelected.Subscribe([&](SceneObject* o) { notified.push_back(o); });
    int hooks = 0;
    selection->OnCharacterSelectedEvent.AddListener([&] { ++hooks; });
    Step();
    Click("Screen/Next");
    Click("Screen/Select");
    // The walker and not the display model: whoever takes the character over needs the one that
    // can move.
    EXPECT_EQ(onBus, std::vector<SceneObject*>{walkers[1]});
    EXPECT_EQ(notified, std::vector<SceneObject*>{walkers[1]});
    EXPECT_EQ(hooks, 1);
    EXPECT_FALSE(selection->gameObject()->activeSelf());
    Tovrin::Events::EventBus<Driveable::Core::OnTPSSelected>::Deregister(&binding);
}

TEST_F(CharacterSelectionTest, RandomIdlesPickANumberFromZeroToTheHighestIncluded) {
    Build(1);
    // This is the highest number, not how many there are: 2 allows 0, 1 and 2, hence the three
    // counters below.
    selection->totalAnimations = 2;
    Step();
    std::vector<int> seen(3, 0);
    for (int i = 0; i < 300; ++i) {
        selection->PlayRandomAnimation();
        // These two have to be ASSERTs, because the number is used as an index into seen just
        // below.
        ASSERT_GE(selection->randAnimationID, 0);
        ASSERT_LE(selection->randAnimationID, 2);
        ++seen[selection->randAnimationID];
        EXPECT_EQ(models[0]->GetComponent<engine::Animator>()->GetInteger(engine::Animator::StringToHash("AnimID")),
                  selection->randAnimationID);
    }
    // 300 draws over three numbers average 100 each, so 50 leaves ample room for chance. An
    // excluded upper bound would leave the last counter at 0.
    for (int n : seen) EXPECT_GT(n, 50) << "every number comes up, the highest too";
}

}  // namespace
