#pragma once
// What the driver layer and the driver-neutral access layer share: the database error,
// the field of a query's current row and the parameters of a statement.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vex {

// An error of the database or of the way it was addressed. what() carries the server's
// message (never a password); SqlState and Statement tell which statement failed and why.
class EDatabaseError : public std::runtime_error {
public:
  explicit EDatabaseError(const std::string &message, std::string sqlState = {},
                          std::string statement = {});

  // The five-character SQLSTATE code of a server error; empty for other errors.
  const std::string &SqlState() const noexcept { return fSqlState; }
  // The statement that failed, as sent; empty when no statement was involved.
  const std::string &Statement() const noexcept { return fStatement; }

private:
  std::string fSqlState;
  std::string fStatement;
};

// One column of a query's result, read at the query's current row. A field object lives as
// long as the result it belongs to (until the query is closed or reopened).
class TField {
public:
  virtual ~TField() = default;
  TField(const TField &) = delete;
  TField &operator=(const TField &) = delete;

  const std::string &FieldName() const noexcept { return fFieldName; }

  // The value in PostgreSQL's text form, or nothing for NULL. The view stays valid as long
  // as the field does.
  virtual std::optional<std::string_view> Text() const = 0;

  bool IsNull() const { return !Text().has_value(); }
  // The text form; empty for NULL.
  std::string AsString() const { return std::string(Text().value_or(std::string_view())); }

  // NULL reads as 0. Values between 2^31 and 2^32 - 1 (object ids are unsigned 32-bit) wrap
  // to the negative range so that every oid keeps a distinct integer; anything else that is
  // not a 32-bit integer raises.
  int AsInteger() const;
  // NULL reads as 0; text that is not a 64-bit integer raises.
  std::int64_t AsLargeInt() const;
  // NULL reads as false; PostgreSQL's "t"/"f" and the usual spellings are understood.
  bool AsBoolean() const;
  // NULL reads as 0.
  double AsFloat() const;
  // The elements of a one-dimensional array in PostgreSQL's text form ({a,"b c",NULL}), so
  // that a query can hand over a list (the columns of a key) in one field. A NULL element
  // reads as an empty text, a NULL or empty array as no elements.
  std::vector<std::string> AsStringArray() const;

protected:
  explicit TField(std::string fieldName) : fFieldName(std::move(fieldName)) {}

private:
  std::string fFieldName;
};

// One parameter of a statement. It is sent as a bound value (text form), never as part of
// the statement text. A new parameter is NULL.
class TParam {
public:
  explicit TParam(std::string name) : fName(std::move(name)) {}

  const std::string &Name() const noexcept { return fName; }
  bool IsNull() const noexcept { return !fValue.has_value(); }
  // The value as sent; empty for NULL.
  std::string AsString() const { return fValue.value_or(std::string()); }
  const std::optional<std::string> &Value() const noexcept { return fValue; }

  void SetAsString(std::string value) { fValue = std::move(value); }
  void SetAsInteger(std::int64_t value) { fValue = std::to_string(value); }
  void SetAsBoolean(bool value) { fValue = value ? "true" : "false"; }
  void SetAsFloat(double value);
  // Raw bytes for a bytea parameter, sent in bytea's hex text form.
  void SetAsBlob(const std::string &bytes);
  void Clear() noexcept { fValue.reset(); }

private:
  std::string fName;
  std::optional<std::string> fValue;
};

// The parameters of a statement in the order of their first appearance. Names are matched
// without regard to case.
class TParams {
public:
  std::size_t Count() const noexcept { return fItems.size(); }
  TParam &operator[](std::size_t index) { return *fItems.at(index); }
  const TParam &operator[](std::size_t index) const { return *fItems.at(index); }

  // The parameter of that name, or nullptr.
  TParam *FindParam(const std::string &name) const;
  // The parameter of that name; raises EDatabaseError when there is none.
  TParam &ParamByName(const std::string &name) const;
  // Appends a NULL parameter, or returns the one that already has that name.
  TParam &Add(const std::string &name);
  void Clear() noexcept { fItems.clear(); }

  // Replaces the list by NAMES, keeping the values of parameters whose names stay, so that a
  // value set before the statement text was changed is not lost.
  void Rebuild(const std::vector<std::string> &names);

private:
  std::vector<std::unique_ptr<TParam>> fItems;
};

// True when A and B are equal without regard to ASCII case.
// Field and parameter names are SQL identifiers: their case folds as ASCII, without the
// locale (and without a library call for each letter).
constexpr unsigned char AsciiLower(unsigned char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

bool SameTextIgnoringCase(const std::string &a, const std::string &b);

} // namespace vex
