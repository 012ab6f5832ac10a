// A small scene for the ads system: the core (its hooks kept off, only its flags are used), the ad
// unit keys and the ads manager, injected through a container, on the stand-in networks.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/ads/admob_keys_initializer.h"
#include "app/ads/ads_manager.h"
#include "app/core/app_core.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "platform/adsdk/simulation.h"
#include "platform/di/container.h"

namespace ads_test {

// The ids the tests' scene sets.
std::shared_ptr<AdmobKeysConfigModel> TestKeys();

// A profile that answers quickly: init after `init`, loads after `load` seconds.
adsdk::Profile Quick(const char* base, double init = 0.1, double load = 0.2);

class AdsFixture : public ::testing::Test {
protected:
    AdsFixture();
    ~AdsFixture() override;

    // Builds the scene; stored consent is set in engine.Prefs() before.
    void Build(bool withKeys = true);
    // Builds and runs the first frame (start-up begins).
    void Start(bool withKeys = true) {
        Build(withKeys);
        engine.Frame();
    }
    // Start, then frames until the primary network is ready and the first ads had time to load.
    void StartReady();

    template <class F> bool RunUntil(F condition, double seconds = 30) {
        const double end = engine.GetTime().time + seconds;
        while (!condition() && engine.GetTime().time < end) engine.Frame();
        return condition();
    }
    double Now() const { return engine.GetTime().time; }

    bool Saw(const std::string& detail) const {
        return std::find(observed.begin(), observed.end(), detail) != observed.end();
    }
    int CountObserved(const std::string& prefix) const;
    int CountLog(const std::string& prefix) const;
    std::vector<adsdk::RequestRecord> RequestsOf(const std::string& kind) const;

    // Before the engine: the scene's teardown still reports (a dropped banner goes off screen).
    std::vector<std::string> observed;
    engine::Engine engine{engine::EngineOptions{}};
    engine::LogCapture log{engine.GetLog()};
    di::Container container;
    Maroway::Core::AppCore* appCore = nullptr;
    Maroway::Ads::AdmobKeysInitializer* keys = nullptr;
    Maroway::Ads::AdsManager* ads = nullptr;
};

}  // namespace ads_test
