#pragma once
// Option objects: where and how to connect, how a whole structure is written as a script,
// and the per-system server and compare options. Each copies itself from an object of its
// own class with Assign; assigning between unrelated option classes raises EConvertError.
//
// Only the PostgreSQL path is used by this system. The other systems' classes exist so that
// the collections, the comparer and the connections can own one of each; they carry only
// the values that PostgreSQL-path code reads (the InterBase generation, SQL dialect and
// comment mode).

#include "schema/vexComponent.h"
#include "schema/vexTypes.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vex {

class TConnectionOptions : public TPersistent {
public:
  // published
  std::string DatabaseName;
  std::string UserName;
  std::string Password;
  std::string RoleName;
  std::int32_t Port = 0;
  std::string HostName;
  bool UseWindowsAuthentication = false;
  std::string ConnectionString;
  TVEXProtocol Protocol = ptTCP;
  std::string ClientLibrary;
  // not published
  std::string DBUserName;
  std::string DBPassword;
  std::string DBRoleName;

  std::string ClassName() const override { return "TConnectionOptions"; }
  void Assign(const TPersistent &Source) override;
  // Empties every text, Port 0, no Windows authentication, Protocol ptLocal (unlike a new
  // object, which has ptTCP).
  void Clear();

protected:
  void AssignTo(TPersistent &Dest) const override;
};

class TScriptOptions : public TPersistent {
public:
  bool GenerateScript = true;
  bool Connect = true;
  bool SQLDialect = true;
  bool DBCharSet = true;
  bool LocalSQL = false;
  std::string FloatFormat;
  std::string DateFormat;
  std::string TimeFormat;
  std::string DateTimeFormat;

  std::string ClassName() const override { return "TScriptOptions"; }
  void Assign(const TPersistent &Source) override;
  // Back to the values of a new object.
  void Clear();

protected:
  void AssignTo(TPersistent &Dest) const override;
};

class TPGSQLServerOptions : public TPersistent {
public:
  TPGSQLServerVersionType SQLServerVersion = st_PostgreSQL_8x;

  std::string ClassName() const override { return "TPGSQLServerOptions"; }
  void Assign(const TPersistent &Source) override;
  void Clear();

protected:
  void AssignTo(TPersistent &Dest) const override;
};

// InterBase server options: the generation and SQL dialect that identifier quoting receives.
class TIBServerOptions : public TPersistent {
public:
  TIBSQLServerVersionType SQLServerVersion = st_InterBase_6x;
  std::int32_t SQLDialect = 3;

  std::string ClassName() const override { return "TIBServerOptions"; }
  void Assign(const TPersistent &Source) override;
  void Clear();

protected:
  void AssignTo(TPersistent &Dest) const override;
};

// InterBase compare options: how object comments are written there. Carried with their
// default; PostgreSQL objects write their comments with COMMENT ON and do not read it.
class TIBCompareOptions : public TPersistent {
public:
  TUpdateDescriptionType UpdateDescriptionMode = udSysTables;

  std::string ClassName() const override { return "TIBCompareOptions"; }
  void Assign(const TPersistent &Source) override;
  void Clear();

protected:
  void AssignTo(TPersistent &Dest) const override;
};

// The comparer's InterBase options: server generation and dialect together with the compare
// options, so the comparer can hand either part on to a collection. Assign takes all three
// values from its own class, the server part from TIBServerOptions and the compare part
// from TIBCompareOptions; it writes itself into those two classes the same way.
class TIBComparerOptions : public TPersistent {
public:
  TIBSQLServerVersionType SQLServerVersion = st_InterBase_6x;
  std::int32_t SQLDialect = 3;
  TUpdateDescriptionType UpdateDescriptionMode = udSysTables;

  std::string ClassName() const override { return "TIBComparerOptions"; }
  void Assign(const TPersistent &Source) override;
  void Clear();

protected:
  void AssignTo(TPersistent &Dest) const override;
};

// Options of the other database systems. They carry no values on the PostgreSQL path; they
// copy from their own class and refuse any other, like every option class.
template <typename Self>
class TValuelessOptions : public TPersistent {
public:
  void Assign(const TPersistent &Source) override {
    if (dynamic_cast<const Self *>(&Source) == nullptr)
      TPersistent::Assign(Source);
  }
  void Clear() {}

protected:
  void AssignTo(TPersistent &Dest) const override {
    if (dynamic_cast<Self *>(&Dest) == nullptr)
      TPersistent::AssignTo(Dest);
  }
};

#define VEX_VALUELESS_OPTIONS(name)                                                          \
  class name : public TValuelessOptions<name> {                                              \
  public:                                                                                    \
    std::string ClassName() const override { return #name; }                                \
  }

VEX_VALUELESS_OPTIONS(TIBDatabaseOptions);
VEX_VALUELESS_OPTIONS(TIBSQLExecOptions);
VEX_VALUELESS_OPTIONS(TIBEngineOptions);
VEX_VALUELESS_OPTIONS(TMSSQLCompareOptions);
VEX_VALUELESS_OPTIONS(TMSSQLDatabaseOptions);
VEX_VALUELESS_OPTIONS(TMSSQLServerOptions);
VEX_VALUELESS_OPTIONS(TMySQLCompareOptions);
VEX_VALUELESS_OPTIONS(TMySQLServerOptions);
VEX_VALUELESS_OPTIONS(TMySQLTableOptions);
VEX_VALUELESS_OPTIONS(TASACompareOptions);
VEX_VALUELESS_OPTIONS(TASADatabaseOptions);
VEX_VALUELESS_OPTIONS(TASAServerOptions);
VEX_VALUELESS_OPTIONS(TASECompareOptions);
VEX_VALUELESS_OPTIONS(TASEDatabaseOptions);
VEX_VALUELESS_OPTIONS(TASEServerOptions);
VEX_VALUELESS_OPTIONS(TOracleServerOptions);
VEX_VALUELESS_OPTIONS(TDB2ServerOptions);

#undef VEX_VALUELESS_OPTIONS

// The option objects of every database system, owned by a component that connects to,
// compares or scripts a database. TIBOptions is the InterBase option class the component
// keeps (a comparer keeps the comparer's variant). Writing one copies the given object's
// values into the owned one.
template <typename TIBOptions>
class TDatabaseOptionSet {
public:
  TConnectionOptions &ConnectionOptions() { return *fConnectionOptions; }
  void SetConnectionOptions(const TConnectionOptions &aValue) { fConnectionOptions->Assign(aValue); }
  TIBOptions &IBServerOptions() { return *fIBServerOptions; }
  void SetIBServerOptions(const TIBOptions &aValue) { fIBServerOptions->Assign(aValue); }
  TMSSQLServerOptions &MSSQLServerOptions() { return *fMSSQLServerOptions; }
  void SetMSSQLServerOptions(const TMSSQLServerOptions &aValue) { fMSSQLServerOptions->Assign(aValue); }
  TMySQLServerOptions &MySQLServerOptions() { return *fMySQLServerOptions; }
  void SetMySQLServerOptions(const TMySQLServerOptions &aValue) { fMySQLServerOptions->Assign(aValue); }
  TASAServerOptions &ASAServerOptions() { return *fASAServerOptions; }
  void SetASAServerOptions(const TASAServerOptions &aValue) { fASAServerOptions->Assign(aValue); }
  TASEServerOptions &ASEServerOptions() { return *fASEServerOptions; }
  void SetASEServerOptions(const TASEServerOptions &aValue) { fASEServerOptions->Assign(aValue); }
  TOracleServerOptions &OracleServerOptions() { return *fOracleServerOptions; }
  void SetOracleServerOptions(const TOracleServerOptions &aValue) { fOracleServerOptions->Assign(aValue); }
  TPGSQLServerOptions &PGSQLServerOptions() { return *fPGSQLServerOptions; }
  void SetPGSQLServerOptions(const TPGSQLServerOptions &aValue) { fPGSQLServerOptions->Assign(aValue); }
  TDB2ServerOptions &DB2ServerOptions() { return *fDB2ServerOptions; }
  void SetDB2ServerOptions(const TDB2ServerOptions &aValue) { fDB2ServerOptions->Assign(aValue); }

protected:
  // Copies the values of every option object of SOURCE.
  void AssignOptions(const TDatabaseOptionSet &Source) {
    fConnectionOptions->Assign(*Source.fConnectionOptions);
    fIBServerOptions->Assign(*Source.fIBServerOptions);
    fMSSQLServerOptions->Assign(*Source.fMSSQLServerOptions);
    fMySQLServerOptions->Assign(*Source.fMySQLServerOptions);
    fASAServerOptions->Assign(*Source.fASAServerOptions);
    fASEServerOptions->Assign(*Source.fASEServerOptions);
    fOracleServerOptions->Assign(*Source.fOracleServerOptions);
    fPGSQLServerOptions->Assign(*Source.fPGSQLServerOptions);
    fDB2ServerOptions->Assign(*Source.fDB2ServerOptions);
  }
  // Restores every option object's defaults.
  void ClearOptions() {
    fConnectionOptions->Clear();
    fIBServerOptions->Clear();
    fMSSQLServerOptions->Clear();
    fMySQLServerOptions->Clear();
    fASAServerOptions->Clear();
    fASEServerOptions->Clear();
    fOracleServerOptions->Clear();
    fPGSQLServerOptions->Clear();
    fDB2ServerOptions->Clear();
  }

  std::unique_ptr<TConnectionOptions> fConnectionOptions = std::make_unique<TConnectionOptions>();
  std::unique_ptr<TIBOptions> fIBServerOptions = std::make_unique<TIBOptions>();
  std::unique_ptr<TMSSQLServerOptions> fMSSQLServerOptions = std::make_unique<TMSSQLServerOptions>();
  std::unique_ptr<TMySQLServerOptions> fMySQLServerOptions = std::make_unique<TMySQLServerOptions>();
  std::unique_ptr<TASAServerOptions> fASAServerOptions = std::make_unique<TASAServerOptions>();
  std::unique_ptr<TASEServerOptions> fASEServerOptions = std::make_unique<TASEServerOptions>();
  std::unique_ptr<TOracleServerOptions> fOracleServerOptions = std::make_unique<TOracleServerOptions>();
  std::unique_ptr<TPGSQLServerOptions> fPGSQLServerOptions = std::make_unique<TPGSQLServerOptions>();
  std::unique_ptr<TDB2ServerOptions> fDB2ServerOptions = std::make_unique<TDB2ServerOptions>();
};

} // namespace vex
