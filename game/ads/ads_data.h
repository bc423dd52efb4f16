#pragma once
// The advert settings: which networks run and with which identifiers. A settings asset of the
// content ("resources/AdsData.json", the resource named "AdsData"), loaded on first use and held
// per world; RemoteManager overwrites it with fresh remote values at start-up.

#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/reflection.h"
#include "engine/core/world.h"

namespace game {

class AdsData {
public:
    /// The first network's published test units.
    static constexpr const char* AdmobInterTestId = "ca-app-pub-3940256099942544/1033173712";
    static constexpr const char* AdmobBannerTestId = "ca-app-pub-3940256099942544/6300978111";

    bool UseAds = false;
    bool UseZantra = false;
    std::string ZantraGameId;
    std::string BANNER_PLACEMENT = "Banner_Android";
    std::string VIDEO_PLACEMENT = "Interstitial_Android";
    std::string REWARDED_VIDEO_PLACEMENT = "Rewarded_Android";
    bool UseAdmob = false;
    bool IsAdmobTest = false;

    /// The interstitial unit: the test unit while IsAdmobTest, else the stored one.
    std::string AdmobInterstitialId() const { return IsAdmobTest ? AdmobInterTestId : AdmobInterId; }
    void SetAdmobInterstitialId(std::string id) { AdmobInterId = std::move(id); }
    /// The banner unit: the test unit while IsAdmobTest, else the stored one.
    std::string AdmobBannerId() const { return IsAdmobTest ? AdmobBannerTestId : AdmobBanrId; }
    void SetAdmobBannerId(std::string id) { AdmobBanrId = std::move(id); }

    void Describe(engine::FieldVisitor& v);

    /// The world's settings: loaded from the resource on first use (and again while none is held);
    /// nullptr when the resource is missing or is not an AdsData.
    static AdsData* Instance(engine::World& world);
    /// Where Instance finds resources (content's resources/ folder).
    static void UseResources(engine::World& world, std::filesystem::path folder);
    /// Reads resources/AdsData.json of a folder: nullptr when absent or of another type; a malformed
    /// file throws LoadError.
    static std::shared_ptr<AdsData> LoadResource(const std::filesystem::path& folder);
    /// Holds these settings for the world (tests, or nullptr to drop them).
    static void Hold(engine::World& world, std::shared_ptr<AdsData> data);

private:
    std::string AdmobInterId;
    std::string AdmobBanrId;
};

}  // namespace game
