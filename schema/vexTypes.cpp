#include "schema/vexTypes.h"
#include "schema/vexTextHelpers.h"

#include <unicode/ucnv.h>

#include <charconv>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <system_error>

namespace vex {

std::string DbOperationCaptionSuffix(TDbOperation op) {
  switch (op) {
  case odbCreate: return ": create";
  case odbAlter: return ": alter";
  case odbDrop: return ": drop";
  case odbEmpty: return ": empty body";
  case odbRestore: return ": restore body";
  case odbEmptyCreate: return ": create empty";
  case odbEmptyDrop: return ": empty before drop";
  case odbDescription: return ": description";
  case odbInsert: return ": insert";
  case odbUpdate: return ": update";
  case odbDelete: return ": delete";
  case odbUnknown:
  case odbSet:
  case odbCommit:
  case odbComment: break;
  }
  return {};
}

// ---------------------------------------------------------------------------------------
// Value classes

namespace {

// Drops characters up to and including the space from both ends, as the script writers
// expect of a trimmed clause.
template <typename T>
void FillGap(T &mine, T &theirs, const T &unset) {
  if (mine == unset && theirs != unset)
    mine = theirs;
}

} // namespace

std::string TTableSpace::Def() const {
  std::string clause;
  auto addNumber = [&clause](const char *keyword, std::int32_t value) {
    if (value != 0)
      clause += std::string("   ") + keyword + " " + std::to_string(value) + "\r\n";
  };
  addNumber("pctfree", PctFree);
  addNumber("pctused", PctUsed);
  addNumber("initrans", IniTrans);
  addNumber("maxtrans", MaxTrans);
  if (!Storage.empty())
    clause += "   storage\r\n" + Storage;
  return TrimControls(clause);
}

void TTableSpace::Clear() { *this = TTableSpace(); }

bool TTableSpace::IsEmpty() const {
  return PctFree == 0 && PctUsed == 0 && IniTrans == 0 && MaxTrans == 0 && Storage.empty();
}

void TTableSpace::AssignDiffs(TTableSpace &ATblSpace) {
  // First this side takes what only the other has, then the other takes what only this has;
  // values set on both sides stay as they are.
  for (int pass = 0; pass < 2; ++pass) {
    TTableSpace &to = pass == 0 ? *this : ATblSpace;
    TTableSpace &from = pass == 0 ? ATblSpace : *this;
    FillGap(to.PctFree, from.PctFree, 0);
    FillGap(to.PctUsed, from.PctUsed, 0);
    FillGap(to.IniTrans, from.IniTrans, 0);
    FillGap(to.MaxTrans, from.MaxTrans, 0);
    FillGap(to.Storage, from.Storage, std::string());
  }
}

std::string TTypeDirective::Def() const {
  std::string result;
  if (Overriding)
    result += "OVERRIDING ";
  if (NotInstantiable)
    result += "NOT INSTANTIABLE ";
  if (NotFinal)
    result += "NOT FINAL";
  if (Instantiable)
    result += "INSTANTIABLE ";
  if (Final)
    result += "FINAL ";
  return result;
}

void TIndexOptions::Clear() {
  std::string keptUsing = std::move(Using);
  *this = TIndexOptions();
  Using = std::move(keptUsing);
}

std::string TIndexOptions::Def() const {
  std::string list;
  auto addSwitch = [&list](bool on, const char *name) {
    if (on)
      list += std::string(name) + " = ON, ";
  };
  auto addNumber = [&list](std::int32_t value, const char *name) {
    if (value != 0)
      list += std::string(name) + " = " + std::to_string(value) + ", ";
  };
  addSwitch(PadIndex, "PAD_INDEX");
  addNumber(FillFactor, "FILLFACTOR");
  addSwitch(IgnoreDupKey, "IGNORE_DUP_KEY");
  addSwitch(StatisticsNorecompute, "STATISTICS_NORECOMPUTE");
  addSwitch(AllowRowLocks, "ALLOW_ROW_LOCKS");
  addSwitch(AllowPageLocks, "ALLOW_PAGE_LOCKS");
  addSwitch(SortInTempDb, "SORT_IN_TEMPDB");
  addSwitch(Online, "ONLINE");
  addNumber(MaxDop, "MAXDOP");
  if (list.empty())
    return list;
  list.resize(list.size() - 2); // the last ", "
  return "(" + list + ")";
}

// ---------------------------------------------------------------------------------------
// Encodings

namespace {

std::string ConverterNameFor(TvexEncode aEncode) {
  switch (aEncode) {
  case encUnicode: return "UTF-16LE";
  case encUTF8: return "UTF-8";
  case encUTF7: return "UTF-7";
  case encDefault:
  case encANSI: break;
  }
  // The narrow code page of the process (its locale's charset).
  return ucnv_getDefaultName();
}

// ICU converters are not safe for concurrent use, so every conversion opens its own.
std::string Convert(const std::string &toName, const std::string &fromName,
                    const std::string &bytes) {
  if (bytes.empty())
    return {};
  UErrorCode status = U_ZERO_ERROR;
  const int32_t needed = ucnv_convert(toName.c_str(), fromName.c_str(), nullptr, 0, bytes.data(),
                                      static_cast<int32_t>(bytes.size()), &status);
  if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
    throw std::runtime_error("Cannot convert text from " + fromName + " to " + toName + ": " +
                             u_errorName(status));
  std::string result(static_cast<size_t>(needed), '\0');
  status = U_ZERO_ERROR;
  ucnv_convert(toName.c_str(), fromName.c_str(), result.data(), needed, bytes.data(),
               static_cast<int32_t>(bytes.size()), &status);
  if (U_FAILURE(status))
    throw std::runtime_error("Cannot convert text from " + fromName + " to " + toName + ": " +
                             u_errorName(status));
  return result;
}

std::mutex gEncodingsLock;
std::map<std::string, std::unique_ptr<TvexEncoding>> &EncodingTable() {
  static std::map<std::string, std::unique_ptr<TvexEncoding>> table;
  return table;
}

} // namespace

const TvexEncoding &TvexEncoding::vexGetEncoding(TvexEncode aEncode) {
  const std::string name = ConverterNameFor(aEncode);
  std::lock_guard<std::mutex> guard(gEncodingsLock);
  auto &slot = EncodingTable()[name];
  if (!slot)
    slot.reset(new TvexEncoding(name));
  return *slot;
}

std::string TvexEncoding::vexGetBytes(const std::string &aValue, TvexEncode aEncode) {
  return vexGetEncoding(aEncode).GetBytes(aValue);
}

std::string TvexEncoding::GetBytes(const std::string &aValue) const {
  return Convert(fName, "UTF-8", aValue);
}

std::string TvexEncoding::GetString(const std::string &aBytes) const {
  return Convert("UTF-8", fName, aBytes);
}

void FreeEncodings() {
  std::lock_guard<std::mutex> guard(gEncodingsLock);
  EncodingTable().clear();
}

// ---------------------------------------------------------------------------------------
// Free routines

std::string SchemaQualify(const std::string &schema, const std::string &name) {
  return schema.empty() ? name : schema + "." + name;
}

// Every script this system writes is PostgreSQL's.
std::string StatementTerminator(TDatabaseType) { return ";\r\n"; }

namespace {

std::string QuotePostgreSQL(const std::string &text) {
  // Backslash, backspace, tab and NUL are written as escapes, which only an escape string
  // (E'...') reads back: in a plain literal under standard_conforming_strings (the server
  // default) "\x5c" would stay four characters and corrupt the text. A NUL is kept as
  // "\x00" so that the server refuses it rather than cutting the text short.
  std::string body;
  bool escaped = false;
  body.reserve(text.size() + 2);
  for (char ch : text) {
    switch (ch) {
    case '\'': body += "''"; break;
    case '\\': body += "\\x5c"; escaped = true; break;
    case '\b': body += "\\b"; escaped = true; break;
    case '\t': body += "\\t"; escaped = true; break;
    case '\0': body += "\\x00"; escaped = true; break;
    default: body += ch; break;
    }
  }
  return (escaped ? "E'" : "'") + body + "'";
}

std::string QuoteStandard(const std::string &text) {
  std::string body;
  body.reserve(text.size() + 2);
  for (char ch : text) {
    if (ch == '\'')
      body += '\'';
    body += ch;
  }
  return "'" + body + "'";
}

} // namespace

std::string QuoteLiteral(const std::string &text, TDatabaseType dbType) {
  return dbType == dbPostgreSQL ? QuotePostgreSQL(text) : QuoteStandard(text);
}

bool TryParseInt(const std::string &text, std::int32_t &value) {
  const char *first = text.data();
  const char *last = text.data() + text.size();
  // from_chars takes a minus sign but not a plus sign.
  if (first != last && *first == '+') {
    ++first;
    if (first != last && *first == '-')
      return false;
  }
  std::int32_t parsed = 0;
  const auto [end, error] = std::from_chars(first, last, parsed, 10);
  if (error != std::errc() || end != last)
    return false;
  value = parsed;
  return true;
}

} // namespace vex
