// Receives its services from the container, before the scene starts.
//
//   class BaseScreenView : public engine::Component, public di::Injectable {
//   public:
//       void Inject(const di::Container& c) override {
//           // first in its chain: nothing to call
//           windowsManager = &c.Resolve<WindowsManager>();
//       }
//   };
//   class LoadingScreenView : public BaseScreenView {
//       void Inject(const di::Container& c) override {
//           BaseScreenView::Inject(c);  // the base's fields first
//           ...
//       }
//   };
//
// Resolve throws di::BindingError when a service is not bound; let it pass so start-up stops with
// a message naming the service and the receiver.
#pragma once

namespace di {

class Container;

class Injectable {
public:
    virtual ~Injectable() = default;
    virtual void Inject(const Container& container) { (void)container; }
};

}  // namespace di
