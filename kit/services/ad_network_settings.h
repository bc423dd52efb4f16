#pragma once
// How the two ad networks' stand-ins behave: content/services/ad_networks.json. Tests and
// operators switch failures on here to drive every path of the game's wrappers.
//
//   "InitDelay"   number >= 0 [s, unscaled]  an SDK's initialisation
//   "LoadDelay"   number >= 0 [s, unscaled]  an advert's load
//   "CloseDelay"  number > 0  [s, unscaled]  a shown interstitial closes itself after this
//   "Admob":  {"FailInterstitials": bool, "FailBanners": bool}
//   "Zantra": {"Supported": bool, "FailInit": bool, "FailLoads": bool, "FailShows": bool}

#include <string>

#include "engine/core/reflection.h"

namespace kit {

struct AdmobStandInSettings {
    bool FailInterstitials = false;
    bool FailBanners = false;
    void Describe(engine::FieldVisitor& v) {
        v.Field("FailInterstitials", FailInterstitials);
        v.Field("FailBanners", FailBanners);
    }
};

struct ZantraStandInSettings {
    bool Supported = true;
    bool FailInit = false;
    bool FailLoads = false;
    bool FailShows = false;
    void Describe(engine::FieldVisitor& v) {
        v.Field("Supported", Supported);
        v.Field("FailInit", FailInit);
        v.Field("FailLoads", FailLoads);
        v.Field("FailShows", FailShows);
    }
};

struct AdNetworkSettings {
    float InitDelay = 0.5f;
    float LoadDelay = 1.0f;
    float CloseDelay = 5.0f;
    AdmobStandInSettings Admob;
    ZantraStandInSettings Zantra;

    void Describe(engine::FieldVisitor& v) {
        v.Field("InitDelay", InitDelay, engine::Range(0, 60));
        v.Field("LoadDelay", LoadDelay, engine::Range(0, 60));
        v.Field("CloseDelay", CloseDelay, engine::Above(0), engine::Below(600));
        v.Field("Admob", Admob);
        v.Field("Zantra", Zantra);
    }
    /// Reads the file; a malformed one throws LoadError.
    static AdNetworkSettings Load(const std::string& file);
};

}  // namespace kit
