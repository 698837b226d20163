#pragma once
// Shared vocabulary of the schema-comparison library: database systems, object kinds,
// statement kinds and operations, the kind sets, small value classes for storage and
// index clauses, the text-encoding selector and a few free routines.
//
// Ordinals are fixed: sets are bit masks over them (bit n for ordinal n) and several
// routines test membership by mask, so never reorder an enumeration.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

namespace vex {

// A set over an enumeration, stored as a bit mask with bit n for ordinal n.
template <typename E, typename Mask>
class TSet {
public:
  using enum_type = E;
  using mask_type = Mask;

  constexpr TSet() = default;
  constexpr TSet(std::initializer_list<E> items) {
    for (E item : items)
      Include(item);
  }
  static constexpr TSet FromMask(Mask mask) {
    TSet set;
    set.fMask = mask;
    return set;
  }

  constexpr Mask ToMask() const { return fMask; }
  constexpr bool Contains(E item) const { return (fMask & Bit(item)) != 0; }
  constexpr bool IsEmpty() const { return fMask == 0; }
  // True when the set shares at least one member with OTHER.
  constexpr bool Intersects(TSet other) const { return (fMask & other.fMask) != 0; }

  constexpr TSet &Include(E item) {
    fMask |= Bit(item);
    return *this;
  }
  constexpr TSet &Exclude(E item) {
    fMask &= static_cast<Mask>(~Bit(item));
    return *this;
  }

  friend constexpr TSet operator+(TSet a, TSet b) { return FromMask(a.fMask | b.fMask); }
  friend constexpr TSet operator-(TSet a, TSet b) {
    return FromMask(static_cast<Mask>(a.fMask & ~b.fMask));
  }
  friend constexpr TSet operator*(TSet a, TSet b) { return FromMask(a.fMask & b.fMask); }
  friend constexpr bool operator==(TSet a, TSet b) { return a.fMask == b.fMask; }

private:
  static constexpr Mask Bit(E item) { return static_cast<Mask>(Mask{1} << static_cast<int>(item)); }
  Mask fMask = 0;
};

// Membership test in the style the rest of the library reads best: InSet(kinds, coTable).
template <typename E, typename Mask>
constexpr bool InSet(TSet<E, Mask> set, E item) {
  return set.Contains(item);
}

// ---------------------------------------------------------------------------------------
// Database systems and connections

enum TDatabaseType : std::uint8_t {
  dbAbstract = 0,
  dbInterBase = 1,
  dbSybaseASA = 2,
  dbMySQL = 3,
  dbOracle = 4,
  dbMSSQL = 5,
  dbPostgreSQL = 6,
  dbDB2 = 7,
  dbSybaseASE = 8,
  dbPervasiveSQL = 9,
  dbMSAccess = 10,
  dbParadox = 11,
  dbDBASE = 12,
  dbCustomOLEDB = 13,
};

enum TconnectionType : std::uint8_t {
  cnAbstract = 0,
  cnIBX = 1,
  cnFIB = 2,
  cnIBO = 3,
  cnADO = 4,
  cnZEOS = 5,
  cnBDE = 6,
  cnDBX = 7,
  cnAnyDAC = 8,
  cnUIB = 9,
  cnODAC = 10,
  cnSAVCL = 11,
  cnMyDAC = 12,
  cnPostgresDAC = 13,
  cnIBDAC = 14,
  cnUniDAC = 15,
  cnFireDAC = 16,
};

using TDatabaseSetType = TSet<TDatabaseType, std::uint32_t>;
using TConnectionSetType = TSet<TconnectionType, std::uint32_t>;

enum TVEXProtocol : std::uint8_t {
  ptTCP = 0,
  ptSPX = 1,
  ptNamedPipe = 2,
  ptLocal = 3,
};

// ---------------------------------------------------------------------------------------
// Kinds selected for extraction and comparison

enum TCmpObjType : std::uint8_t {
  coDomain = 0,
  coFunction = 1,
  coGenerator = 2,
  coException = 3,
  coTable = 4,
  coView = 5,
  coProcedure = 6,
  coTrigger = 7,
  coIndex = 8,
  coRole = 9,
  coGrant = 10,
  coRoleGrant = 11,
  coUserGrant = 12,
  coObjGrant = 13,
  coPrimaryKey = 14,
  coForeignKey = 15,
  coUnique = 16,
  coCheck = 17,
  coRule = 18,
  coDefault = 19,
  coCtrDefault = 20,
  coPackage = 21,
  coDescription = 22,
  coPolicy = 23,       // policies and the row security of tables
  coEventTrigger = 24,
  coAggregate = 25,
};

inline constexpr int CmpObjTypeCount = 26;

using TCmpObjSetType = TSet<TCmpObjType, std::uint32_t>;

// Every kind: the default selection of collections, extractors and the comparer.
inline constexpr TCmpObjSetType AllCmpObjTypes =
    TCmpObjSetType::FromMask((std::uint32_t{1} << CmpObjTypeCount) - 1);
static_assert(AllCmpObjTypes.ToMask() == 67108863);

enum TCompareRoleType : std::uint8_t {
  crUnknownRole = 0,
  crMasterRole = 1,
  crTargetRole = 2,
};

enum TExtractFromType : std::uint8_t {
  efUnknown = 0,
  efDatabase = 1,
  efScript = 2,
};

// ---------------------------------------------------------------------------------------
// Statements of a change script

enum TStatType : std::uint8_t {
  stConnect = 0,
  stReconnect = 1,
  stCreateDb = 2,
  stSet = 3,
  stSetBlobFile = 4,
  st_Commit = 5,
  stStatement = 6,
  stComment = 7, // the only kind that may be empty and that gets no terminator
  stProcedure = 8,
  stTrigger = 9,
  stSetNames = 10,
  stCharSet = 11,
  stSqlDialect = 12,
  stDescription = 13,
  stSelect = 14,
  stInsert = 15,
  stUpdate = 16,
  stDelete = 17,
  stExecuteBlock = 18,
  stPackage = 19,
};

using TStatSetType = TSet<TStatType, std::uint32_t>;

// Statement kinds that make a script one that changes the database.
inline constexpr TStatSetType UpdateStatTypes{stStatement, stProcedure, stTrigger, stDescription,
                                              stInsert,    stUpdate,    stDelete};

enum TDbOperation : std::uint8_t {
  odbUnknown = 0,
  odbCreate = 1,
  odbAlter = 2,
  odbDrop = 3,
  odbEmpty = 4,
  odbRestore = 5,
  odbEmptyCreate = 6,
  odbEmptyDrop = 7,
  odbSet = 8,
  odbCommit = 9,
  odbComment = 10,
  odbDescription = 11,
  odbInsert = 12,
  odbUpdate = 13,
  odbDelete = 14,
};

// What a statement's caption appends to the object name for OP; empty for the operations
// that carry no suffix.
std::string DbOperationCaptionSuffix(TDbOperation op);

// ---------------------------------------------------------------------------------------
// Kinds of schema objects. Values from dboPrkList on name list nodes of a tree view; nothing
// in this system produces them, they keep the ordinal range complete.

enum TDbObject : std::uint8_t {
  dboUnknown = 0,
  dboTable = 1,
  dboProcedure = 2,
  dboTrigger = 3,
  dboFunction = 4,
  dboException = 5,
  dboIndex = 6,
  dboDomain = 7,
  dboView = 8,
  dboGenerator = 9,
  dboEvent = 10,
  dboField = 11,
  dboParam = 12,
  dboDatabase = 13,
  dboConstraint = 14,
  dboPKey = 15,
  dboFKey = 16,
  dboUnique = 17,
  dboCheck = 18,
  dboReferences = 19,
  dboCtrDefault = 20,
  dboRole = 21,
  dboGrant = 22,
  dboRule = 23,
  dboDefault = 24,
  dboPackage = 25,
  dboPublication = 26,
  dboSchema = 27,
  dboOperator = 28,
  dboOperatorClass = 29,
  dboConversion = 30,
  dboUser = 31,
  dboUserGroup = 32,
  dboValidation = 33,
  dboExprIndex = 34,
  dboCount = 35,
  dboComputed = 36,
  dboDepend = 37,
  dboPrkList = 38,
  dboFrkList = 39,
  dboUnqList = 40,
  dboChkList = 41,
  dboDefList = 42,
  dboRefList = 43,
  dboIdxList = 44,
  dboExcList = 45,
  dboRolList = 46,
  dboGntList = 47,
  dboCdfList = 48,
  dboPrcList = 49,
  dboTrgList = 50,
  dboFncList = 51,
  dboRulList = 52,
  dboGnrList = 53,
  dboPkgList = 54,
  dboDmnList = 55,
  dboViwList = 56,
  dboFldList = 57,
  dboTblLIst = 58,
  dboPblList = 59,
  dboOprList = 60,
  dboOpcList = 61,
  dboCnvList = 62,
  dboEvtList = 63,
  dboUseInList = 64,
  dboUseOfList = 65,
  // Kinds of PostgreSQL that came after the original list.
  dboExtension = 66,
  dboMatView = 67,
  dboEnum = 68,
  dboRange = 69,
  dboAggregate = 70,
  dboEventTrigger = 71,
  dboPolicy = 72,
  dboPartition = 73,
  dboTextSearchDictionary = 74,
  dboTextSearchConfiguration = 75,
  dboForeignDataWrapper = 76,
  dboForeignServer = 77,
  dboUserMapping = 78,
  dboForeignTable = 79,
  dboCollation = 80,
  dboCast = 81,
  dboOperatorFamily = 82,
  dboStatistics = 83,
};

inline constexpr int DbObjectCount = 84;

// ---------------------------------------------------------------------------------------
// Routine parameters, temporary tables, grants, comments, quoting, encodings, servers

enum TParamInOutType : std::uint8_t {
  ioUnknown = 0,
  ioIn = 1,
  ioOut = 2,
  ioInout = 3,
  ioVariadic = 4,
};

enum TTblOnCommit : std::uint8_t {
  tocUnknown = 0,
  tocDelete = 1,
  tocPreserve = 2,
};

// Events of a trigger (a set of them) or a rule (one of them); iudUnknown: none read.
enum TInsUpdDelType : std::uint8_t {
  iudUnknown = 0,
  iudInsert,
  iudUpdate,
  iudDelete,
  iudInsUpd,
  iudSelect,
};

using TInsUpdDelSet = TSet<TInsUpdDelType, std::uint32_t>;

enum TGrantPrivilege : std::uint8_t {
  gntAll = 0,
  gntInsert,
  gntUpdate,
  gntDelete,
  gntSelect,
  gntExecute,
  gntReferences,
  gntConnect,
  gntAlter,
  gntCreateDatabaseLink,
  gntCreateSequence,
  gntCreateSession,
  gntCreateTrigger,
  gntCreateProcedure,
  gntCreateType,
  gntCreateSynonym,
  gntCreatePublicSynonym,
  gntDropSynonym,
  gntDropPublicSynonym,
  gntCreateTable,
  gntCreateView,
  gntCreateIndexType,
  gntCreateRule,
  gntCreateDefault,
  gntCreateFunction,
  gntCreateDatabase,
  gntBackupDatabase,
  gntBackupLog,
  gntDumpDatabase,
  gntDumpTransaction,
  gntViewAnyDatabase,
  gntTruncateTable,
  gntUpdateStatistics,
  gntDeleteStatistics,
  gntUnlimitedTableSpace,
  gntDropTable,
  gntDropView,
  gntDropTrigger,
  gntDropProcedure,
  gntDropSequence,
  gntDropType,
  gntDropIndexType,
  gntForceAnyTransaction, // 42
};

inline constexpr int GrantPrivilegeCount = 43;
static_assert(gntForceAnyTransaction == GrantPrivilegeCount - 1);

using TGrantPrivilegeSet = TSet<TGrantPrivilege, std::uint64_t>;

enum TUpdateDescriptionType : std::uint8_t {
  udSysTables = 0,
  udDescribe = 1,
  udComment = 2,
};

enum TIdentQuoteType : std::uint8_t {
  iqAutoQuote = 0,
  iqNoneQuote = 1,
  iqSingleQuote = 2,
  iqDoubleQuote = 3,
  iqBrackQuote = 4,
};

enum TvexEncode : std::uint8_t {
  encDefault = 0,
  encANSI = 1,
  encUnicode = 2,
  encUTF8 = 3,
  encUTF7 = 4,
};

enum TPGSQLServerVersionType : std::uint8_t {
  st_PostgreSQL_7x = 0,
  st_PostgreSQL_8x = 1,
  st_PostgreSQL_9x = 2,
};

// Server generation of InterBase and Firebird. The identifier-quoting routine receives it
// (and ignores it for PostgreSQL); nothing else on the PostgreSQL path reads it.
enum TIBSQLServerVersionType : std::uint8_t {
  st_InterBase_6x = 0,
  st_InterBase_7x = 1,
  st_Firebird_1x = 2,
  st_Firebird_2x = 3,
};

// ---------------------------------------------------------------------------------------
// Value classes

// Storage attributes of a table, constraint or index; 0 and empty mean "not set".
class TTableSpace {
public:
  std::int32_t PctFree = 0;
  std::int32_t PctUsed = 0;
  std::int32_t IniTrans = 0;
  std::int32_t MaxTrans = 0;
  std::string Storage;

  // The storage clause, trimmed of surrounding white space; empty when nothing is set.
  std::string Def() const;
  void Clear();
  bool IsEmpty() const;
  // Fills the gaps on both sides: unset attributes take the other side's value.
  void AssignDiffs(TTableSpace &ATblSpace);
};

// Inheritance directives of a type or member routine.
class TTypeDirective {
public:
  bool NotInstantiable = false;
  bool NotFinal = false;
  bool Final = false;
  bool Instantiable = false;
  bool Overriding = false;

  std::string Def() const;
};

// WITH options of an index or key.
class TIndexOptions {
public:
  bool PadIndex = false;
  bool IgnoreDupKey = false;
  bool StatisticsNorecompute = false;
  bool AllowRowLocks = false;
  bool AllowPageLocks = false;
  bool SortInTempDb = false;
  bool DropExisting = false;
  bool Online = false;
  std::int32_t FillFactor = 0;
  std::int32_t MaxDop = 0;
  std::string Using;

  // Resets the switches and numbers; Using is kept.
  void Clear();
  // "(" option list ")", or empty when no option is set.
  std::string Def() const;
};

// ---------------------------------------------------------------------------------------
// Text encodings of script output. Library text is UTF-8; these turn it into the bytes
// a script file is written in.

class TvexEncoding {
public:
  // The encoding for AENCODE: encDefault, encANSI and unknown values give the system's
  // narrow code page (the process locale's charset), encUnicode UTF-16 little endian,
  // encUTF8 UTF-8, encUTF7 UTF-7.
  static const TvexEncoding &vexGetEncoding(TvexEncode aEncode);
  // The bytes of AVALUE (UTF-8) in the encoding for AENCODE, without a byte-order mark.
  static std::string vexGetBytes(const std::string &aValue, TvexEncode aEncode);

  // Name of the character set as the converter knows it, e.g. "UTF-16LE".
  const std::string &Name() const { return fName; }
  // UTF-8 text to bytes in this encoding, and back.
  std::string GetBytes(const std::string &aValue) const;
  std::string GetString(const std::string &aBytes) const;

private:
  explicit TvexEncoding(std::string aName) : fName(std::move(aName)) {}
  std::string fName;
};

// Releases what the encoding table holds; safe to call more than once.
void FreeEncodings();

// ---------------------------------------------------------------------------------------
// Free routines

// SCHEMA "." NAME, or NAME alone when SCHEMA is empty; nothing is quoted.
std::string SchemaQualify(const std::string &schema, const std::string &name);

// What follows a statement in a script of DBTYPE (";" CR LF for PostgreSQL).
std::string StatementTerminator(TDatabaseType dbType);

// TEXT as an SQL string literal of DBTYPE. For PostgreSQL a literal that needs a backslash
// escape is written in the escape-string form (E'...'), so that it reads back as the same
// text whatever the server's standard_conforming_strings setting; other literals are
// plain '...'.
std::string QuoteLiteral(const std::string &text, TDatabaseType dbType);

// True when the whole of TEXT is a decimal integer (optional sign) that fits in 32 bits;
// VALUE then holds it. Leading or trailing blanks make the text invalid.
bool TryParseInt(const std::string &text, std::int32_t &value);

} // namespace vex
