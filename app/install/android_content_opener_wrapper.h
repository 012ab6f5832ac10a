// The native content opener: offers a file to the app registered for its type. Static members
// only; the class handle and the activity are made on first use and kept (until the engine that
// made them is gone, as a new process would start afresh).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/fresh_start.h"
#include "platform/native/bridge.h"

class AndroidContentOpenerWrapper {
public:
    AndroidContentOpenerWrapper() = delete;

    // Setting: the native class that opens content.
    static std::string contentOpenerClassName;
    static constexpr const char* DefaultContentOpenerClassName = "com.maroway.ContentOpener";

    static const native::ClassHandle& AJC();
    static const std::shared_ptr<native::Object>& Context();

    // Calls the opener's static "OpenContent"(context, filePath). Returns the name of the app the
    // file was handed to, when the opener says; empty otherwise.
    static std::string OpenContent(const std::string& filePath);
    // The opener's "FindHandler"(context, filePath): the name of another app that opens files of
    // this type; empty when this app or none does, and the app installs the file itself.
    static std::string FindHandler(const std::string& filePath);

private:
    static std::optional<native::ClassHandle> m_ajc;
    static std::shared_ptr<native::Object> m_context;
    static const engine::FreshStart freshStart;
};
