#pragma once
// TPGSQLParser: the PostgreSQL dialect of the SQL parser.
//
// It serves two callers. The extractor hands it single objects read from the catalog
// (ParseObjText): a function definition or body, a trigger or rule definition, a view
// query; the parser records on the object what it refers to, and Link_Depend turns the
// recorded references into dependency links. The script executor loads a DDL script into
// a collection (ParseScript, then ParseText over the whole script).
//
// The grammar covers PostgreSQL's queries and PL/pgSQL as the server renders and stores
// them, and a practical subset of DDL. Its task is to find the names a text uses, not to
// validate it: what it cannot read is reported as a parse error with its position, the
// unknown part is passed over and parsing goes on. A text is read once, in time that grows
// with its length; nesting deeper than MaxNesting ends the reading of that text with an
// error (a deeper recursion would exhaust the stack).
//
// Unquoted identifiers are stored in lower case (as the server folds them); a
// double-quoted identifier keeps its case.

#include "script/vexParser.h"

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>

namespace vex {

class TFldData;
class TFldList;
class TPrcData;
class TTrgData;
class TRulData;
class TViwData;
class TTblData;
class TCtrData;

// Symbol codes of the PostgreSQL reserved words and of its own operator tokens.
namespace pgsy {
constexpr TSymbol kAll = 30, kAnalyse = 31, kAnalyze = 32, kAnd = 33, kAny = 34, kArray = 35,
                  kAs = 36, kAsc = 37, kAsymmetric = 38, kAuthorization = 39, kBetween = 40,
                  kBinary = 41, kBoth = 42, kCase = 43, kCast = 44, kCheck = 45, kCollate = 46,
                  kColumn = 47, kConstraint = 48, kCreate = 49, kCross = 50, kCurrentDate = 51,
                  kCurrentRole = 52, kCurrentTime = 53, kCurrentTimestamp = 54,
                  kCurrentUser = 55, kDefault = 56, kDeferrable = 57, kDesc = 58,
                  kDistinct = 59, kDo = 60, kElse = 61, kEnd = 62, kExcept = 63, kFalse = 64,
                  kFor = 65, kForeign = 66, kFreeze = 67, kFrom = 68, kFull = 69, kGrant = 70,
                  kGroup = 71, kHaving = 72, kIlike = 73, kIn = 74, kInitially = 75,
                  kInner = 76, kIntersect = 77, kInto = 78, kIs = 79, kIsnull = 80,
                  kJoin = 81, kLeading = 82, kLeft = 83, kLike = 84, kLimit = 85,
                  kLocaltime = 86, kLocaltimestamp = 87, kNatural = 88, kNew = 89, kNot = 90,
                  kNotnull = 91, kNull = 92, kOff = 93, kOffset = 94, kOld = 95, kOn = 96,
                  kOnly = 97, kOr = 98, kOrder = 99, kOuter = 100, kOverlaps = 101,
                  kPlacing = 102, kPrimary = 103, kReferences = 104, kRight = 105,
                  kSelect = 106, kSessionUser = 107, kSimilar = 108, kSome = 109,
                  kSymmetric = 110, kTable = 111, kThen = 112, kTo = 113, kTrailing = 114,
                  kTrue = 115, kUnion = 116, kUnique = 117, kUser = 118, kUsing = 119,
                  kVerbose = 120, kWhen = 121, kWhere = 122;
constexpr TSymbol Assign = 123;  // :=
constexpr TSymbol DotDot = 124;  // ..
constexpr TSymbol Cast = 125;    // ::
// Any other operator PostgreSQL allows (->, ~~, @>, ^ ...); its text is in StrVal.
constexpr TSymbol Operator = 126;
} // namespace pgsy

class TPGSQLParser : public TCustomSQLParser {
public:
  explicit TPGSQLParser(TCustomExtract *aExtractor = nullptr);
  ~TPGSQLParser() override;

  // A parser ready for use (its reserved words registered).
  static std::unique_ptr<TPGSQLParser> New(TCustomExtract *aExtractor = nullptr) {
    return TCustomParser::Create<TPGSQLParser>(aExtractor);
  }

  std::string ClassName() const override { return "TPGSQLParser"; }

  // --- Overrides, in slot order --------------------------------------------------------
  void NextSy() override;
  void ScanSymbol() override;
  void AfterSymbol() override;
  void InitResWords() override;
  void ParseScript(const TStringList &aScript, TCustomObjs *aObjs) override;
  void ParseText() override;
  void ErrMsg(const std::string &Msg) override;
  void Link_Depend() override;
  std::string QuoteIdent(const std::string &aIdent) const override;

  // The links of this dialect alone: a type to its input, output, receive, send and
  // analyze functions, a conversion to its function, an operator to the functions it
  // names, an operator class to its support functions and operators.
  void LinkPGDepend();

  // Parses the text stored on AOBJ (a function definition or body, a trigger or rule
  // definition, a view query) and records what it refers to.
  void ParseObjText(TDbObj *aObj);
  // Reads the body of a routine or the query of a view only to record what it refers
  // to; the object's own fields stay as they are (used for objects whose structure the
  // catalog has already given).
  void ParseReferences(TDbObj *aObj);

  // Receives "Parse body: " lines while a script's routine bodies are parsed; discards
  // them unless a host sets it.
  static inline std::function<void(const std::string &)> Trace;

  // --- State ---------------------------------------------------------------------------
  TDbObj *ParsedObj = nullptr;      // object whose text is being parsed; none otherwise
  TObject *fStatement = nullptr;    // statement last produced while parsing a script
  std::string IdentSchName, IdentObjName, IdentFldName; // parts of the last name read
  TStatType stType = stStatement;
  std::string stObjName;
  TDbObject stDbObj = dboUnknown;
  TDbOperation stDbOper = odbUnknown;
  std::string stOwnName;
  std::string ExprColumn;           // column of the expression being parsed
  bool DefaultWithOids = false;
  TStringList SearchPath{"public"}; // schemas for unqualified names

  // Nesting levels (parentheses, subqueries, blocks) one text may have.
  static constexpr int MaxNesting = 1000;

private:
  // Ends the reading of one text: nesting too deep, or a grammar stuck at its end.
  class EParseAbort : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
  };
  // One nesting level while it lives; past MaxNesting raises EParseAbort.
  class TNestingGuard {
  public:
    explicit TNestingGuard(TPGSQLParser &aParser);
    ~TNestingGuard() { --fParser.fNesting; }
    TNestingGuard(const TNestingGuard &) = delete;
    TNestingGuard &operator=(const TNestingGuard &) = delete;

  private:
    TPGSQLParser &fParser;
  };
  // Runs FN; an EParseAbort becomes an error at the place where the reading stopped.
  // Returns false then.
  bool ReadGuarded(const std::function<void()> &fn);

  // --- Small helpers -------------------------------------------------------------------
  bool Is(TSymbol aSy) const { return Sy == aSy; }
  // When the current symbol is ASY, moves on and returns true.
  bool Accept(TSymbol aSy);
  // When the current symbol is the word AWORD, moves on and returns true.
  bool AcceptWord(const char *aWord);
  // Checks for the word (error "Must be: ..." otherwise) and moves on in any case.
  void ExpectWordNext(const char *aWord);
  // Skips to the statement terminator (not past it).
  void SkipToTerminator();
  // Skips a balanced parenthesised group; the current symbol is "(".
  void SkipParens();
  // Reads ")"; before it, passes over what the grammar did not read (one error).
  void CloseParen();
  // The next character after blanks (from `ch` on) is C.
  bool NextCharIs(char c);
  // The next word after the current symbol is AWORD (lower case).
  bool PeekWordIs(const char *aWord);
  bool IsClauseWord() const;
  bool AtAliasName() const;
  // [OR REPLACE] after CREATE.
  void OrReplace();
  // [IF NOT EXISTS] before a name.
  void SkipIfNotExists();
  std::string DefaultSchema() const;
  // The current identifier, or a reserved word's text, as a name part.
  std::string NamePart() const;

  // --- Names and types -----------------------------------------------------------------
  // Reads a qualified name into IdentSchName/IdentObjName (IdentFldName for three parts
  // when AFORCOLUMN); sets name and schema of AOBJ when given. Returns the key.
  std::string ReadQualifiedName(TDbObj *aObj = nullptr, bool aForColumn = false);
  void ReadDataType(TFldData &aFld);
  // The type of AFLD whose first word (upper case) has been read already.
  void ReadDataTypeAfter(TFldData &aFld, const std::string &aWord);
  // "(" name list ")" into ALIST (lower-cased identifiers as read).
  void ReadNameList(TStringList &aList);

  // --- Expressions ---------------------------------------------------------------------
  void Condition();
  void Comparison();
  void Predicate();
  void Value();
  void Term();
  void Factor();
  void FactorPostfix();
  void IdentFactor();
  // The arguments of a call of the routine ANAME (of ASCHEMA when the call names one); the
  // parsed object is linked to the routines it may call.
  void CallArguments(const std::string &aName, const std::string &aSchema = {});
  // Links the parsed object to the routines named ANAME: of ASCHEMA when given, else of the
  // default schema, else of any schema (overloads are not told apart by their arguments).
  void LinkCalledRoutine(const std::string &aSchema, const std::string &aName);
  // OVER window_name | OVER ( [name] [PARTITION BY ...] [ORDER BY ...] [frame] ).
  void WindowSpecification();
  bool AtFrameWord() const;
  void ParenthesisedFactor();
  // OPERATOR(schema.op) as an operator.
  bool AtOperatorKeyword();
  bool AtBinaryOperator();
  void SubqueryOrList();
  void ExprList(TFldList *aColumns = nullptr, bool aOrderBy = false);
  void NewOldReference();

  // --- Queries -------------------------------------------------------------------------
  // After SELECT: the select statement; ACOLUMNS receives the output columns when given.
  void SelectStatement(TFldList *aColumns = nullptr);
  // After SELECT: DISTINCT, select list, FROM, WHERE, GROUP BY, HAVING, WINDOW; its
  // context stays open for the clauses that follow.
  void SelectCore(TFldList *aColumns);
  void SelectList(TFldList *aColumns);
  // Set operations, then ORDER BY, LIMIT, OFFSET, FETCH, FOR UPDATE; closes the select
  // contexts above ADEPTH.
  void SetOperationsAndTail(size_t aDepth);
  void QueryTail();
  // A query without WITH: its first part, set operations and tail.
  void QueryBody(TFldList *aColumns);
  // SELECT ..., VALUES ..., TABLE name or ( query ).
  void QueryPrimary(TFldList *aColumns);
  // WITH [RECURSIVE] name AS [[NOT] MATERIALIZED] ( statement ), ...
  void WithList();
  bool AtQueryStart() const;
  bool AtSetOperation() const;
  void FromList();
  void FromItem();
  // [AS] alias [(columns)] of a FROM item whose name is not needed.
  void FromAlias();
  void Joins();
  void RegisterFromItem(const std::string &aKey, const std::string &aName, const std::string &aAlias);
  // Reads a query: [WITH ...] SELECT | VALUES | TABLE | ( query ), or WITH ... followed by
  // INSERT, UPDATE, DELETE or MERGE.
  void QueryExpression(TFldList *aColumns = nullptr);

  // --- PL/pgSQL ------------------------------------------------------------------------
  void Block();
  void Declarations();
  // Statements until one of the ending words (END, ELSE, ELSIF, WHEN, EXCEPTION).
  void Statements();
  void Statement();
  void ForStatement();
  void IfStatement();
  void Assignment();
  void IntoTargets();
  void UpdateStatement();
  void InsertStatement();
  void DeleteStatement();
  // INSERT, UPDATE, DELETE or MERGE when the current word opens one; false otherwise.
  bool DataStatement();
  // [ONLY] name [*] [[AS] alias] of UPDATE, DELETE or MERGE (AFOLLOWINGWORD is no alias):
  // linked, and its scope opened. Returns the target when the collection has it.
  TDbObj *DataTarget(const char *aFollowingWord);
  // MERGE INTO target USING source ON condition WHEN ... THEN ...
  void MergeStatement();
  void MergeAction(TDbObj *aTarget);
  // INSERT's ON CONFLICT ... DO NOTHING | DO UPDATE SET ...
  void OnConflictClause(TDbObj *aTarget);
  // SET column = value, (columns) = (values) | (query), ... of UPDATE.
  void SetAssignments(TDbObj *aTarget);
  // EXECUTE command [INTO targets] [USING values]
  void ExecuteStatement();
  // A statement of an SQL body: a query, a data statement or (skipped) anything else.
  void SqlStatement();
  // The body of an SQL function: statements; BEGIN ATOMIC ... END; RETURN expression.
  void SqlBody();
  // END LOOP / END IF / END CASE [label].
  void EndOf(const char *aWord);
  // <<label>>; true when one was read.
  bool AcceptLabel();
  // The current symbol may be the label after END.
  bool AtLabelName() const;
  void ReturningClause();
  void TargetContext(TSelectContext &aCtx, const std::string &aKey, const std::string &aName,
                     const std::string &aAlias);
  bool AtStatementsEnd() const;
  // The select context of an INSERT, UPDATE or DELETE target, for its conditions and
  // its RETURNING list.
  void OpenTargetScope(const std::string &aKey, const std::string &aName, const std::string &aAlias);
  void CloseTargetScope();
  // [WHERE { CURRENT OF cursor | condition }] of UPDATE and DELETE.
  void TargetWhere();
  // "(" column list ")": each column a reference of the parsed object to ATARGET.
  void LinkColumnList(TDbObj *aTarget);

  // --- Object texts --------------------------------------------------------------------
  void FunctionDefinition(TPrcData &aPrc);
  void FunctionParams(TPrcData &aPrc);
  void FunctionReturns(TPrcData &aPrc);
  void FunctionOptions(TPrcData &aPrc);
  // Parses a routine's body text (a PL/pgSQL block) for references.
  void RoutineBody(TPrcData &aPrc);
  // [#option lines] [<<label>>] [DECLARE ...] BEGIN ... END
  void PlpgsqlBody();
  // FUNCTION or PROCEDURE, its name, parameters, result and options.
  void RoutineDeclaration(TPrcData &aPrc);
  void TriggerDefinition(TTrgData &aTrg);
  // [CONSTRAINT] TRIGGER name.
  void TriggerName(TTrgData &aTrg);
  // From the timing word to the end of the trigger's action; returns the key of the
  // function the trigger executes. A script's statement (fInScript) is read leniently:
  // the server that runs it judges it.
  std::string TriggerClauses(TTrgData &aTrg);
  void TriggerTiming(TTrgData &aTrg);
  void TriggerEvents(TTrgData &aTrg);
  void TriggerTable(TTrgData &aTrg);
  // FROM, the deferral clauses and the transition tables, up to FOR EACH.
  void TriggerOptions(TTrgData &aTrg);
  void TriggerConstraintFrom(TTrgData &aTrg);
  void TriggerTransitionTables(TTrgData &aTrg);
  void TriggerForEach(TTrgData &aTrg);
  void TriggerWhen(TTrgData &aTrg);
  // EXECUTE FUNCTION name(arguments); returns the function's key.
  std::string TriggerFunction();
  void RuleDefinition(TRulData &aRul);
  // AS ON event TO table; returns the table's key.
  std::string RuleTarget(TRulData &aRul);
  // [WHERE condition] DO [ALSO | INSTEAD] action.
  void RuleAction(TRulData &aRul);
  void ViewQuery(TViwData &aViw, bool aReplaceBody);
  // Makes the view the owner of its columns.
  void OwnViewColumns(TViwData &aViw);
  // Runs FN with TEXT as the text to parse and AOBJ as the parsed object.
  void WithText(const std::string &aText, TDbObj *aObj, const std::function<void()> &fn);

  // --- Script statements ---------------------------------------------------------------
  void ScriptStatement();
  void CreateStatement();
  void CreateSchema();
  void CreateTable(bool aTemporary);
  void TableElement(TTblData &aTbl);
  void ColumnConstraints(TTblData &aTbl, TFldData &aFld);
  // A table constraint after its optional name; adds it to the collection.
  void TableConstraint(TTblData &aTbl, const std::string &aName);
  std::unique_ptr<TCtrData> NewConstraint(TTblData &aTbl, const std::string &aName, std::uint8_t aType);
  void ForeignKeyTail(TCtrData &aCtr);
  void ConstraintAttributes();
  void CreateView();
  void CreateFunction();
  void CreateTrigger();
  void CreateIndex(bool aUnique);
  void CreateSequence();
  void CreateDomain();
  void CreateType();
  void CreateRule();
  void CreateConversion(bool aDefault);
  void AlterStatement();
  void AlterTable();
  void CommentStatement();
  void SetStatement();
  void DropStatement();
  // Expression text from APOS to the current symbol (default values, checks).
  std::string ExprTextFrom(std::int64_t aPos);
  TDbObj *AddParsedObj(std::unique_ptr<TDbObj> aObj);
  void ParseScriptBodies();

  // The routines named ANAME, from an index by plain name that is rebuilt when the
  // collection or the size of its routine list has changed.
  using TRoutinesByName = std::unordered_multimap<std::string, TDbObj *>;
  std::pair<TRoutinesByName::const_iterator, TRoutinesByName::const_iterator>
  RoutinesNamed(const std::string &aName);
  TRoutinesByName fRoutinesByName;
  const TCustomObjs *fRoutinesOf = nullptr;
  int fRoutinesIndexed = 0;
  bool fQuotedIdent = false;   // the current identifier was double-quoted
  bool fInScript = false;      // ParseText is reading a script
  int fSelectDepth = 0;        // nesting of select statements (PL/pgSQL targets)
  int fNesting = 0;            // grammar nesting of the text being read
  int fReadsAtEnd = 0;         // symbols asked for after the end of the text
};

class TPGSQLExec;
// Makes AEXEC's LoadScript parse scripts with TPGSQLParser.
void UsePGSQLParser(TPGSQLExec &aExec);

} // namespace vex
