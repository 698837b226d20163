/*
 * Keeps a component's messages as owned records in the order they were added and answers questions
 * about them afterwards. AddMsg goes through AddObjMsg with position 0,0 and no file, while
 * AddScriptMsg ties a message to a place in a file rather than to an object. Every count and every
 * Is test funnels through CountOf, which tests each message's type bit against a mask.
 */
#include "schema/vexMsgMngr.h"

namespace vex {

namespace {

// Each type gets its own bit: mt_Inf 1, mt_Wrn 2, mt_Err 4, so AllMsgTypes is 7.
constexpr unsigned MaskOf(TMsgType type) { return 1u << type; }

constexpr unsigned AllMsgTypes = MaskOf(mt_Inf) | MaskOf(mt_Wrn) | MaskOf(mt_Err);

} // namespace

void TMsgData::Assign(const TMsgData &Source) {
  Msg = Source.Msg;
  MsgType = Source.MsgType;
  FileName = Source.FileName;
  PosX = Source.PosX;
  PosY = Source.PosY;
  Obj = Source.Obj;
}

void TMsgManager::Clear() { fMessages.clear(); }

void TMsgManager::AddMsg(const std::string &aMsg, TMsgType aMsgType, TObject *aObj) {
  AddObjMsg(aMsg, aObj, 0, 0, aMsgType);
}

void TMsgManager::AddScriptMsg(const std::string &aMsg, const std::string &aFileName,
                               std::int32_t aPosX, std::int32_t aPosY, TMsgType aMsgType) {
  // No object is recorded here, so Obj stays null.
  auto message = std::make_unique<TMsgData>();
  message->Msg = aMsg;
  message->MsgType = aMsgType;
  message->FileName = aFileName;
  message->PosX = aPosX;
  message->PosY = aPosY;
  fMessages.push_back(std::move(message));
}

void TMsgManager::AddObjMsg(const std::string &aMsg, TObject *aObj, std::int32_t aPosX,
                            std::int32_t aPosY, TMsgType aMsgType) {
  auto message = std::make_unique<TMsgData>();
  message->Msg = aMsg;
  message->MsgType = aMsgType;
  message->PosX = aPosX;
  message->PosY = aPosY;
  message->Obj = aObj;
  fMessages.push_back(std::move(message));
}

void TMsgManager::CopyFrom(const TMsgManager *aMsgMngr) {
  if (aMsgMngr == nullptr)
    return;
  // Counted up front, so copying a log into itself doubles it instead of running forever.
  const size_t count = aMsgMngr->fMessages.size();
  fMessages.reserve(fMessages.size() + count);
  for (size_t i = 0; i < count; ++i) {
    auto copy = std::make_unique<TMsgData>();
    copy->Assign(*aMsgMngr->fMessages[i]);
    fMessages.push_back(std::move(copy));
  }
}

std::string TMsgManager::ErrSummary() const {
  std::string summary;
  bool first = true;
  for (const auto &message : fMessages) {
    if (message->MsgType != mt_Err)
      continue;
    // The CR LF goes only between errors, so a single error gives its text alone and no error
    // gives an empty string.
    if (!first)
      summary += "\r\n";
    summary += message->Msg;
    first = false;
  }
  return summary;
}

int TMsgManager::CountOf(unsigned typeMask) const {
  int count = 0;
  for (const auto &message : fMessages)
    if ((MaskOf(message->MsgType) & typeMask) != 0)
      ++count;
  return count;
}

// Each test walks the whole log through CountOf, so it costs as much as the matching count.
bool TMsgManager::IsErr() const { return ErrCount() > 0; }
bool TMsgManager::IsWrn() const { return WrnCount() > 0; }
bool TMsgManager::IsInf() const { return InfCount() > 0; }
bool TMsgManager::IsMsg() const { return MsgCount() > 0; }

int TMsgManager::ErrCount() const { return CountOf(MaskOf(mt_Err)); }
int TMsgManager::WrnCount() const { return CountOf(MaskOf(mt_Wrn)); }
int TMsgManager::InfCount() const { return CountOf(MaskOf(mt_Inf)); }
int TMsgManager::MsgCount() const { return CountOf(AllMsgTypes); }

} // namespace vex
