/*
 * Appends the lifecycle callbacks a component receives to a string list owned by the caller, so a
 * test can compare their order across components and frames. Calls made by method name reach the
 * same object through its method table, and a small helper advances the world frame by frame.
 */
#pragma once
// A component that records the callbacks it receives, to check frame order in tests.

#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/log/log.h"

namespace engine::testing {

class Recorder : public Component {
    TETHER_COMPONENT(Recorder)
public:
    // Not owned. It must outlive the component, since OnDisable and OnDestroy still write to it
    // during tear-down.
    std::vector<std::string>* Journal = nullptr;
    std::string Id = "r";
    int Messages = 0;
    int LastArg = 0;
    int Calls = 0;

    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void Update() override { Note("Update"); }
    void FixedUpdate() override { Note("FixedUpdate"); }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }

    void Ping() { ++Messages; }
    void PingWith(int value) {
        ++Messages;
        LastArg = value;
    }
    void Scheduled() {
        ++Calls;
        Note("Scheduled");
    }
    static void DescribeMethods(MethodTable& t) {
        t.Add("Ping", &Recorder::Ping);
        t.Add("PingWith", &Recorder::PingWith);
        t.Add("Scheduled", &Recorder::Scheduled);
    }
    void Describe(FieldVisitor& v) override { v.Field("Id", Id); }

private:
    // Entries read like "r:Awake"; with no journal set, only the counters record anything.
    void Note(const char* what) {
        if (Journal) Journal->push_back(Id + ":" + what);
    }
};

/// Steps a world n frames of dt seconds.
inline void Step(World& world, int frames, float dt = 1.0f / 60.0f) {
    for (int i = 0; i < frames; ++i) world.Tick(dt);
}

}  // namespace engine::testing
