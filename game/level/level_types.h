/*
 * Nests plain records: a mission lists its objectives in playing order, and each objective lists
 * the scene objects that belong to it.
 */
#pragma once
// Records of a level scene's missions, owned by its ObjectivesHandler.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/object.h"

namespace game {

class LevelIntro;

enum class ObjectiveTypes : std::int32_t { kill = 0, rescue = 1, secure = 2 };

struct AssociateObject {
    bool DeActivateAfterCompletion = false;
    engine::Handle<engine::Object> AssociatedObject;
    void Describe(engine::FieldVisitor& v) {
        v.Field("DeActivateAfterCompletion", DeActivateAfterCompletion);
        v.Field("AssociatedObject", AssociatedObject);
    }
};

struct Objective {
    ObjectiveTypes ObjectiveType = ObjectiveTypes::kill;
    // May be empty; InitIntro then shows the mission statement instead.
    engine::Handle<LevelIntro> Intro;
    // May be empty; finishing the last objective then reports success directly.
    engine::Handle<LevelIntro> Ending;
    // For a kill objective the length of this list is also the number of kills needed.
    std::vector<AssociateObject> AssociatedObjects;
    void Describe(engine::FieldVisitor& v);
};

struct Mission {
    std::string Name;
    std::string Statment;
    std::vector<Objective> Objectives;
    void Describe(engine::FieldVisitor& v) {
        v.Field("Name", Name);
        v.Field("Statment", Statment);
        v.Field("Objectives", Objectives);
    }
};

}  // namespace game
