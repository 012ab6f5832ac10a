/*
 * When created, asks its own scene object to outlive scene changes.
 */
#include "app/core/keep_across_scenes.h"

void KeepAcrossScenes::OnCreate() { Object().KeepAcrossScenes(); }
