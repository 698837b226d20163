#pragma once
// The message log of a component: the errors, warnings and notes it produced while it
// extracted, parsed, compared or ran a script, kept so that the caller can ask afterwards
// what went wrong. The log only stores; showing messages is the job of the components'
// events. A log belongs to the thread that runs its component and is not locked.

#include "schema/vexComponent.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vex {

enum TMsgType : std::uint8_t {
  mt_Inf = 0, // information
  mt_Wrn = 1, // warning
  mt_Err = 2, // error
};

// One message.
class TMsgData : public TObject {
public:
  std::string Msg;         // stored unchanged
  TMsgType MsgType = mt_Inf;
  std::string FileName;    // script file the message refers to; empty when none
  std::int32_t PosX = 0;   // column in that file or text; 0 when none
  std::int32_t PosY = 0;   // line in that file or text; 0 when none
  TObject *Obj = nullptr;  // what the message is about (statement, schema object); not owned

  // Copies all six members.
  void Assign(const TMsgData &Source);
};

class TMsgManager : public TObject {
public:
  TMsgManager() = default;
  TMsgManager(const TMsgManager &) = delete;
  TMsgManager &operator=(const TMsgManager &) = delete;

  // The messages in the order they were added.
  const std::vector<std::unique_ptr<TMsgData>> &Messages() const { return fMessages; }

  void Clear();

  void AddMsg(const std::string &aMsg, TMsgType aMsgType, TObject *aObj = nullptr);
  void AddScriptMsg(const std::string &aMsg, const std::string &aFileName, std::int32_t aPosX,
                    std::int32_t aPosY, TMsgType aMsgType);
  void AddObjMsg(const std::string &aMsg, TObject *aObj, std::int32_t aPosX, std::int32_t aPosY,
                 TMsgType aMsgType);

  // Appends a copy of every message of AMSGMNGR in its order; nothing for none. The copies
  // name the same objects as the originals.
  void CopyFrom(const TMsgManager *aMsgMngr);

  // The text of every error, in order, joined by CR LF; empty when there is no error.
  std::string ErrSummary() const;

  bool IsErr() const;
  bool IsWrn() const;
  bool IsInf() const;
  bool IsMsg() const;

  int ErrCount() const;
  int WrnCount() const;
  int InfCount() const;
  int MsgCount() const;

private:
  // Number of messages whose type's bit (1 << type) is in TYPEMASK.
  int CountOf(unsigned typeMask) const;

  std::vector<std::unique_ptr<TMsgData>> fMessages;
};

} // namespace vex
