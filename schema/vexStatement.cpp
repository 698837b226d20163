#include "schema/vexStatement.h"

#include "schema/vexTextHelpers.h"

namespace vex {

using schematext::CRLF;

// ---------------------------------------------------------------------------------------
// Lines

TStringList SplitLines(const std::string &text) {
  TStringList lines;
  std::string current;
  bool pending = false; // a line has started
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(current);
      current.clear();
      pending = false;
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
// TStatement

std::string TStatement::Caption() const {
  std::string caption;
  if (ObjType == dboField)
    caption = OwnName + " (" + ObjName + ")" + ": alter";
  else
    caption = ObjName + DbOperationCaptionSuffix(Operation);
  if (caption.empty() && !Text.empty())
    caption = Text.front();
  return caption;
}

std::string TStatement::TextString() const { return JoinLines(Text); }

} // namespace vex
