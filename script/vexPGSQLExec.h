#pragma once
// The PostgreSQL script executor: the general executor with PostgreSQL's terminator, a
// search-path switch whenever the created objects change schema, and a run that opens its
// connection first and leaves it open.

#include "script/vexSQL_Exec.h"

#include <functional>
#include <memory>
#include <string>

namespace vex {

class TCustomSQLParser;

class TPGSQLExec : public TSQLExec {
public:
  explicit TPGSQLExec(TComponent *aOwner = nullptr);

  std::string ClassName() const override { return "TPGSQLExec"; }

  void DoStatementAdd(TStatement *st, bool &Accept) override;
  // A new non-empty schema adds "SET SEARCH_PATH=" (NewSearchPathStatement), unless the
  // search path is deferred.
  void SetCurrentSchema(const std::string &aValue) override;
  // "SET SEARCH_PATH=" with the schema as a quoted identifier.
  std::unique_ptr<TStatement> NewSearchPathStatement(const std::string &aSchema) override;
  // Replaces the statements by those parsed from ASCRIPT with the DDL parser. Without a
  // parser maker it reports that the script cannot be loaded.
  void LoadScript(const TStringList &aScript) override;
  // A new PostgreSQL DDL parser without extractor; none without a parser maker.
  virtual std::unique_ptr<TCustomSQLParser> CreateParser();

  // The DDL parser lives in a layer above this one: whoever makes an executor that loads
  // scripts gives it the maker (parser/vexPGSQLParser.h: UsePGSQLParser).
  using TParserFactory = std::function<std::unique_ptr<TCustomSQLParser>()>;
  void SetParserFactory(TParserFactory aFactory) { fParserFactory = std::move(aFactory); }
  // Opens the connection (when there is something to run) and runs the script.
  bool ExecuteScript() override;

  // Schemas for unqualified names while a script is loaded.
  std::string SearchPath = "public";

private:
  TParserFactory fParserFactory;
};

} // namespace vex
