#include "schema/vexComponent.h"

#include <algorithm>
#include <atomic>
#include <iostream>
#include <mutex>

namespace vex {

// ---------------------------------------------------------------------------------------
// TPersistent

void TPersistent::Assign(const TPersistent &Source) {
  // This class does not know SOURCE; perhaps SOURCE knows how to write itself here.
  Source.AssignTo(*this);
}

void TPersistent::AssignTo(TPersistent &Dest) const { Dest.AssignError(*this); }

void TPersistent::AssignError(const TPersistent &Source) const {
  throw EConvertError("Cannot assign a " + Source.ClassName() + " to a " + ClassName());
}

// ---------------------------------------------------------------------------------------
// TComponent

namespace {

void EraseFrom(std::vector<TComponent *> &list, const TComponent *item) {
  list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

bool Holds(const std::vector<TComponent *> &list, const TComponent *item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// Guards the owner and removal-notice lists of all components. A notice changes the lists
// of both sides, and the two sides may be used by different threads (a connection made on
// one thread and queried from a worker), so one lock covers every list. Recursive: a
// notice handler withdraws references of its own. Taken only when components are made,
// wired or removed, never per row or statement.
std::recursive_mutex gFamilyLock;

} // namespace

TComponent::TComponent(TComponent *aOwner) {
  if (aOwner != nullptr) {
    std::lock_guard guard(gFamilyLock);
    aOwner->InsertComponent(this);
  }
}

TComponent::~TComponent() {
  std::lock_guard guard(gFamilyLock);
  // Everyone who asked hears of the removal first. Each is detached before its notice, so
  // a receiver that withdraws or adds requests while handling it cannot disturb the walk.
  while (!fFreeNotifies.empty()) {
    TComponent *other = fFreeNotifies.back();
    fFreeNotifies.pop_back();
    EraseFrom(other->fFreeNotifies, this);
    other->Notification(this, opRemove);
  }
  // Components that named this one as their owner outlive it: they simply lose the owner.
  for (TComponent *child : fComponents)
    child->fOwner = nullptr;
  fComponents.clear();
  if (fOwner != nullptr)
    fOwner->RemoveComponent(this);
}

void TComponent::InsertComponent(TComponent *aComponent) {
  fComponents.push_back(aComponent);
  aComponent->fOwner = this;
}

void TComponent::RemoveComponent(TComponent *aComponent) {
  EraseFrom(fComponents, aComponent);
  aComponent->fOwner = nullptr;
  // The owner passes the notice to its whole family, so siblings drop their references.
  Notification(aComponent, opRemove);
}

void TComponent::FreeNotification(TComponent *aComponent) {
  if (aComponent == nullptr || aComponent == this)
    return;
  std::lock_guard guard(gFamilyLock);
  if (!HasFreeNotify(aComponent))
    fFreeNotifies.push_back(aComponent);
  if (!aComponent->HasFreeNotify(this))
    aComponent->fFreeNotifies.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent *aComponent) {
  if (aComponent == nullptr)
    return;
  std::lock_guard guard(gFamilyLock);
  DropFreeNotify(aComponent);
  aComponent->DropFreeNotify(this);
}

void TComponent::DropFreeNotify(TComponent *aComponent) { EraseFrom(fFreeNotifies, aComponent); }

bool TComponent::HasFreeNotify(const TComponent *aComponent) const {
  return Holds(fFreeNotifies, aComponent);
}

void TComponent::Notification(TComponent *aComponent, TOperation Operation) {
  std::lock_guard guard(gFamilyLock);
  if (Operation == opRemove && aComponent != nullptr)
    RemoveFreeNotification(aComponent);
  // Walk a snapshot: a handler may release references of its own, but a component that
  // left this family meanwhile gets no notice.
  const std::vector<TComponent *> family = fComponents;
  for (auto it = family.rbegin(); it != family.rend(); ++it)
    if (Holds(fComponents, *it))
      (*it)->Notification(aComponent, Operation);
}

// ---------------------------------------------------------------------------------------
// Front-end hooks

namespace {

std::mutex gHookLock;
TMessageBoxHandler gMessageBoxHandler;
TProcessMessagesHandler gProcessMessagesHandler;
std::atomic<bool> gStopRequest{false};

} // namespace

void ShowMessageBox(const std::string &text) {
  TMessageBoxHandler handler;
  {
    std::lock_guard<std::mutex> guard(gHookLock);
    handler = gMessageBoxHandler;
  }
  if (handler)
    handler(text);
  else
    std::cerr << text << std::endl;
}

void SetMessageBoxHandler(TMessageBoxHandler handler) {
  std::lock_guard<std::mutex> guard(gHookLock);
  gMessageBoxHandler = std::move(handler);
}

void ProcessMessages() {
  TProcessMessagesHandler handler;
  {
    std::lock_guard<std::mutex> guard(gHookLock);
    handler = gProcessMessagesHandler;
  }
  if (handler)
    handler();
}

void SetProcessMessagesHandler(TProcessMessagesHandler handler) {
  std::lock_guard<std::mutex> guard(gHookLock);
  gProcessMessagesHandler = std::move(handler);
}

bool GetStopRequest() { return gStopRequest.load(); }

void SetStopRequest(bool value) { gStopRequest.store(value); }

} // namespace vex
