/*
 * Decides how names and free text are written into generated SQL scripts. QuoteDBIdent leaves a
 * PostgreSQL name bare only when IsPlainPGIdent accepts it, which in turn consults the reserved
 * word set; every other name goes through DoubleQuoted. BlockComment wraps text only after
 * CommentSafe has broken up every comment opener and closer.
 */
#include "schema/vexQuoting.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <unordered_set>

namespace vex {

namespace {

// ---------------------------------------------------------------------------------------
// Identifier helpers

bool IsLowerAsciiLetter(char c) { return c >= 'a' && c <= 'z'; }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

char AsciiUpper(char c) { return IsLowerAsciiLetter(c) ? static_cast<char>(c - 'a' + 'A') : c; }

// A PostgreSQL identifier that the server reads back unchanged without quotes.
bool IsPlainPGIdent(const std::string &ident) {
  // Reads ident[0] unchecked, so the caller must pass a non-empty name; QuoteDBIdent returns empty
  // names before calling.
  if (!(ident[0] == '_' || IsLowerAsciiLetter(ident[0])))
    return false;
  for (size_t i = 1; i < ident.size(); ++i) {
    const char c = ident[i];
    // A dollar sign is allowed after the first character but not as it, and any upper-case letter
    // fails, since the server folds unquoted names to lower case.
    if (!(c == '$' || c == '_' || IsAsciiDigit(c) || IsLowerAsciiLetter(c)))
      return false;
  }
  return !IsPGReservedWord(ident);
}

// "a" and doubled inner double quotes, so that a name can never end the identifier early.
std::string DoubleQuoted(const std::string &ident) {
  std::string result = "\"";
  for (char c : ident) {
    // The name a"b comes out as "a""b".
    if (c == '"')
      result += '"';
    result += c;
  }
  return result + "\"";
}

} // namespace

// ---------------------------------------------------------------------------------------
// Quoting

bool IsPGReservedWord(const std::string &word) {
  static const std::unordered_set<std::string_view> words = {
      "ALL", "ANALYSE", "ANALYZE", "AND", "ANY", "ARRAY", "AS", "ASC", "ASYMMETRIC",
      "AUTHORIZATION", "BETWEEN", "BINARY", "BOTH", "CASE", "CAST", "CHECK", "COLLATE",
      "COLUMN", "CONSTRAINT", "CREATE", "CROSS", "CURRENT_DATE", "CURRENT_ROLE",
      "CURRENT_TIME", "CURRENT_TIMESTAMP", "CURRENT_USER", "DEFAULT", "DEFERRABLE", "DESC",
      "DISTINCT", "DO", "ELSE", "END", "EXCEPT", "FALSE", "FOR", "FOREIGN", "FREEZE", "FROM",
      "FULL", "GRANT", "GROUP", "HAVING", "ILIKE", "IN", "INITIALLY", "INNER", "INTERSECT",
      "INTO", "IS", "ISNULL", "JOIN", "LEADING", "LEFT", "LIKE", "LIMIT", "LOCALTIME",
      "LOCALTIMESTAMP", "NATURAL", "NEW", "NOT", "NOTNULL", "NULL", "OFF", "OFFSET", "OLD",
      "ON", "ONLY", "OR", "ORDER", "OUTER", "OVERLAPS", "PLACING", "PRIMARY", "REFERENCES",
      "RIGHT", "SELECT", "SESSION_USER", "SIMILAR", "SOME", "SYMMETRIC", "TABLE", "THEN",
      "TO", "TRAILING", "TRUE", "UNION", "UNIQUE", "USER", "USING", "VERBOSE", "WHEN",
      "WHERE"};
  // Every name of a script passes here: the upper-cased copy stays on the stack.
  constexpr std::size_t kLongestWord = 17; // CURRENT_TIMESTAMP
  // A longer word cannot be on the list, and this check also keeps the copy inside the fixed
  // array.
  if (word.size() > kLongestWord)
    return false;
  std::array<char, kLongestWord> upper{};
  std::transform(word.begin(), word.end(), upper.begin(), AsciiUpper);
  return words.count(std::string_view(upper.data(), word.size())) != 0;
}

std::string QuoteDBIdent(const std::string &Ident, TDatabaseType dbType,
                         TIBSQLServerVersionType ibServerVersion, int ibSQLDialect) {
  if (Ident.empty() || dbType != dbPostgreSQL)
    return Ident;
  // Example: order_id stays bare, while Order and the reserved order come out as "Order" and
  // "order".
  return IsPlainPGIdent(Ident) ? Ident : DoubleQuoted(Ident);
}

std::string CommentSafe(const std::string &text) {
  std::string safe;
  safe.reserve(text.size());
  for (char c : text) {
    if (!safe.empty() && ((safe.back() == '/' && c == '*') || (safe.back() == '*' && c == '/')))
      safe += ' ';
    safe += c;
  }
  return safe;
}

std::string BlockComment(const std::string &text) { return "/* " + CommentSafe(text) + " */"; }

} // namespace vex
