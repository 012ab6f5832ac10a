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

    // The probed address, a setting (http or https only); back to the default in a restarted app.
    static const std::string& ProbeAddress();
    static void SetProbeAddress(std::string address);

    // Starts a scheduler job; result(true) when the read succeeded, result(false) on a
    // connection, protocol or data-processing error, or an address that is not http(s).
    engine::Job CheckInternetConnection(std::function<void(bool)> result);

private:
    static engine::Routine CheckConnectionInternal(std::function<void(bool)> result);
};
