#include "engine/widgets.h"

namespace engine {
Vec3 LayoutRect::LocalPosition() const { return {anchoredPosition.x, anchoredPosition.y, localZ}; }
void LayoutRect::SetLocalPosition(Vec3 p) { anchoredPosition = {p.x, p.y}; localZ = p.z; }
Vec2 LayoutRect::Size() const { return sizeDelta; }
void LayoutRect::SetSize(Vec2 size) { sizeDelta = size; }
Rect LayoutRect::LocalRect() const { return {0, 0, sizeDelta.x, sizeDelta.y}; }
std::array<Vec2, 4> LayoutRect::WorldCorners() const { return {}; }
Rect LayoutRect::WorldRect() const { return {}; }
LayoutRect* LayoutRect::ParentRect() const { return nullptr; }
float Canvas::ScaleFactor() const { return 1; }
void Canvas::Fit() {}
bool Button::IsPressedVisual() const { return false; }
void Button::OnPress() { if (interactable) onClick.Invoke(); }
void Toggle::SetIsOn(bool on) { if (on != isOn_) { isOn_ = on; onValueChanged.Invoke(on); } }
void Toggle::SetIsOnWithoutNotify(bool on) { isOn_ = on; }
void Toggle::OnPress() { if (interactable) SetIsOn(!isOn_); }
Vec2 ScrollView::NormalizedPosition() const { return {}; }
void ScrollView::SetNormalizedPosition(Vec2) {}
void ScrollView::ScrollBy(Vec2) {}
void ContentSizeFitter::Apply() {}
Rect BoxCollider::WorldRect() const { return {}; }
void AudioSource::PlayOneShot(const AudioClip&) {}
}  // namespace engine
