// The native content opener: offers a file to the app registered for its type. Static members
// only; the class handle and the activity are made on first use and kept (until the engine that
// made them is gone, as a new process would start afresh).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/native/bridge.h"

class AndroidContentOpenerWrapper {
public:
    AndroidContentOpenerWrapper() = delete;

    // Setting: the native class that opens content.
    static std::string contentOpenerClassName;
    static constexpr const char* DefaultContentOpenerClassName = "com.maroway.ContentOpener";

    static const native::ClassHandle& AJC();
    static const std::shared_ptr<native::Object>& Context();

    // Calls the opener's static "OpenContent"(context, filePath).
    static void OpenContent(const std::string& filePath);

private:
    static std::optional<native::ClassHandle> m_ajc;
    static std::shared_ptr<native::Object> m_context;
};
