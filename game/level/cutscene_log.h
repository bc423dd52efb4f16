#pragma once
// What the run's report tells of cut-scenes: every line the dialogue box showed, the running
// intro and each intro that ended, kept per world so they outlive a scene load.

#include <string>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/report.h"
#include "engine/core/world.h"
#include "game/level/dialogue_types.h"

namespace game {

class LevelIntro;

struct CutsceneLog {
    struct Line {
        DialogueTypes Type;
        int Index;
        std::string Sender, Message;
        double UnscaledTime;  ///< when it was first shown [s]
    };
    struct Ended {
        std::string Path;
        double UnscaledTime;  ///< [s]
    };
    std::vector<Line> Lines;
    std::vector<Ended> EndedIntros;
    engine::Handle<LevelIntro> Running;

    static CutsceneLog& Of(engine::World& world) { return world.State<CutsceneLog>(); }
};

/// Adds the report's "dialogue" and "intro" sections.
void AddCutsceneReport(engine::ReportSystem& report);

}  // namespace game
