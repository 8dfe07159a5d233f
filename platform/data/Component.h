#pragma once
// TComponent: a named object that may own others. An owner frees the components it
// owns when it is freed; a component freed first leaves its owner's list. The owner
// and its components hear of every component inserted or removed (Notification), so
// that references between them can be dropped in time.

#include <string>
#include <vector>

namespace plat {

enum class TOperation { opInsert, opRemove };

class TComponent {
public:
  explicit TComponent(TComponent* AOwner = nullptr);
  virtual ~TComponent();
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  const std::string& Name() const { return FName; }
  void SetName(std::string Value) { FName = std::move(Value); }

  TComponent* Owner() const { return FOwner; }
  int ComponentCount() const { return static_cast<int>(FComponents.size()); }
  TComponent* Components(int Index) const { return FComponents.at(static_cast<size_t>(Index)); }

  // Takes AComponent into this component's ownership (out of its former owner's).
  void InsertComponent(TComponent* AComponent);
  // Gives AComponent up; it is no longer freed with this component.
  void RemoveComponent(TComponent* AComponent);

protected:
  // AComponent was inserted into or is being removed from this component's owner.
  virtual void Notification(TComponent* AComponent, TOperation Operation);

private:
  void NotifyAll(TComponent* AComponent, TOperation Operation);

  std::string FName;
  TComponent* FOwner = nullptr;
  std::vector<TComponent*> FComponents;
};

}  // namespace plat
