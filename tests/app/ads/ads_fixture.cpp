/*
 * Builds the ads scene on simulated networks and gives the tests ways to count what happened. The
 * constructor resets the simulation, then a test may store consent, and Build wires the core, keys
 * and ads manager before waking the last two. StartReady goes on until the primary network is
 * ready. The counting helpers read the observed ad events, the captured log and the request
 * records.
 */
#include "ads_fixture.h"

namespace ads_test {

using Maroway::Ads::AdmobKeysInitializer;
using Maroway::Ads::AdsManager;
using Maroway::Core::AppCore;

std::shared_ptr<AdmobKeysConfigModel> TestKeys() {
    auto keys = std::make_shared<AdmobKeysConfigModel>();
    keys->Version = "test";
    keys->AppId = "test-app";
    keys->BannerId = "test/banner";
    keys->InterstitialAdId = "test/interstitial";
    keys->RewardedAdId = "test/rewarded";
    keys->NativeAdId = "test/native";
    return keys;
}

// Changes a copy, so the named profile keeps its own timings. The name must exist, since the
// lookup result is dereferenced unchecked.
adsdk::Profile Quick(const char* base, double init, double load) {
    adsdk::Profile p = *adsdk::ProfileNamed(base);
    p.initLatency = init;
    p.loadLatency = load;
    return p;
}

// These settings live outside the fixture and would carry over from one test to the next, so they
// are reset here; the fixed seed keeps runs repeatable.
AdsFixture::AdsFixture() {
    adsdk::SetProfiles("fill", "fill");
    adsdk::SetSeed(11);
    adsdk::SetSecondaryPlacements({});
    adsdk::SetNativeAdContent({});
    engine.AddObserver([this](const engine::Observation& o) {
        if (o.kind == "ad") observed.push_back(o.detail);
    });
}

AdsFixture::~AdsFixture() {
    adsdk::SetProfiles("fill", "fill");
    adsdk::SetSecondaryPlacements({});
}

void AdsFixture::Build(bool withKeys) {
    engine::Scene& scene = engine.GetScene();
    // The core's own hooks (sound, locale, plugin) are not what these tests are about.
    auto& core = scene.CreateObject("Core");
    core.SetActive(false);
    appCore = &core.AddComponent<AppCore>();

    auto& keysObject = scene.CreateObject("AdmobKeys");
    // Objects are switched off before their component is added, so nothing starts until the ids
    // are set and the injection is done.
    keysObject.SetActive(false);
    keys = &keysObject.AddComponent<AdmobKeysInitializer>();
    if (withKeys) keys->defaultAppKeys = TestKeys();

    auto& adsObject = scene.CreateObject("Ads");
    adsObject.SetActive(false);
    ads = &adsObject.AddComponent<AdsManager>();
    ads->fallbackAdsId = "test-game";

    container.Bind<AppCore>().FromInstance(*appCore);
    container.Bind<AdmobKeysInitializer>().FromInstance(*keys);
    container.Bind<AdsManager>().FromInstance(*ads);
    // Injection comes after all three bindings and before the objects are switched on, so the
    // manager has its dependencies when it starts.
    ads->Inject(container);

    keysObject.SetActive(true);
    adsObject.SetActive(true);
}

void AdsFixture::StartReady() {
    Start();
    // A failed assertion leaves only this helper; the calling test carries on.
    ASSERT_TRUE(RunUntil([&] { return ads->IsAdmobReady(); }, 10));
    engine.RunFor(2);
}

int AdsFixture::CountObserved(const std::string& prefix) const {
    return static_cast<int>(
        std::count_if(observed.begin(), observed.end(),
                      [&](const std::string& d) { return d.rfind(prefix, 0) == 0; }));
}

// A match at position 0 is a prefix test, and each true result adds one.
int AdsFixture::CountLog(const std::string& prefix) const {
    int n = 0;
    for (const auto& line : log.Lines()) n += line.text.rfind(prefix, 0) == 0;
    return n;
}

// Keeps primary network requests only, so an empty result says nothing about the secondary
// network.
std::vector<adsdk::RequestRecord> AdsFixture::RequestsOf(const std::string& kind) const {
    std::vector<adsdk::RequestRecord> out;
    for (auto& r : adsdk::Requests())
        if (r.kind == kind && r.network == adsdk::Network::Primary) out.push_back(r);
    return out;
}

}  // namespace ads_test
