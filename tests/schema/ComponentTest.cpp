/*
 * Tests the lifetime notices of TComponent: one component asks another for FreeNotification, and
 * when either is destroyed the other's Notification receives opRemove, so it can clear its plain
 * pointers. Components that share an owner hear of each other through that owner without asking.
 * Holder records each notice by address, since the component is already being freed. The last test
 * covers the global message-box, message-pump and stop-request hooks.
 */
#include "schema/vexComponent.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using namespace vex;

namespace {

// An integer address lets a freed component be compared without dereferencing it.
std::uintptr_t Address(const TComponent *component) {
  return reinterpret_cast<std::uintptr_t>(component);
}

// A component that holds a plain pointer to another and records the notices it receives.
class Holder : public TComponent {
public:
  using TComponent::TComponent;
  TComponent *Ref = nullptr;
  std::vector<std::uintptr_t> Removed; // addresses: the components are gone

  void Watch(TComponent *target) {
    Ref = target;
    if (target != nullptr)
      target->FreeNotification(this);
  }

protected:
  // Only removals are recorded; the base Notification is still called afterwards.
  void Notification(TComponent *aComponent, TOperation Operation) override {
    if (Operation == opRemove) {
      Removed.push_back(Address(aComponent));
      if (aComponent == Ref)
        Ref = nullptr;
    }
    TComponent::Notification(aComponent, Operation);
  }
};

} // namespace

TEST(Component, RemovalNoticeClearsReference) {
  Holder holder;
  auto target = std::make_unique<TComponent>();
  holder.Watch(target.get());
  // Asking the same target twice still gives a single notice.
  holder.Watch(target.get()); // asking twice gives one notice
  const auto gone = Address(target.get());
  target.reset();
  EXPECT_EQ(holder.Ref, nullptr);
  EXPECT_EQ(holder.Removed, std::vector<std::uintptr_t>{gone});
}

TEST(Component, NoticeGoesBothWaysAndCanBeWithdrawn) {
  auto a = std::make_unique<Holder>();
  auto b = std::make_unique<Holder>();
  a->Watch(b.get());
  // b never asks a, yet it is notified, because the request made through a->Watch works both ways.
  b->Ref = a.get();
  // The watcher goes first: the watched one hears of it and nothing dangles afterwards.
  const auto aGone = Address(a.get());
  a.reset();
  EXPECT_EQ(b->Ref, nullptr);
  EXPECT_EQ(b->Removed, std::vector<std::uintptr_t>{aGone});

  Holder c;
  auto d = std::make_unique<TComponent>();
  c.Watch(d.get());
  // The request is withdrawn, so destroying d sends c nothing.
  d->RemoveFreeNotification(&c);
  d.reset();
  EXPECT_TRUE(c.Removed.empty());
}

TEST(Component, SiblingsHearThroughTheirOwner) {
  TComponent form;
  form.SetName("Form");
  Holder extractor(&form);
  auto structure = std::make_unique<TComponent>(&form);
  // Both are owned by form, and the owner passes on the removal of one to the other.
  extractor.Ref = structure.get(); // no FreeNotification: the owner passes the notice on
  EXPECT_EQ(form.ComponentCount(), 2);
  EXPECT_EQ(form.Components(1), structure.get());
  EXPECT_EQ(extractor.Owner(), &form);
  EXPECT_EQ(form.Name(), "Form");

  structure.reset();
  EXPECT_EQ(extractor.Ref, nullptr);
  // The destroyed component leaves its owner's list, so the count drops from 2 to 1.
  EXPECT_EQ(form.ComponentCount(), 1);
}

TEST(Component, OwnerGoingFirstLeavesNoDanglingLinks) {
  auto owner = std::make_unique<TComponent>();
  auto child = std::make_unique<Holder>(owner.get());
  // The child watches its own owner, which is destroyed first; the child is detached and its Ref
  // is cleared.
  child->Watch(owner.get());
  owner.reset();
  EXPECT_EQ(child->Owner(), nullptr);
  EXPECT_EQ(child->Ref, nullptr);
  child.reset(); // must not touch the freed owner
}

TEST(Component, Hooks) {
  std::vector<std::string> shown;
  SetMessageBoxHandler([&shown](const std::string &text) { shown.push_back(text); });
  ShowMessageBox("File not found: x");
  SetMessageBoxHandler(nullptr);
  EXPECT_EQ(shown, std::vector<std::string>{"File not found: x"});

  int pumped = 0;
  // After the handler is reset, ProcessMessages runs no handler, so pumped stays at 1.
  SetProcessMessagesHandler([&pumped] { ++pumped; });
  ProcessMessages();
  SetProcessMessagesHandler(nullptr);
  ProcessMessages(); // default: nothing
  EXPECT_EQ(pumped, 1);

  EXPECT_FALSE(GetStopRequest());
  SetStopRequest(true);
  EXPECT_TRUE(GetStopRequest());
  // The stop flag is global state, so it is set back to false.
  SetStopRequest(false);
  EXPECT_FALSE(GetStopRequest());
}
