/*
 * Keeps the ownership tree. A component stands in its owner's list and points back to that owner;
 * InsertComponent and RemoveComponent change both sides together and tell the owner and its other
 * components.
 */
#include "platform/data/Component.h"

#include <algorithm>

namespace plat {

TComponent::TComponent(TComponent* AOwner) {
  if (AOwner) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
  // Owned components go last-made first; each leaves the list as it is freed.
  while (!FComponents.empty()) delete FComponents.back();
  if (FOwner) FOwner->RemoveComponent(this);
}

void TComponent::InsertComponent(TComponent* AComponent) {
  if (AComponent->FOwner) AComponent->FOwner->RemoveComponent(AComponent);
  FComponents.push_back(AComponent);
  AComponent->FOwner = this;
  NotifyAll(AComponent, TOperation::opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
  auto it = std::find(FComponents.begin(), FComponents.end(), AComponent);
  if (it == FComponents.end()) return;
  // Sent while AComponent is still listed and owned. Its position is looked up again afterwards,
  // as a notice may have changed the list.
  NotifyAll(AComponent, TOperation::opRemove);
  FComponents.erase(std::find(FComponents.begin(), FComponents.end(), AComponent));
  AComponent->FOwner = nullptr;
}

void TComponent::Notification(TComponent*, TOperation) {}

void TComponent::NotifyAll(TComponent* AComponent, TOperation Operation) {
  Notification(AComponent, Operation);
  for (TComponent* component : FComponents)
    if (component != AComponent) component->Notification(AComponent, Operation);
}

}  // namespace plat
