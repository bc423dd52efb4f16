/*
 * Tests the animator as a component inside a running world, with the shipped controllers. Scene
 * sets up a world with an animation system and builds walking objects, and each test ticks the
 * world and reads back transforms, state info or the log. Together they cover root motion,
 * holding, a controller that cannot be loaded, and bools set early.
 */
#include "engine/animation/animator.h"

#include <gtest/gtest.h>

#include "engine/log/log.h"

using namespace engine;

namespace {
// Stands in for a character controller: it counts the handler's calls and sums the motion offered,
// without moving the object.
class TakesRootMotion : public Component {
    TETHER_COMPONENT(TakesRootMotion)
public:
    int Calls = 0;
    Vector3 Seen;
    void OnAnimatorMove() override {
        ++Calls;
        Seen += GetComponent<Animator>()->DeltaPosition();
    }
};

struct Scene {
    World world;
    Scene() { world.AddSystem<AnimationSystem>(std::string(TETHER_SOURCE_DIR) + "/content/animators"); }
    Animator* Walker(const char* name) {
        Object* o = world.CreateObjectUnderConstruction(name, nullptr);
        auto* a = o->AddComponent<Animator>();
        // Set before FinishConstruction, because Awake reads the name when it loads the
        // controller. The SetFloat below has to wait until after it, since floats set without an
        // instance are dropped.
        a->Controller = "pedestrian";
        world.FinishConstruction(o);
        a->SetFloat("Forward", 1.0f);
        return a;
    }
    void Run(int frames) {
        for (int i = 0; i < frames; ++i) world.Tick(0.02f);
    }
};
}  // namespace

TEST(AnimatorComponent, RootMotionMovesTheObjectUnlessAComponentTakesIt) {
    Scene s;
    Animator* free = s.Walker("Free");
    Animator* driven = s.Walker("Driven");
    auto* taker = driven->GetObject()->AddComponent<TakesRootMotion>();
    s.Run(50);  // one second at 3 m/s x Forward 1
    EXPECT_NEAR(free->GetTransform().Position().z, 3.0f, 0.1f);
    EXPECT_NEAR(driven->GetTransform().Position().z, 0.0f, 1e-5f) << "the taker decides, the object stays";
    EXPECT_EQ(taker->Calls, 50);
    EXPECT_NEAR(taker->Seen.z, 3.0f, 0.1f);
}

TEST(AnimatorComponent, DisabledAnimatorsAndFrozenTimeHold) {
    Scene s;
    Animator* a = s.Walker("A");
    s.Run(10);
    float t = a->GetCurrentAnimatorStateInfo(0).NormalizedTime;
    a->SetEnabled(false);
    s.Run(10);
    EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(0).NormalizedTime, t);
    // Enabled again, so the unchanged time and position below can only come from the zero time
    // scale.
    a->SetEnabled(true);
    s.world.SetTimeScale(0.0f);
    Vector3 p = a->GetTransform().Position();
    s.Run(10);
    EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(0).NormalizedTime, t);
    EXPECT_EQ(a->GetTransform().Position(), p);
    s.world.SetTimeScale(1.0f);
    s.Run(1);
    EXPECT_GT(a->GetCurrentAnimatorStateInfo(0).NormalizedTime, t);
}

// Content that names a missing controller is refused at load (the content loader calls
// OnValidate); only an animator built in code gets as far as the log, and its calls are skipped.
TEST(AnimatorComponent, MissingControllerIsRefusedAtLoadAndCallsAreSkippedInCode) {
    Scene s;
    LogCapture log;
    Object* o = s.world.CreateObjectUnderConstruction("Broken", nullptr);
    auto* a = o->AddComponent<Animator>();
    a->Controller = "no_such_controller";
    try {
        a->OnValidate();
        ADD_FAILURE() << "a missing controller passed the load check";
    } catch (const FieldError& e) {
        EXPECT_EQ(e.Field(), "Controller");
        // The ".json" name is not in the text OnValidate adds itself, so finding it shows that the
        // loader's own reason is carried along.
        EXPECT_NE(std::string(e.what()).find("no_such_controller.json"), std::string::npos) << e.what();
    }
    s.world.FinishConstruction(o);
    EXPECT_EQ(a->Get(), nullptr);
    EXPECT_TRUE(log.ContainsFragment("no_such_controller"));
    a->CrossFade("Die", 0.1f);
    a->SetTrigger("Die");
    s.Run(2);
    // Without an instance the state info is a default one that holds no state, so it matches no
    // name.
    EXPECT_FALSE(a->GetCurrentAnimatorStateInfo(0).IsName("Die"));
    EXPECT_EQ(s.world.ComponentFaults(), 0);
}

TEST(AnimatorComponent, ABoolSetBeforeTheControllerLoadsIsAppliedWhenItLoads) {
    Scene s;
    Object* o = s.world.CreateObject("Button");
    // Inactive before the component is added, so Awake waits until SetActive(true) and the SetBool
    // calls below come before the load.
    o->SetActive(false);
    auto* a = o->AddComponent<Animator>();
    a->Controller = "level_button";
    a->SetBool("highlight", false);
    a->SetBool("highlight", true);  // the last value counts
    EXPECT_FALSE(a->GetBool("highlight")) << "nothing to read before the controller loads";
    o->SetActive(true);
    EXPECT_TRUE(a->GetBool("highlight"));
    // 30 ticks of 0.02 s give the button 0.6 s to finish its change of state.
    s.Run(30);
    EXPECT_EQ(a->GetCurrentAnimatorStateInfo(0).IsName("Highlighted"), true);
}
