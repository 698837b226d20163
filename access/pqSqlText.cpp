/*
 * Scans SQL text the way the server lexes it. SkipNonCode looks at one position and, through the
 * small skip helpers, returns the index just past a comment, string, quoted identifier or
 * dollar-quoted body that starts there. BindNamedParams and SplitSqlScript both walk the text one
 * character at a time. They first let SkipNonCode jump over such runs, and only then read a ':' or
 * ';' as code. No state is kept between calls.
 */
#include "access/pqSqlText.h"

#include <algorithm>
#include <cctype>

namespace vex {

namespace {

bool IsIdentStart(char c) {
  const auto u = static_cast<unsigned char>(c);
  // Any byte of 0x80 or above counts, so every byte of a multibyte UTF-8 character is accepted as
  // a letter.
  return std::isalpha(u) || c == '_' || u >= 0x80;
}

// Characters that may continue an unquoted identifier; PostgreSQL allows "$" there, which
// is why "a$$" is an identifier and not the start of a dollar quote.
bool IsIdentChar(char c) {
  return IsIdentStart(c) || std::isdigit(static_cast<unsigned char>(c)) || c == '$';
}

std::size_t SkipLineComment(const std::string &s, std::size_t pos) {
  // Returns the index of the newline itself, not past it, so callers keep the line break. Without
  // one the comment runs to the end.
  const std::size_t eol = s.find('\n', pos + 2);
  return eol == std::string::npos ? s.size() : eol;
}

// Block comments nest in PostgreSQL, unlike in the SQL standard.
std::size_t SkipBlockComment(const std::string &s, std::size_t pos) {
  int depth = 0;
  std::size_t i = pos;
  while (i + 1 < s.size()) {
    if (s[i] == '/' && s[i + 1] == '*') {
      ++depth;
      i += 2;
    } else if (s[i] == '*' && s[i + 1] == '/') {
      i += 2;
      if (--depth == 0)
        return i;
    } else {
      ++i;
    }
  }
  return s.size();
}

// A quoted run closed by QUOTE, where a doubled QUOTE stands for itself; with
// BACKSLASHES a backslash escapes the next character (E'' strings).
std::size_t SkipQuoted(const std::string &s, std::size_t pos, char quote, bool backslashes) {
  std::size_t i = pos + 1;
  while (i < s.size()) {
    // A backslash skips itself and the next character. If it is the last character, i passes the
    // end and the loop returns s.size().
    if (backslashes && s[i] == '\\') {
      i += 2;
    } else if (s[i] == quote) {
      // In 'it''s' the doubled quote is stepped over as one character, and the scan goes on to the
      // final quote.
      if (i + 1 < s.size() && s[i + 1] == quote)
        i += 2;
      else
        return i + 1;
    } else {
      ++i;
    }
  }
  return s.size();
}

bool IsEscapeStringStart(const std::string &s, std::size_t quotePos) {
  if (quotePos == 0 || (s[quotePos - 1] != 'E' && s[quotePos - 1] != 'e'))
    return false;
  // The E must not end a longer identifier: in "the'x'" the character before 'e' is 'h', so this
  // is a plain string.
  return quotePos == 1 || !IsIdentChar(s[quotePos - 2]);
}

// Length of the opening "$tag$" at POS, or 0 when POS does not open a dollar quote
// ("$1" is a positional parameter, "a$b" part of an identifier).
std::size_t DollarTagLength(const std::string &s, std::size_t pos) {
  // A "$" directly after an identifier character belongs to that identifier.
  if (pos > 0 && IsIdentChar(s[pos - 1]))
    return 0;
  std::size_t i = pos + 1;
  // The tag is optional: "$$" gives 2 and "$body$" gives 6. "$1" stops at the digit, finds no
  // closing "$" and gives 0.
  if (i < s.size() && IsIdentStart(s[i])) {
    while (i < s.size() && IsIdentChar(s[i]) && s[i] != '$')
      ++i;
  }
  if (i < s.size() && s[i] == '$')
    return i - pos + 1;
  return 0;
}

std::size_t SkipDollarQuoted(const std::string &s, std::size_t pos, std::size_t tagLength) {
  const std::string tag = s.substr(pos, tagLength);
  // The closing delimiter must repeat the opening tag exactly, with the same case.
  const std::size_t close = s.find(tag, pos + tagLength);
  return close == std::string::npos ? s.size() : close + tagLength;
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string Trim(const std::string &text) {
  const auto isSpace = [](unsigned char c) { return std::isspace(c) != 0; };
  auto first = std::find_if_not(text.begin(), text.end(), isSpace);
  auto last = std::find_if_not(text.rbegin(), text.rend(), isSpace).base();
  return first < last ? std::string(first, last) : std::string();
}

} // namespace

std::size_t SkipNonCode(const std::string &sql, std::size_t pos) {
  if (pos >= sql.size())
    return pos;
  const char c = sql[pos];
  const char next = pos + 1 < sql.size() ? sql[pos + 1] : '\0';
  if (c == '-' && next == '-')
    return SkipLineComment(sql, pos);
  if (c == '/' && next == '*')
    return SkipBlockComment(sql, pos);
  if (c == '"')
    return SkipQuoted(sql, pos, '"', false);
  if (c == '\'')
    return SkipQuoted(sql, pos, '\'', IsEscapeStringStart(sql, pos));
  if (c == '$') {
    if (const std::size_t tagLength = DollarTagLength(sql, pos))
      return SkipDollarQuoted(sql, pos, tagLength);
  }
  return pos;
}

TBoundStatement BindNamedParams(const std::string &sql) {
  TBoundStatement bound;
  std::vector<std::string> lowerNames;
  std::size_t i = 0;
  while (i < sql.size()) {
    const std::size_t skipped = SkipNonCode(sql, i);
    if (skipped != i) {
      bound.Text.append(sql, i, skipped - i);
      i = skipped;
      continue;
    }
    const bool castOperator = sql[i] == ':' && i + 1 < sql.size() && sql[i + 1] == ':';
    // Copying "::" whole keeps its second colon from being read as the start of a parameter, as in
    // "x::int".
    if (castOperator) {
      bound.Text += "::";
      i += 2;
      continue;
    }
    const bool namedParam = sql[i] == ':' && i + 1 < sql.size() && IsIdentStart(sql[i + 1]);
    // ":=" and a lone ":" fall through here, because "=" and white space cannot start a name.
    if (!namedParam) {
      bound.Text += sql[i++];
      continue;
    }
    std::size_t end = i + 1;
    while (end < sql.size() && IsIdentChar(sql[end]) && sql[end] != '$')
      ++end;
    const std::string name = sql.substr(i + 1, end - i - 1);
    const std::string key = Lower(name);
    // Numbers follow the first occurrence: ":A and :b and :a" becomes "$1 and $2 and $1", with
    // Names {"A", "b"}.
    auto found = std::find(lowerNames.begin(), lowerNames.end(), key);
    if (found == lowerNames.end()) {
      lowerNames.push_back(key);
      bound.Names.push_back(name);
      found = lowerNames.end() - 1;
    }
    bound.Text += '$' + std::to_string(found - lowerNames.begin() + 1);
    i = end;
  }
  return bound;
}

std::vector<std::string> SplitSqlScript(const std::string &script) {
  std::vector<std::string> statements;
  std::size_t start = 0;
  bool hasCode = false;
  const auto finishPiece = [&](std::size_t end) {
    // A piece that held only white space and comments is dropped, so ";;" adds nothing.
    if (hasCode)
      statements.push_back(Trim(script.substr(start, end - start)));
    hasCode = false;
  };
  std::size_t i = 0;
  while (i < script.size()) {
    const std::size_t skipped = SkipNonCode(script, i);
    if (skipped != i) {
      // Literals and quoted identifiers are code; comments are not.
      const char c = script[i];
      // Only strings, quoted identifiers and dollar quotes mark a piece as code. A comment alone
      // does not.
      if (c == '\'' || c == '"' || c == '$')
        hasCode = true;
      i = skipped;
      continue;
    }
    if (script[i] == ';') {
      finishPiece(i);
      start = ++i;
      continue;
    }
    if (!std::isspace(static_cast<unsigned char>(script[i])))
      hasCode = true;
    ++i;
  }
  // Takes the last statement even when no ";" ends it.
  finishPiece(script.size());
  return statements;
}

} // namespace vex
