// A scene with a rectangle and an image, a stand-alone manager advanced by hand, and a timeline
// helper that prints expected and actual timelines side by side on failure.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/widgets.h"
#include "platform/tween/tween_manager.h"

namespace tween_test {

inline std::string Num(double v) {
    if (std::fabs(v) < 5e-4) v = 0;  // no "-0"
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", std::round(v * 1000) / 1000);
    return buf;
}

inline ::testing::AssertionResult SameTimeline(const std::vector<std::string>& expected,
                                               const std::vector<std::string>& actual) {
    if (expected == actual) return ::testing::AssertionSuccess();
    std::ostringstream out;
    out << "timelines differ\n  expected                         | actual\n";
    for (std::size_t i = 0; i < std::max(expected.size(), actual.size()); ++i) {
        const std::string e = i < expected.size() ? expected[i] : "";
        const std::string a = i < actual.size() ? actual[i] : "";
        out << (e == a ? "  " : "! ") << e << std::string(e.size() < 32 ? 32 - e.size() : 1, ' ')
            << " | " << a << "\n";
    }
    return ::testing::AssertionFailure() << out.str();
}

class TweenTest : public ::testing::Test {
protected:
    TweenTest()
        : engine_(engine::EngineOptions{}),
          object_(engine_.GetScene().CreateObject("Panel")),
          rect_(object_.AddComponent<engine::LayoutRect>()),
          image_(object_.AddComponent<engine::Image>()) {}

    // Advances the manager frame by frame, sampling after each step: "t=0.25 <sample>".
    template <class Sample> std::vector<std::string> Run(int frames, float dt, Sample sample) {
        std::vector<std::string> lines;
        for (int i = 0; i < frames; ++i) {
            now_ += dt;
            manager_.Update(dt);
            const std::string s = sample();
            lines.push_back("t=" + Num(now_) + (s.empty() ? "" : " " + s));
        }
        return lines;
    }
    // Events recorded by callbacks, stamped with the time of the step that ran them.
    std::function<void()> Mark(std::string what) {
        return [this, what] { events_.push_back(what + "@" + Num(now_)); };
    }

    engine::Engine engine_;
    engine::SceneObject& object_;
    engine::LayoutRect& rect_;
    engine::Image& image_;
    tween::TweenManager manager_;
    double now_ = 0;
    std::vector<std::string> events_;
};

}  // namespace tween_test
