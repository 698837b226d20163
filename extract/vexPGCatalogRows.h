#pragma once
// Rows of the column query, read once for all relations of a kind and grouped by
// relation, so that extracting many tables costs one round trip instead of one per table.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vex {

class TFldData;

struct TPGColumnRow {
  std::string Name;
  std::string DataType;    // format_type without modifier, e.g. "character varying"
  std::int32_t CharLength = 0;
  std::int32_t Precision = 0;
  std::int32_t Scale = 0;
  std::string Default;     // the default expression as the server writes it
  bool NotNull = false;
  std::string Description;
  // Schema and name of the column's type (of its element type for an array), for a type
  // outside pg_catalog; empty otherwise.
  std::string TypeSchema;
  std::string TypeName;
  // The type as format_type writes it with the column's modifier, qualified unless it
  // lives in pg_catalog: "timestamp(6) without time zone", "bpchar", "s1.pos[]".
  std::string TypeText;
  // The column's collation when it is not its type's own.
  std::string CollationSchema;
  std::string Collation;
  // The default a serial column has: nextval of the sequence the column owns under the
  // name serial gives it. Empty when the column owns no such sequence.
  std::string SerialDefault;
  // Schema and name of the sequence the default calls, if any.
  std::string DefaultSequenceSchema;
  std::string DefaultSequenceName;
  // 'a' (ALWAYS) or 'd' (BY DEFAULT) for an identity column, else 0; its sequence's
  // qualified name and options as CREATE writes them.
  char Identity = 0;
  std::string IdentitySequence;
  std::string IdentityOptions;
  // The expression of a generated stored column; empty for any other column.
  std::string GeneratedExpr;
  // The column comes from a parent table (inheritance or partitioning); Local: it is also
  // declared by the table itself.
  bool Inherited = false;
  bool Local = true;
};

// A column made from its row, with its number in its relation.
struct TPGNumberedColumn {
  std::int64_t Number = 0;
  std::unique_ptr<TFldData> Column;
};

// Relation oid -> its columns, in the order the server sent them. Each row becomes its
// column as it is fetched: the rows of a large schema are never held all at once.
using TPGColumnsByRelation = std::unordered_map<std::int64_t, std::vector<TPGNumberedColumn>>;

// The names of the columns the column queries read, by catalog identity (relation oid and
// column number): keys, indexes and dependencies name their columns by number. One array of
// keys, sorted when it is first searched after names were added out of order, and the
// names one after the other in one text: a large schema has hundreds of thousands.
class TPGColumnNames {
public:
  void Add(std::int64_t relationOid, std::int64_t attnum, const std::string &name);
  // The column's name; none when no column query read it.
  std::optional<std::string_view> Find(std::int64_t relationOid, std::int64_t attnum) const;
  // A column query read the columns of the relation (it may have none).
  bool HasRelation(std::int64_t relationOid) const;
  void NoteRelation(std::int64_t relationOid);
  void Clear();

private:
  struct TEntry {
    std::uint64_t Key;
    std::uint32_t Offset; // of the name in fText
    std::uint32_t Length;
  };
  static std::uint64_t Key(std::int64_t relationOid, std::int64_t attnum) {
    return (static_cast<std::uint64_t>(relationOid) << 16) | static_cast<std::uint16_t>(attnum);
  }
  void SortIfNeeded() const;

  mutable std::vector<TEntry> fNames;
  std::string fText;
  mutable std::vector<std::int64_t> fRelations;
  mutable bool fSorted = true;
};

} // namespace vex
