/*
 * Writes CREATE and DROP COLLATION texts from the fields. Before a drop, it produces the drop
 * texts of the indexes and constraints that use the collation.
 */
#include "kinds/vexComp_Cll.h"

namespace vex {

// ---------------------------------------------------------------------------------------
// TCllData

std::string TCllData::Def() const {
  auto literal = [](const std::string &text) { return QuoteLiteral(text, dbPostgreSQL); };
  std::string options = "provider = " + Provider;
  // A libc collation with no single locale is written with its two settings; every other case, ICU
  // and builtin included, names the locale.
  if (Provider == "libc" && Locale.empty()) {
    options += ", lc_collate = " + literal(Collate) + ", lc_ctype = " + literal(Ctype);
  } else {
    options += ", locale = " + literal(Locale);
  }
  if (!Deterministic)
    options += ", deterministic = false";
  if (!Rules.empty())
    options += ", rules = " + literal(Rules);
  return "CREATE COLLATION " + ObjFullName() + " (" + options + ")";
}

std::string TCllData::DropDef() const { return "DROP COLLATION " + ObjFullName(); }

void TCllData::DoBeforeDrop() {
  // Only active links to created indexes and constraints are handled; each such link is switched
  // off once its user's drop text is produced, before the base hook runs.
  for (size_t i = 0; i < UseIn().size(); ++i) {
    TDependObj &link = UseIn()[i];
    TDbObj *user = link.Obj;
    if (link.Active && user != nullptr && user->GetObjCreated() &&
        (user->Is(TDbObjClass::Idx) || user->Is(TDbObjClass::Ctr))) {
      user->DropDependDef();
      link.Active = false;
    }
  }
  TDbObj::DoBeforeDrop();
}

} // namespace vex
