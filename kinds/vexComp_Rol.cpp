/*
 * Builds the script texts for roles and grants: CREATE and DROP ROLE, GRANT, and the REVOKE that
 * takes a grant back. A grant's privilege set becomes words through two fixed tables, one for
 * object privileges in listing order and one for database privileges, and PrivilegeItems collapses
 * a full set to ALL. DropDef chooses among three revoke forms by the granted object's kind: a
 * database revoke when the kind is unknown, a role revoke for role membership, otherwise an object
 * revoke that keeps the column list. Every name in these texts passes through QuoteIdent.
 */
#include "kinds/vexComp_Rol.h"

#include "schema/vexQuoting.h"

#include <array>
#include <utility>
#include <vector>

namespace vex {

namespace {

// Line break written between the owner comment and the CREATE ROLE.
constexpr const char *kCRLF = "\r\n";

// The separator goes before every item but the first. An empty list gives an empty text, and
// {"SELECT", "INSERT"} with ", " gives "SELECT, INSERT".
std::string Join(const std::vector<std::string> &items, const char *separator) {
  std::string text;
  for (const std::string &item : items) {
    if (!text.empty())
      text += separator;
    text += item;
  }
  return text;
}

using TPrivilegeWord = std::pair<TGrantPrivilege, const char *>;

// The object privileges in the order a grant lists them.
constexpr std::array<TPrivilegeWord, 8> kObjectPrivileges{{
    {gntDelete, "DELETE"},
    {gntInsert, "INSERT"},
    {gntSelect, "SELECT"},
    {gntUpdate, "UPDATE"},
    {gntReferences, "REFERENCES"},
    {gntTruncateTable, "TRUNCATE TABLE"},
    {gntUpdateStatistics, "UPDATE STATISTICS"},
    {gntDeleteStatistics, "DELETE STATISTICS"},
}};

// The database privileges that a grant without an object kind takes back.
constexpr std::array<TPrivilegeWord, 12> kDatabasePrivileges{{
    {gntCreateDatabase, "CREATE DATABASE"},
    {gntCreateDefault, "CREATE DEFAULT"},
    {gntCreateFunction, "CREATE FUNCTION"},
    {gntCreateProcedure, "CREATE PROCEDURE"},
    {gntCreateRule, "CREATE RULE"},
    {gntCreateTable, "CREATE TABLE"},
    {gntCreateView, "CREATE VIEW"},
    {gntBackupDatabase, "BACKUP DATABASE"},
    {gntBackupLog, "BACKUP LOG"},
    {gntDumpDatabase, "DUMP DATABASE"},
    {gntDumpTransaction, "DUMP TRANSACTION"},
    {gntViewAnyDatabase, "VIEW ANY DATABASE"},
}};

// The five privileges that together stand for ALL on a table or view.
constexpr TGrantPrivilegeSet kAllTablePrivileges{gntInsert, gntUpdate, gntDelete, gntSelect,
                                                 gntReferences};

// An unknown kind counts as table-like, so a grant read without an object kind can still collapse
// to ALL.
bool OnTableLike(TDbObject kind) {
  return kind == dboTable || kind == dboView || kind == dboUnknown;
}

// The grant's privilege words, EXECUTE included when WITHEXECUTE.
std::vector<std::string> PrivilegeItems(const TGntData &grant, bool withExecute) {
  // gntAll in the set gives ALL at once, whatever other privileges are set beside it.
  const TGrantPrivilegeSet privileges = grant.Privilege;
  if (InSet(privileges, gntAll))
    return {"ALL"};
  // Only exactly the five table privileges on a table, view or unknown kind read as ALL. A set
  // with one more, e.g. TRUNCATE TABLE, fails the equality and is listed word by word.
  if (OnTableLike(grant.GntObjType) && privileges == kAllTablePrivileges)
    return {"ALL"};
  std::vector<std::string> items;
  // Words come in the table's fixed order, not the order the privileges were added, so equal sets
  // give equal texts; this matters because a grant's key is its Def.
  for (const auto &[privilege, word] : kObjectPrivileges)
    if (InSet(privileges, privilege))
      items.emplace_back(word);
  if (InSet(privileges, gntConnect))
    items.emplace_back("CONNECT");
  // ObjectRevokeDef passes false and writes EXECUTE itself with its own wording.
  if (withExecute && InSet(privileges, gntExecute))
    items.emplace_back("EXECUTE");
  return items;
}

} // namespace

// ---------------------------------------------------------------------------------------
// TRolData

std::string TRolData::GetObjKeyDef() const {
  // The prefix keeps a login, a user and a role of the same name apart, since all three share one
  // list.
  switch (UserType) {
  case usrLgn:
    return "Login: " + ObjName();
  case usrUsr:
    return "User: " + ObjName();
  default:
    return "Role: " + ObjName();
  }
}

std::string TRolData::Def() const {
  std::string text;
  // The owner comment is written only when an owner is known. The CREATE ROLE itself carries no
  // owner clause either way.
  if (!OwnName.empty())
    text = "/* Role: " + CommentSafe(ObjName()) + ", Owner: " + CommentSafe(OwnName) + " */" +
           kCRLF;
  return text + "CREATE ROLE " + QuoteIdent(ObjName());
}

std::string TRolData::DropDef() const { return "DROP ROLE " + QuoteIdent(ObjName()); }

// ---------------------------------------------------------------------------------------
// TGntData

std::string TGntData::FldsSeq() const {
  // Without columns the text is empty, so the grant covers the whole object.
  if (Flds.empty())
    return {};
  std::vector<std::string> quoted;
  quoted.reserve(Flds.size());
  for (const std::string &field : Flds)
    quoted.push_back(QuoteIdent(field));
  // For columns a and b this gives " (" + quoted a + ", " + quoted b + ")".
  return " (" + Join(quoted, ", ") + ")";
}

// EXECUTE is included here; only the revoke leaves it out of this list.
std::string TGntData::PrivilegeList() const { return Join(PrivilegeItems(*this, true), ", "); }

std::string TGntData::Grantee() const {
  // Only the procedure, trigger and view grantee kinds get a kind word; any other kind is the bare
  // quoted user.
  switch (GntUserType) {
  case dboProcedure:
    return "PROCEDURE " + QuoteIdent(User);
  case dboTrigger:
    return "TRIGGER " + QuoteIdent(User);
  case dboView:
    return "VIEW " + QuoteIdent(User);
  default:
    return QuoteIdent(User);
  }
}

std::string TGntData::Def() const {
  // In a role grant GntObjName is the granted role, and Option 1 becomes WITH ADMIN OPTION rather
  // than WITH GRANT OPTION.
  if (IsRoleGrant())
    return "GRANT " + QuoteIdent(GntObjName) + " TO " + QuoteIdent(User) +
           (Option == 1 ? " WITH ADMIN OPTION" : "");
  // A grant of unknown object kind that was read as a complete text is written back unchanged.
  if (GntObjType == dboUnknown && !Body().empty())
    return Body();
  // The column list follows the privileges, as in GRANT SELECT (col) ON t TO u.
  std::string text = "GRANT " + PrivilegeList() + FldsSeq();
  // Without an object name no ON clause is written at all.
  if (!GntObjName.empty())
    text += std::string(" ON ") + (GntObjType == dboProcedure ? "PROCEDURE " : "") +
            QuoteIdent(GntObjName);
  text += " TO " + Grantee();
  // Only Option 1 adds the grant option; any other value adds nothing.
  if (Option == 1)
    text += " WITH GRANT OPTION";
  return text;
}

// Only privileges in the database table are named, in that table's order; other privileges in the
// set are passed over.
std::string TGntData::DatabaseRevokeDef() const {
  std::vector<std::string> items;
  for (const auto &[privilege, word] : kDatabasePrivileges)
    if (InSet(Privilege, privilege))
      items.emplace_back(word);
  return "REVOKE " + Join(items, ", ") + " FROM " + QuoteIdent(User);
}

std::string TGntData::ObjectRevokeDef() const {
  // EXECUTE is taken out of the common list and written at the end with its own "ON PROCEDURE".
  const bool execute = InSet(Privilege, gntExecute);
  std::vector<std::string> items = PrivilegeItems(*this, false);
  if (execute)
    items.emplace_back("EXECUTE ON PROCEDURE");
  // The column list goes with the privileges: without it the server would take the
  // privilege back on the whole table, also where another grant gave it.
  std::string text = Join(items, ", ") + FldsSeq();
  // When EXECUTE is present its item already ends in ON PROCEDURE, so the object name follows
  // after a single blank.
  text += (execute ? " " : " ON ") + QuoteIdent(GntObjName);
  text += " FROM " + Grantee();
  // Option 1 takes back only the grant option and leaves the privilege itself, as in REVOKE GRANT
  // OPTION FOR SELECT ON t FROM u.
  if (Option == 1)
    text = "GRANT OPTION FOR " + text;
  return "REVOKE " + text;
}

std::string TGntData::DropDef() const {
  // The unknown kind is tested first. A grant of unknown kind is revoked as database privileges
  // even when it was kept as a full text.
  if (GntObjType == dboUnknown)
    return DatabaseRevokeDef();
  if (IsRoleGrant())
    return "REVOKE " + QuoteIdent(GntObjName) + " FROM " + QuoteIdent(User);
  return ObjectRevokeDef();
}

} // namespace vex
