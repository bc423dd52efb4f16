/*
 * Supplies the "dialogue" and "intro" sections of the run's report. Each joins the present state,
 * read from the live manager or intro, with the history kept in the world's CutsceneLog.
 * DialogueManager::Update appends the shown lines to that log, while the functions here only read
 * it. AddCutsceneReport hands both functions to the report system.
 */
#include "game/level/cutscene_log.h"

#include <nlohmann/json.hpp>

#include "game/level/dialogue_manager.h"
#include "game/level/level_intro.h"
#include "game/level/smooth_follow.h"

namespace game {

namespace {

const char* TypeName(DialogueTypes t) { return t == DialogueTypes::Conversation ? "Conversation" : "Single"; }

engine::Json DialogueSection(engine::World& w) {
    // The held instance, else a search that logs nothing: a report is no use of the manager.
    DialogueManager* m = w.Instance<DialogueManager>().Get();
    if (!m) m = w.FindObjectOfType<DialogueManager>();
    engine::Json d{{"open", false}};
    // Without a manager the section still has "open" as false and the list of past lines, but no
    // type, index, sender or message.
    if (m) {
        const Dialogue* line = m->ShownLine();
        // A null line means closed. The type and index are still written then, so they don't show
        // on their own that a dialogue is open.
        d["open"] = line != nullptr;
        d["type"] = TypeName(m->CurrentDialogueType);
        d["index"] = m->ShownIndex();
        d["sender"] = line ? line->Sender : "";
        d["message"] = line ? line->Message : "";
    }
    engine::Json shown = engine::Json::array();
    for (const auto& l : CutsceneLog::Of(w).Lines)
        shown.push_back({{"type", TypeName(l.Type)}, {"index", l.Index}, {"sender", l.Sender}, {"message", l.Message},
                         {"unscaledTime", l.UnscaledTime}});
    d["shown"] = shown;
    return d;
}

engine::Json IntroSection(engine::World& w) {
    CutsceneLog& log = CutsceneLog::Of(w);
    engine::Json i{{"running", nullptr}};
    // The handle alone isn't enough: an intro may still exist after it has stopped running, and is
    // then reported as null.
    if (LevelIntro* intro = log.Running.Get(); intro && intro->Running()) {
        engine::Json r{{"path", intro->GetObject()->Path()}, {"shot", intro->Shot()}};
        SmoothFollow* follow = intro->Follower();
        // The marker is where the follower's target stands, and is left out when there is no
        // follower or no target.
        if (engine::Transform* t = follow ? follow->target.Get() : nullptr) {
            engine::Vector3 p = t->Position();
            r["marker"] = {p.x, p.y, p.z};
        }
        i["running"] = r;
    }
    engine::Json ended = engine::Json::array();
    for (const auto& e : log.EndedIntros) ended.push_back({{"path", e.Path}, {"unscaledTime", e.UnscaledTime}});
    i["ended"] = ended;
    return i;
}

}  // namespace

void AddCutsceneReport(engine::ReportSystem& report) {
    report.Add("dialogue", DialogueSection);
    report.Add("intro", IntroSection);
}

}  // namespace game
