// Connectivity probe: one plain read of a public web host, answered with true or false. Offered to
// the system, which does not call it; nothing stores the answer.
#pragma once

#include <functional>
#include <string>

#include "engine/ref.h"
#include "engine/routine.h"
#include "engine/scene.h"
#include "engine/scheduler.h"

class InternetHelper : public engine::Component {
public:
    static constexpr const char* DefaultProbeAddress = "https://www.google.com/";

    // Made on first use on a new scene object "InternetHelper", and kept.
    static InternetHelper& Instance();

    // The probe's setting, bound in the scene's container by the composition root.
    struct Settings {
        std::string probeAddress = DefaultProbeAddress;  // http or https only
    };
    // The probed address: the bound setting of the current engine's scene, else the default.
    static const std::string& ProbeAddress();

    // Starts a scheduler job; result(true) when the read succeeded, result(false) on a
    // connection, protocol or data-processing error, or an address that is not http(s).
    engine::Job CheckInternetConnection(std::function<void(bool)> result);

private:
    static engine::Routine CheckConnectionInternal(std::function<void(bool)> result);
};
