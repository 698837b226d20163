#pragma once
// The small platform layer the library components stand on: persistent objects with
// Assign/AssignTo, components with an owner, a name and removal notices, and the hooks
// through which a front end shows messages, keeps its window responsive and asks a long
// run to stop.
//
// Lifetime is never managed here: whoever creates a component holds it in a
// std::unique_ptr. The owner relation only names the owner, so that sibling components
// hear of each other's removal; removal notices make sure nobody keeps a plain pointer
// to a component that has gone away. That bookkeeping may be done from several threads at
// once; anything else of a component is used by one thread at a time.

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vex {

// Raised when an object is assigned from an object of a class it cannot take values from.
class EConvertError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Root of the library's polymorphic objects: what a message, an event sender or a
// reference to "some object" (a statement, a schema object, a component) points at.
class TObject {
public:
  virtual ~TObject() = default;
};

// An object whose values can be copied from another object of a compatible class.
//
// A.Assign(B) copies B's values into A. A class that knows its source overrides Assign;
// otherwise Assign asks the source through AssignTo whether it can write itself into A;
// when neither side knows the other, EConvertError is raised.
class TPersistent : public TObject {
public:
  virtual void Assign(const TPersistent &Source);
  // Class name for messages.
  virtual std::string ClassName() const { return "TPersistent"; }

protected:
  TPersistent() = default;
  TPersistent(const TPersistent &) = default;
  TPersistent &operator=(const TPersistent &) = default;

  virtual void AssignTo(TPersistent &Dest) const;
  [[noreturn]] void AssignError(const TPersistent &Source) const;
};

enum TOperation { opInsert, opRemove };

class TComponent : public TPersistent {
public:
  explicit TComponent(TComponent *aOwner = nullptr);
  // Tells every component that asked (FreeNotification) and the owner's family that this
  // component goes away, then detaches itself from all of them. The notices are sent
  // after the derived parts are gone: receivers compare the pointer, nothing more.
  ~TComponent() override;

  TComponent(const TComponent &) = delete;
  TComponent &operator=(const TComponent &) = delete;

  std::string ClassName() const override { return "TComponent"; }

  TComponent *Owner() const { return fOwner; }
  const std::string &Name() const { return fName; }
  void SetName(const std::string &aName) { fName = aName; }

  // Components this one names as its owner, in the order they were created.
  int ComponentCount() const { return static_cast<int>(fComponents.size()); }
  TComponent *Components(int index) const { return fComponents.at(static_cast<size_t>(index)); }

  // Asks for a removal notice between this component and ACOMPONENT: when either goes
  // away, the other's Notification is called with opRemove. Asking twice is harmless.
  void FreeNotification(TComponent *aComponent);
  // Withdraws a request made with FreeNotification (in both directions).
  void RemoveFreeNotification(TComponent *aComponent);

protected:
  // Called with opRemove when ACOMPONENT goes away, for every component that asked for a
  // notice about it and for its owner. Overrides clear their plain pointers to ACOMPONENT
  // and must call the base, which passes the notice on to the components this one owns.
  virtual void Notification(TComponent *aComponent, TOperation Operation);

  // Points ASLOT, a plain reference to another component, at AVALUE, moving the removal
  // notice along: the old component is no longer watched, the new one is.
  template <typename T>
  void SetReference(T *&aSlot, T *aValue) {
    if (aValue == aSlot)
      return;
    if (aSlot != nullptr)
      RemoveFreeNotification(aSlot);
    aSlot = aValue;
    if (aSlot != nullptr)
      FreeNotification(aSlot);
  }

private:
  void InsertComponent(TComponent *aComponent);
  void RemoveComponent(TComponent *aComponent);
  void DropFreeNotify(TComponent *aComponent);
  bool HasFreeNotify(const TComponent *aComponent) const;

  TComponent *fOwner = nullptr;
  std::string fName;
  std::vector<TComponent *> fComponents;  // named as owned; not owned in memory
  std::vector<TComponent *> fFreeNotifies; // both directions of FreeNotification
};

// ---------------------------------------------------------------------------------------
// Front-end hooks. Each front end installs its own at start-up; the defaults suit a
// console program. Handlers may be called from any thread that runs library code.

using TMessageBoxHandler = std::function<void(const std::string &text)>;
using TProcessMessagesHandler = std::function<void()>;

// Shows TEXT to the user modally. Default: the text and a line break on standard error.
void ShowMessageBox(const std::string &text);
// Installs the message-box handler; an empty function restores the default.
void SetMessageBoxHandler(TMessageBoxHandler handler);

// Lets the front end process its pending window messages during a long loop. Default: nothing.
void ProcessMessages();
// Installs the pending-messages handler; an empty function restores the default.
void SetProcessMessagesHandler(TProcessMessagesHandler handler);

// The process-wide stop request: a host sets it to abandon a running extraction (tested
// between kinds) or script execution (tested before each statement).
bool GetStopRequest();
void SetStopRequest(bool value);

} // namespace vex
