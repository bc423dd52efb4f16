/*
 * Ties a list of button objects to the saved progress, with the position in the list serving as
 * the level index for label, lock and choice. OnEnable rebuilds Levels from LevelObjs;
 * RefreshLevelSelection and SelectLevel then work from those handles alone, so they change no
 * button until the panel has been opened once.
 */
#include "game/menus/level_selection.h"

#include "engine/animation/animator.h"
#include "engine/core/reflection.h"
#include "engine/core/transform.h"
#include "game/level/saved_progress.h"

namespace game {

namespace {
// Gives null when there is no child i, which callers use to detect a missing label or lock.
engine::Object* ChildOf(engine::Object* o, std::size_t i) {
    const auto& children = o->GetTransform().Children();
    return i < children.size() ? children[i]->GetObject() : nullptr;
}
}  // namespace

void LevelSelection::DescribeMethods(engine::MethodTable& t) {
    t.Add("RefreshLevelSelection", &LevelSelection::RefreshLevelSelection);
    t.Add("SelectLevel", &LevelSelection::SelectLevel);
}

void LevelSelection::OnValidate() {
    for (std::size_t i = 0; i < LevelObjs.size(); ++i) {
        engine::Object* o = LevelObjs[i].Get();
        const std::string where = "LevelObjs[" + std::to_string(i) + "]";
        if (!o) throw engine::FieldError(where + ": is not set");
        if (!o->GetComponent<engine::Button>()) throw engine::FieldError(where + ": '" + o->Path() + "' has no Button");
        engine::Object* label = ChildOf(o, 0);
        if (!label || !label->GetComponent<engine::Text>() || !ChildOf(o, 1))
            throw engine::FieldError(where + ": '" + o->Path() + "' needs a label (with a Text) and a lock as its first two children");
    }
}

// Pads one digit only: 9 gives "09", 10 gives "10", and a negative index gets no padding.
std::string LevelSelection::LabelOf(int index) { return (index >= 0 && index < 10 ? "0" : "") + std::to_string(index); }

void LevelSelection::OnEnable() {
    Levels.clear();
    for (std::size_t i = 0; i < LevelObjs.size(); ++i) {
        engine::Object* o = LevelObjs[i].Get();
        Level level;
        if (o) {
            level.LevelButton = o->GetComponent<engine::Button>();
            const int index = static_cast<int>(i);
            if (engine::Button* b = level.LevelButton.Get()) {
                // The listener captures a handle rather than this, so a click that outlives the
                // component finds null and does nothing.
                engine::Handle<LevelSelection> self(this);
                b->OnClick.AddListener([self, index] {
                    if (LevelSelection* s = self.Get()) s->SelectLevel(index);
                });
            }
            level.LevelText = ChildOf(o, 0);
            if (engine::Object* label = level.LevelText.Get())
                if (auto* text = label->GetComponent<engine::Text>()) text->Value = LabelOf(index);
            level.Lock = ChildOf(o, 1);
        }
        // Pushed even when the object is unset, so that Levels keeps the same indices as
        // LevelObjs.
        Levels.push_back(level);
    }
    RefreshLevelSelection();
    // Opening the panel overwrites the saved current level with 0.
    SelectLevel(0);
}

void LevelSelection::RefreshLevelSelection() {
    const int unlocked = SavedProgress(GetWorld()).Unlocked();
    for (std::size_t i = 0; i < Levels.size(); ++i) {
        // The saved value is the highest open index, not a count: 2 opens levels 0, 1 and 2.
        const bool locked = static_cast<int>(i) > unlocked;
        if (engine::Object* label = Levels[i].LevelText.Get()) label->SetActive(!locked);
        if (engine::Button* b = Levels[i].LevelButton.Get()) b->Interactable = !locked;
        if (engine::Object* lock = Levels[i].Lock.Get()) lock->SetActive(locked);
    }
}

void LevelSelection::SelectLevel(int LevelIndex) {
    // Stored before the range check, so an index with no button is still saved and leaves every
    // button unhighlighted. Locks are not checked here; a locked button is kept from calling this
    // by Interactable.
    SavedProgress(GetWorld()).SetCurrentLevel(LevelIndex);
    for (const Level& level : Levels)
        if (engine::Button* b = level.LevelButton.Get())
            if (auto* animator = b->GetObject()->GetComponent<engine::Animator>()) animator->SetBool("highlight", false);
    if (LevelIndex < 0 || LevelIndex >= static_cast<int>(Levels.size())) return;
    if (engine::Button* b = Levels[static_cast<std::size_t>(LevelIndex)].LevelButton.Get())
        if (auto* animator = b->GetObject()->GetComponent<engine::Animator>()) animator->SetBool("highlight", true);
}

}  // namespace game
