/*
 * Converts a result field's text form into integers, booleans, floats and string arrays, turns
 * parameter values into the text they are bound with, and keeps a statement's parameter list
 * matched by name without regard to case. Each field conversion reads Text() once, returns a
 * default for NULL and otherwise calls RaiseConversion, which throws EDatabaseError, when the text
 * does not parse as a whole. TParams owns each parameter through unique_ptr, so a TParam reference
 * stays valid while the list grows and through Rebuild for the names that remain.
 */
#include "access/dbCommon.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>

namespace vex {

namespace {

std::string Lower(std::string text) {
  // The lambda takes unsigned char so that bytes above 127 reach std::tolower as non-negative
  // values.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string_view TrimSpaces(std::string_view text) {
  // Text that is empty or only whitespace yields an empty view; " 42\n" yields "42".
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos)
    return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

[[noreturn]] void RaiseConversion(std::string_view value, const std::string &field,
                                  const char *kind) {
  throw EDatabaseError("'" + std::string(value) + "' is not a valid " + kind + " value (field " + field + ")");
}

} // namespace

EDatabaseError::EDatabaseError(const std::string &message, std::string sqlState,
                               std::string statement)
    : std::runtime_error(message), fSqlState(std::move(sqlState)),
      fStatement(std::move(statement)) {}

bool SameTextIgnoringCase(const std::string &a, const std::string &b) {
  // Comparing the sizes first keeps std::equal from reading past the end of b.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return AsciiLower(x) == AsciiLower(y);
         });
}

// ---------------------------------------------------------------------------------------
// TField

std::int64_t TField::AsLargeInt() const {
  const auto raw = Text();
  if (!raw)
    return 0;
  const std::string_view text = TrimSpaces(*raw);
  std::int64_t value = 0;
  // std::from_chars accepts a leading minus but no plus, so "+5" raises.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // "12abc" stops parsing at 'a', so end falls short of the text's end and the value raises
  // instead of reading as 12.
  if (text.empty() || error != std::errc() || end != text.data() + text.size())
    RaiseConversion(text, FieldName(), "integer");
  return value;
}

int TField::AsInteger() const {
  const std::int64_t value = AsLargeInt();
  constexpr std::int64_t lowest = std::numeric_limits<std::int32_t>::min();
  // The upper bound is the unsigned 32-bit maximum so that object ids fit: 4294967295 passes the
  // check and 4294967296 raises.
  constexpr std::int64_t highest = std::numeric_limits<std::uint32_t>::max();
  if (value < lowest || value > highest)
    RaiseConversion(std::to_string(value), FieldName(), "32-bit integer");
  // Going through uint32_t wraps the high half: 4294967295 becomes -1 and 2147483648 becomes
  // INT_MIN.
  return static_cast<int>(static_cast<std::uint32_t>(value));
}

bool TField::AsBoolean() const {
  const auto raw = Text();
  if (!raw)
    return false;
  const std::string text = Lower(std::string(TrimSpaces(*raw)));
  static const char *const truths[] = {"t", "true", "1", "y", "yes", "on"};
  // The empty entry makes blank or all-whitespace text read as false.
  static const char *const falsities[] = {"f", "false", "0", "n", "no", "off", ""};
  for (const char *word : truths)
    if (text == word)
      return true;
  for (const char *word : falsities)
    if (text == word)
      return false;
  // Reached only when neither list matched; the message shows the lower-cased, trimmed text.
  RaiseConversion(text, FieldName(), "boolean");
}

double TField::AsFloat() const {
  const auto raw = Text();
  if (!raw)
    return 0;
  const std::string_view text = TrimSpaces(*raw);
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size())
    RaiseConversion(text, FieldName(), "floating point");
  return value;
}

std::vector<std::string> TField::AsStringArray() const {
  std::vector<std::string> items;
  const auto raw = Text();
  if (!raw)
    return items;
  const std::string_view text = *raw;
  // Past the opening brace (and any bounds decoration such as "[0:1]=" in front of it).
  std::size_t i = text.find('{');
  if (i == std::string_view::npos)
    RaiseConversion(text, FieldName(), "array");
  ++i;
  // "{}" is an empty array.
  if (i < text.size() && text[i] == '}')
    return items;
  while (i < text.size()) {
    std::string item;
    if (text[i] == '"') {
      // Quoted: a backslash takes the next character as it is.
      for (++i; i < text.size() && text[i] != '"'; ++i) {
        if (text[i] == '\\' && i + 1 < text.size())
          ++i;
        item += text[i];
      }
      // Steps over the closing quote, so i points at the following comma or brace.
      ++i;
    } else {
      const std::size_t end = std::min(text.find_first_of(",}", i), text.size());
      item = std::string(text.substr(i, end - i));
      // Only an unquoted NULL is an empty element; a quoted "NULL" keeps its four letters.
      if (item == "NULL")
        item.clear();
      i = end;
    }
    items.push_back(std::move(item));
    // The loop also ends when the text runs out with no closing brace, keeping the elements read
    // so far.
    if (i >= text.size() || text[i] == '}')
      break;
    ++i; // the comma
  }
  return items;
}

// ---------------------------------------------------------------------------------------
// TParam

void TParam::SetAsFloat(double value) {
  char buffer[64];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  // When to_chars fails, the value becomes an empty text rather than NULL.
  fValue = std::string(buffer, error == std::errc() ? end : buffer);
}

void TParam::SetAsBlob(const std::string &bytes) {
  static const char digits[] = "0123456789abcdef";
  // Each byte adds two lowercase hex digits after the "\x" prefix: the bytes 0x01 and 0xAB give
  // "\x01ab".
  std::string hex = "\\x";
  hex.reserve(2 + bytes.size() * 2);
  for (unsigned char byte : bytes) {
    hex += digits[byte >> 4];
    hex += digits[byte & 0x0f];
  }
  fValue = std::move(hex);
}

// ---------------------------------------------------------------------------------------
// TParams

TParam *TParams::FindParam(const std::string &name) const {
  // A linear search; the first parameter whose name matches wins.
  for (const auto &item : fItems)
    if (SameTextIgnoringCase(item->Name(), name))
      return item.get();
  return nullptr;
}

TParam &TParams::ParamByName(const std::string &name) const {
  if (TParam *param = FindParam(name))
    return *param;
  throw EDatabaseError("Parameter '" + name + "' not found");
}

TParam &TParams::Add(const std::string &name) {
  if (TParam *param = FindParam(name))
    return *param;
  fItems.push_back(std::make_unique<TParam>(name));
  return *fItems.back();
}

void TParams::Rebuild(const std::vector<std::string> &names) {
  std::vector<std::unique_ptr<TParam>> rebuilt;
  rebuilt.reserve(names.size());
  for (const std::string &name : names) {
    // Moving a kept parameter leaves a null slot, so a name listed twice finds no match the second
    // time and gets a new NULL parameter.
    auto kept = std::find_if(fItems.begin(), fItems.end(), [&](const auto &item) {
      return item && SameTextIgnoringCase(item->Name(), name);
    });
    if (kept != fItems.end())
      rebuilt.push_back(std::move(*kept));
    else
      rebuilt.push_back(std::make_unique<TParam>(name));
  }
  // Parameters whose names are not in names are destroyed here, so references to them no longer
  // hold.
  fItems = std::move(rebuilt);
}

} // namespace vex
