/*
 * Calls two static methods of a native class, each with the current activity and a file path, and
 * reduces the result to a plain string. Both calls go through handles that are filled on demand
 * and shared by the whole process.
 */
#include "app/install/android_content_opener_wrapper.h"

#include "engine/engine.h"

std::string AndroidContentOpenerWrapper::contentOpenerClassName = DefaultContentOpenerClassName;
std::optional<native::ClassHandle> AndroidContentOpenerWrapper::m_ajc;
std::shared_ptr<native::Object> AndroidContentOpenerWrapper::m_context;
const engine::FreshStart AndroidContentOpenerWrapper::freshStart(
    "AndroidContentOpenerWrapper", [](engine::Engine&) {
        m_ajc.reset();
        m_context.reset();
        // The name goes back to its default too, so a setting made in one run does not carry into
        // the next.
        contentOpenerClassName = DefaultContentOpenerClassName;
    });

const native::ClassHandle& AndroidContentOpenerWrapper::AJC() {
    // The name is read only while the handle is empty, so a later change to it takes effect only
    // after a reset.
    if (!m_ajc) m_ajc = native::Bridge::FindClass(contentOpenerClassName);
    return *m_ajc;
}

const std::shared_ptr<native::Object>& AndroidContentOpenerWrapper::Context() {
    if (!m_context) m_context = native::Bridge::CurrentActivity();
    return m_context;
}

std::string AndroidContentOpenerWrapper::OpenContent(const std::string& filePath) {
    const auto& opener = AJC();
    const native::Value handler = opener.CallStatic("OpenContent", {Context(), filePath});
    // A result that holds no string gives a null pointer here, and so an empty name.
    const auto* name = std::get_if<std::string>(&handler);
    return name ? *name : std::string();
}

std::string AndroidContentOpenerWrapper::FindHandler(const std::string& filePath) {
    const auto& opener = AJC();
    const native::Value handler = opener.CallStatic("FindHandler", {Context(), filePath});
    const auto* name = std::get_if<std::string>(&handler);
    return name ? *name : std::string();
}
