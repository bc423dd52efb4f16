/*
 * Loads the advert settings from JSON and keeps one set per world in an AdsDataSlot. Instance
 * fills the slot from the folder given to UseResources, while Hold replaces its contents directly.
 */
#include "game/ads/ads_data.h"

#include <nlohmann/json.hpp>

#include "engine/core/load_error.h"
#include "engine/log/log.h"

namespace game {

namespace {
struct AdsDataSlot {
    std::shared_ptr<AdsData> held;
    std::filesystem::path folder;
};
}  // namespace

void AdsData::Describe(engine::FieldVisitor& v) {
    v.Field("UseAds", UseAds);
    v.Field("UseZantra", UseZantra);
    v.Field("ZantraGameId", ZantraGameId);
    v.Field("BANNER_PLACEMENT", BANNER_PLACEMENT);
    v.Field("VIDEO_PLACEMENT", VIDEO_PLACEMENT);
    v.Field("REWARDED_VIDEO_PLACEMENT", REWARDED_VIDEO_PLACEMENT);
    v.Field("UseAdmob", UseAdmob);
    v.Field("IsAdmobTest", IsAdmobTest);
    v.Field("AdmobInterId", AdmobInterId);
    v.Field("AdmobBanrId", AdmobBanrId);
}

std::shared_ptr<AdsData> AdsData::LoadResource(const std::filesystem::path& folder) {
    const std::filesystem::path file = folder / "AdsData.json";
    std::error_code ec;
    // An empty folder would otherwise make the path relative to the working directory. With the
    // error code, a failing lookup counts as absent instead of throwing.
    if (folder.empty() || !std::filesystem::exists(file, ec)) return nullptr;
    const std::string shown = "resources/AdsData.json";
    engine::Json root = engine::LoadJsonFile(file.string(), shown);
    if (!root.is_object() || !root.contains("type") || root["type"] != "AdsData") {
        engine::Log().warn("the resource AdsData is not an AdsData settings asset");
        return nullptr;
    }
    auto data = std::make_shared<AdsData>();
    engine::ReadSettings(root, *data, shown, "", {"comment", "type"});
    return data;
}

// While nothing is held, every call tries the load again. The slot owns the result, so the pointer
// should not be kept across a call to Hold.
AdsData* AdsData::Instance(engine::World& world) {
    AdsDataSlot& slot = world.State<AdsDataSlot>();
    if (!slot.held) {
        try {
            slot.held = LoadResource(slot.folder);
        } catch (const engine::LoadError& e) {
            // Checked at start-up; a file changed under a running game leaves adverts off.
            engine::Log().error("{}", e.what());
        }
    }
    return slot.held.get();
}

// Settings already held stay as they are; the new folder counts only for the next load, after Hold
// with nullptr if need be.
void AdsData::UseResources(engine::World& world, std::filesystem::path folder) {
    world.State<AdsDataSlot>().folder = std::move(folder);
}

void AdsData::Hold(engine::World& world, std::shared_ptr<AdsData> data) { world.State<AdsDataSlot>().held = std::move(data); }

}  // namespace game
