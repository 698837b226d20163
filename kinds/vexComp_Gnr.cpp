/*
 * Builds sequence texts, plus helpers for moving an object aside and carrying a sequence's
 * position over to another one. TGnrData keeps its maximum and cache behind setters that turn
 * sentinel inputs into a cleared value with a flag set. CreateBeforeOwner writes CREATE SEQUENCE
 * without OWNED BY and marks that clause pending. TakePendingOwnedBy then returns the held-back
 * ALTER SEQUENCE ... OWNED BY once, so it has something to give only after CreateBeforeOwner has
 * run.
 */
#include "kinds/vexComp_Gnr.h"

#include <algorithm>

namespace vex {

namespace {

// The maximum that SetMaxValue treats as "no maximum".
constexpr const char *kNoMaximum = "999999999999999999999999999";

} // namespace

// ---------------------------------------------------------------------------------------
// Names and positions

std::string AsideName(const std::string &aName) {
  static const std::string kSuffix = "_kelm_old";
  constexpr size_t kMaxBytes = 63; // NAMEDATALEN - 1
  // At most 63 - 9 = 54 bytes of the name are kept, so the name and the suffix fit in 63 bytes; a
  // 10-byte name is kept whole.
  size_t keep = std::min(aName.size(), kMaxBytes - kSuffix.size());
  // Not in the middle of a UTF-8 character.
  while (keep > 0 && keep < aName.size() && (static_cast<unsigned char>(aName[keep]) & 0xC0) == 0x80)
    --keep;
  // The cut is moved back past UTF-8 continuation bytes, so it lands at the start of a character.
  return aName.substr(0, keep) + kSuffix;
}

std::string SchemaQualifiedName(const TDbObj &aObj, const std::string &aName) {
  // Without a schema only the quoted name is returned, with no leading dot.
  return (aObj.Schema().empty() ? std::string() : aObj.QuoteIdent(aObj.Schema()) + ".") + aObj.QuoteIdent(aName);
}

// The name goes in as a string literal cast to regclass, so the server resolves it when the
// statement runs.
std::string RegclassOf(const std::string &aName) { return QuoteLiteral(aName, dbPostgreSQL) + "::pg_catalog.regclass"; }

// The subquery always yields one row; the WHERE clause drops that row when the last value is null,
// so setval is not called then.
std::string CarryPositionStatement(const std::string &aNewSeq, const std::string &aOldSeq) {
  // pg_sequence_last_value is null while the sequence has given out nothing.
  return "SELECT pg_catalog.setval(" + aNewSeq + ", s.last_value) FROM (SELECT pg_catalog.pg_sequence_last_value(" +
         aOldSeq + ") AS last_value) s WHERE s.last_value IS NOT NULL";
}

// ---------------------------------------------------------------------------------------
// TGnrData

TGnrData::TGnrData(TCustomObjs *aObjs) : TDbObj(aObjs) {
  SetObjType(dboGenerator);
  Order = false;
  Cycle = false;
  // In this order, SetNoCache(false) followed by SetCache("20") leaves a cache of 20 with NoCache
  // false.
  SetNoCache(false);
  SetCache("20");
  MinValue.clear();
  NoMinValue = true;
  // An empty maximum is stored as is, so NoMaxValue is set separately on the next line.
  SetMaxValue("");
  NoMaxValue = true;
}

void TGnrData::SetMaxValue(const std::string &aValue) {
  if (aValue == kNoMaximum) {
    fMaxValue.clear();
    NoMaxValue = true;
  } else {
    // Any other value is stored as given; NoMaxValue keeps whatever state it had.
    fMaxValue = aValue;
  }
}

void TGnrData::SetCache(const std::string &aValue) {
  if (aValue == "0") {
    fCache.clear();
    fNoCache = true;
  } else {
    // Any other value is stored as given; fNoCache keeps whatever state it had.
    fCache = aValue;
  }
}

void TGnrData::SetNoCache(bool aValue) {
  fNoCache = aValue;
  // Turning NoCache on clears the cache value; turning it off leaves the value as it is.
  if (aValue)
    fCache.clear();
}

// This text includes OWNED BY, unlike the one CreateBeforeOwner writes.
std::string TGnrData::Def() const { return DefWith(true); }

void TGnrData::CreateBeforeOwner() {
  // A sequence already created is not written again.
  if (GetObjCreated())
    return;
  AddStatement(DefWith(false), stStatement, ObjName(), dboGenerator, odbCreate, "");
  SetObjCreated(true);
  // Marked pending only when there is an OWNED BY to write later.
  fOwnedByPending = !OwnedBy.empty();
}

std::string TGnrData::TakePendingOwnedBy() {
  if (!fOwnedByPending)
    return {};
  // The flag is cleared once the statement is taken, so a second call returns empty.
  fOwnedByPending = false;
  return "ALTER SEQUENCE " + ObjFullName() + " OWNED BY " + OwnedBy;
}

std::string TGnrData::DefWith(bool withOwner) const {
  std::string text = "CREATE ";
  if (Temporary)
    text += "TEMPORARY ";
  text += "SEQUENCE " + ObjFullName();
  if (!DataType.empty())
    text += " AS " + DataType;
  // Each clause is written only when its value is not empty; IncrementBy 1 and cache 20 give
  // CREATE SEQUENCE name INCREMENT BY 1 CACHE 20.
  auto clause = [&text](const char *keyword, const std::string &value) {
    if (!value.empty())
      text += keyword + value;
  };
  clause(" INCREMENT BY ", IncrementBy);
  clause(" MINVALUE ", MinValue);
  clause(" MAXVALUE ", fMaxValue);
  clause(" START WITH ", StartWith);
  clause(" CACHE ", fCache);
  if (Cycle)
    text += " CYCLE";
  // CreateBeforeOwner passes false here, leaving OWNED BY to TakePendingOwnedBy.
  if (withOwner)
    clause(" OWNED BY ", OwnedBy);
  return text;
}

std::string TGnrData::DropDef() const { return "DROP SEQUENCE " + ObjFullName(); }

} // namespace vex
