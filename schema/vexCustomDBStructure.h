#pragma once
// TCustomDBStructure: the base of a structure, which owns one collection.

#include "schema/vexStatement.h"

namespace vex {

// ---------------------------------------------------------------------------------------
// TCustomDBStructure: holds one collection of schema objects.

class TCustomDBStructure : public TComponent {
public:
  explicit TCustomDBStructure(TComponent *aOwner = nullptr) : TComponent(aOwner) {}
  ~TCustomDBStructure() override;

  std::string ClassName() const override { return "TCustomDBStructure"; }

  // Empties the collection and the name prefix.
  virtual void Clear();

  TCustomObjs *Objs() const { return fObjs.get(); }
  TCustomExtract *Extractor() const { return fExtractor; }
  const std::string &db_prefix() const { return fdb_prefix; }
  void Setdb_prefix(const std::string &aValue) { fdb_prefix = aValue; }
  TDatabaseType DatabaseType() const;
  void SetDatabaseType(TDatabaseType aValue);

protected:
  void Notification(TComponent *aComponent, TOperation Operation) override;

  std::unique_ptr<TCustomObjs> fObjs;
  TCustomExtract *fExtractor = nullptr;
  std::string fdb_prefix;

private:
  friend class TCustomExtract; // the extractor attaches and detaches itself
};

} // namespace vex
