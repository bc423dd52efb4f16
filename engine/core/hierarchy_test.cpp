/*
 * Checks how transforms combine, how objects and components are found, how cloning treats
 * references, and how event lists run. Each test builds its own small world and reads results
 * straight from it, stepping frames only where a destruction has to take effect. Linker supplies
 * the reference, number and event fields to clone, while Recorder counts the messages that arrive.
 */
#include <gtest/gtest.h>

#include "engine/core/events.h"
#include "engine/core/test_support/recorder.h"

using namespace engine;
using engine::testing::Recorder;
using engine::testing::Step;

namespace {
// Rotations go through floating-point trigonometry, so each axis is compared within 0.0001 and not
// exactly.
void ExpectNear(const Vector3& a, const Vector3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-4);
    EXPECT_NEAR(a.y, b.y, 1e-4);
    EXPECT_NEAR(a.z, b.z, 1e-4);
}

class Linker : public Component {
    TETHER_COMPONENT(Linker)
public:
    Handle<Object> Target;
    Handle<Recorder> Buddy;
    std::vector<Handle<Object>> Many;
    float Speed = 1.0f;
    EventList OnClick;
    // A field must be listed here for cloning to carry it over.
    void Describe(FieldVisitor& v) override {
        v.Field("Target", Target);
        v.Field("Buddy", Buddy);
        v.Field("Many", Many);
        v.Field("Speed", Speed);
        v.Field("OnClick", OnClick);
    }
};
}  // namespace

TEST(Hierarchy, TransformsComposeAndReparentKeepsOrResetsWorldPlacement) {
    World world;
    Transform& parent = world.CreateObject("P")->GetTransform();
    Transform& child = world.CreateObject("C")->GetTransform();
    parent.SetPosition({10, 0, 0});
    parent.SetRotation(Quaternion::Euler(0, 90, 0));
    parent.SetLocalScale({2, 2, 2});
    child.SetPosition({0, 0, 5});
    // World placement is kept, so the local position becomes (-2.5, 0, -5): scaled by 2 and turned
    // by 90 degrees that is (-10, 0, 5), which added to (10, 0, 0) gives (0, 0, 5) again.
    child.SetParent(&parent, true);
    ExpectNear(child.Position(), {0, 0, 5});
    // The point is doubled to (0, 0, 2), turned onto the x axis as (2, 0, 0), then moved by 10.
    ExpectNear(parent.TransformPoint({0, 0, 1}), {12, 0, 0});
    ExpectNear(parent.InverseTransformPoint({12, 0, 0}), {0, 0, 1});
    ExpectNear(parent.Forward(), {1, 0, 0});
    ExpectNear(parent.Right(), {0, 0, -1});
    parent.SetPosition({20, 0, 0});
    ExpectNear(child.Position(), {10, 0, 5});  // children follow

    child.SetParent(nullptr, true);
    ExpectNear(child.Position(), {10, 0, 5});
    child.SetParent(&parent, false);  // keeps local values instead
    // The child had no parent, so its local numbers were its world ones; kept under this parent
    // they put it at (30, 0, -20) in the world.
    ExpectNear(child.LocalPosition(), {10, 0, 5});
    EXPECT_EQ(parent.Find("C"), &child);
    EXPECT_EQ(world.Find("P/C"), child.GetObject());
    // No cycles.
    parent.SetParent(&child);
    EXPECT_EQ(parent.Parent(), nullptr);
}

TEST(Hierarchy, LookupsInChildrenParentsAndScene) {
    World world;
    Object* root = world.CreateObject("Root");
    Object* a = world.CreateObject("A");
    Object* b = world.CreateObject("B");
    a->GetTransform().SetParent(&root->GetTransform());
    b->GetTransform().SetParent(&a->GetTransform());
    Recorder* rb = b->AddComponent<Recorder>();
    EXPECT_EQ(root->GetComponentInChildren<Recorder>(), rb);
    // The search begins at the object itself, so B's own Transform is found before A's.
    EXPECT_EQ(b->GetComponentInParent<Transform>(), &b->GetTransform());
    EXPECT_EQ(world.FindObjectOfType<Recorder>(), rb);
    // A's switch reaches B through the hierarchy though B's own flag stays on; passing true brings
    // inactive objects back into the search.
    a->SetActive(false);
    EXPECT_EQ(root->GetComponentInChildren<Recorder>(), nullptr);
    EXPECT_EQ(root->GetComponentInChildren<Recorder>(true), rb);
    EXPECT_EQ(world.FindObjectOfType<Recorder>(), nullptr);
    EXPECT_EQ(world.FindObjectOfType<Recorder>(true), rb);
    EXPECT_FALSE(b->ActiveInHierarchy());
    EXPECT_TRUE(b->ActiveSelf());
}

TEST(Hierarchy, CloneRemapsInternalReferencesAndKeepsExternalOnes) {
    World world;
    Object* outside = world.CreateObject("Outside");
    Object* tpl = world.CreateObjectUnderConstruction("Enemy", nullptr);
    Object* hand = world.CreateObjectUnderConstruction("Hand", &tpl->GetTransform());
    Recorder* handRec = hand->AddComponent<Recorder>();
    handRec->Id = "hand";
    auto* link = tpl->AddComponent<Linker>();
    link->Target = hand;
    link->Buddy = handRec;
    link->Many = {Handle<Object>(hand), Handle<Object>(outside)};
    link->Speed = 4.5f;
    link->OnClick.AddCall(hand, "Recorder", "Ping");
    world.MakeTemplate(tpl);
    world.FinishConstruction(tpl);
    EXPECT_FALSE(tpl->ActiveInHierarchy());
    EXPECT_EQ(world.FindObjectOfType<Linker>(true), nullptr) << "templates are not scene objects";

    Object* clone = world.Instantiate(*tpl, {1, 2, 3}, Quaternion::Identity());
    auto* cl = clone->GetComponent<Linker>();
    ASSERT_NE(cl, nullptr);
    Object* cloneHand = clone->GetTransform().Find("Hand")->GetObject();
    EXPECT_EQ(cl->Target.Get(), cloneHand);
    EXPECT_EQ(cl->Buddy.Get(), cloneHand->GetComponent<Recorder>());
    EXPECT_EQ(cl->Buddy->Id, "hand");
    EXPECT_EQ(cl->Many[0].Get(), cloneHand);
    EXPECT_EQ(cl->Many[1].Get(), outside);
    EXPECT_FLOAT_EQ(cl->Speed, 4.5f);
    ExpectNear(clone->GetTransform().Position(), {1, 2, 3});
    EXPECT_TRUE(clone->ActiveInHierarchy());
    cl->OnClick.Invoke();
    EXPECT_EQ(cloneHand->GetComponent<Recorder>()->Messages, 1);
    EXPECT_EQ(handRec->Messages, 0);
    // The template's own fields are untouched.
    EXPECT_EQ(link->Target.Get(), hand);
}

TEST(Hierarchy, EditorEventsCallMethodsAndListeners) {
    World world;
    Object* panel = world.CreateObject("Panel");
    Recorder* r = panel->AddComponent<Recorder>();
    EventList ev;
    ev.AddCall(panel, "Recorder", "PingWith", 3);
    ev.AddCall(panel, "Object", "SetActive", false);
    int heard = 0;
    ev.AddListener([&] { ++heard; });
    // The calls run in order, so the Recorder gets 3 before its panel is switched off; the
    // listener runs after both.
    ev.Invoke();
    EXPECT_EQ(r->LastArg, 3);
    EXPECT_FALSE(panel->ActiveSelf());
    EXPECT_EQ(heard, 1);
    world.Destroy(panel);
    // Destroy waits for the end of a frame, so without this step the handle would still find the
    // panel.
    Step(world, 1);
    ev.Invoke();  // a destroyed target is skipped
    EXPECT_EQ(heard, 2);
}
