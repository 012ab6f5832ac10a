// Lets an SDK stand-in tell whether a listener it was handed still exists when an answer arrives.
#pragma once

#include <memory>

namespace adsdk {

class ListenerLife {
public:
    ListenerLife() = default;
    // A copy is a new listener with a life of its own.
    ListenerLife(const ListenerLife&) : life_(std::make_shared<const int>(0)) {}
    ListenerLife& operator=(const ListenerLife&) { return *this; }
    std::weak_ptr<const int> Life() const { return life_; }

protected:
    ~ListenerLife() = default;

private:
    std::shared_ptr<const int> life_ = std::make_shared<const int>(0);
};

}  // namespace adsdk
