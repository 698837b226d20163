#pragma once
// Forward declarations of the model's classes, the text list and the event types of the
// library components.

#include "schema/vexComponent.h"
#include "schema/vexDBOptions.h"
#include "schema/vexMsgMngr.h"
#include "schema/vexTypes.h"

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vex {

class TDbObj;
class TDependObj;
class TCustomObjs;
class TCustomDBStructure;
class TCustomExtract;
class TCustomKorrin;
class TCustomSQLExec;
class TStatement;

using TStringList = std::vector<std::string>;

// ---------------------------------------------------------------------------------------
// Event types. Handlers receive their arguments in this order; in/out arguments are
// references.

using TLogNextLineEvent = std::function<void(TObject *Sender, const std::string &LogText)>;
using TErrorMessageEvent = std::function<void(TObject *Sender, const std::string &ErrText)>;
using TProgressUpdateEvent = std::function<void(TObject *Sender, int Value, int MaxValue)>;
using TProgressUpdateExEvent = std::function<void(TObject *Sender, bool Detailed,
                                                  const std::string &aText, int Value, int MaxValue)>;
using TAcceptObjEvent = std::function<void(TObject *Sender, const std::string &aObjName,
                                           TDbObject aObjType, bool &Accept)>;
using TAccept_ObjEvent = std::function<void(TObject *Sender, TDbObj *aObj, bool &Accept)>;
using TStatementExecuteEvent = std::function<void(TObject *Sender, int index)>;
// The handler may put a statement of its own into the empty slot.
using TStatementCreateEvent =
    std::function<void(TObject *Sender, std::unique_ptr<TStatement> &Statement)>;
using TStatementAddEvent = std::function<void(TStatement *st, bool &Accept)>;
using TLoadScriptEvent = std::function<void(TObject *Sender, const std::string &FileName,
                                            TStringList &aScript, bool &Loaded)>;
using TAddStatementEvent = std::function<void(
    TObject *Sender, const std::string &aText, TStatType aTyp, const std::string &aObjName,
    TDbObject aObjType, TDbOperation aOperation, const std::string &aOwnName, TObject *&Statement)>;

} // namespace vex
