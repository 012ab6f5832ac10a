// Compiled by the engine.dropped_connection checks, never linked: a dropped Connection must not
// compile in our targets, and a detached one must.
#include "engine/event.h"

void Subscribe(engine::Event<>& event) {
#ifdef DROP_UNSAID
    event.AddListener([] {});
#else
    event.AddListener([] {}).Detach();
#endif
}
