/*
 * Splits a statement's text into lines and joins it back, removes secrets from server messages,
 * and builds a statement's caption. SplitScriptLines and JoinLines undo each other over CR LF, so
 * Text can be rebuilt byte for byte. WithoutSecrets instead splits at any line break and joins
 * what it keeps with LF.
 */
#include "schema/vexStatement.h"

#include "schema/vexTextHelpers.h"

namespace vex {

using schematext::CRLF;

// ---------------------------------------------------------------------------------------
// Lines

TStringList SplitLines(const std::string &text) {
  TStringList lines;
  std::string current;
  // Lets a trailing break add no empty line: "a\n" gives ["a"], but "a\n\n" gives ["a", ""].
  bool pending = false; // a line has started
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(current);
      current.clear();
      pending = false;
      // CR LF is one break, so "a\r\nb" gives two lines, not three.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
        ++i;
    } else {
      current += c;
      pending = true;
    }
  }
  if (pending)
    lines.push_back(current);
  return lines;
}

TStringList SplitScriptLines(const std::string &text) {
  TStringList lines;
  size_t start = 0;
  for (size_t pos = text.find(CRLF); pos != std::string::npos; pos = text.find(CRLF, start)) {
    lines.push_back(text.substr(start, pos - start));
    start = pos + CRLF.size();
  }
  // "a\r\n" gives ["a"], and empty text gives no lines.
  if (start < text.size())
    lines.push_back(text.substr(start));
  return lines;
}

std::string JoinLines(const TStringList &lines) {
  std::string result;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0)
      result += CRLF;
    result += lines[i];
  }
  return result;
}

// ---------------------------------------------------------------------------------------
// Secrets

namespace {

void ReplaceAll(std::string &text, const std::string &what, const std::string &with) {
  if (what.empty())
    return;
  // The search resumes after the inserted text, so a replacement that contains WHAT is not
  // replaced again.
  for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + with.size()))
    text.replace(pos, what.size(), with);
}

} // namespace

std::string WithoutSecrets(std::string text, const std::vector<std::string> &secrets) {
  if (secrets.empty())
    return text;
  std::string kept;
  bool skipMarker = false;
  for (const std::string &line : SplitLines(text)) {
    if (skipMarker) {
      skipMarker = false;
      continue;
    }
    if (line.rfind("LINE ", 0) == 0) {
      skipMarker = true; // the next line points into the quoted statement
      continue;
    }
    kept += kept.empty() ? line : "\n" + line;
  }
  for (const std::string &secret : secrets) {
    // The longest form goes first: for "it's", 'it''s' becomes kHiddenValue whole, then a bare
    // it''s, then the plain text.
    ReplaceAll(kept, QuoteLiteral(secret, dbPostgreSQL), kHiddenValue);
    std::string doubled = secret;
    ReplaceAll(doubled, "'", "''");
    ReplaceAll(kept, doubled, kHiddenValue);
    ReplaceAll(kept, secret, kHiddenValue);
  }
  return kept;
}

// ---------------------------------------------------------------------------------------
// TStatement

std::string TStatement::Caption() const {
  std::string caption;
  if (ObjType == dboField)
    caption = OwnName + " (" + ObjName + ")" + ": alter";
  else
    caption = ObjName + DbOperationCaptionSuffix(Operation);
  // Covers operations with no suffix and an empty ObjName.
  if (caption.empty() && !Text.empty())
    caption = Text.front();
  return caption;
}

std::string TStatement::TextString() const { return JoinLines(Text); }

} // namespace vex
