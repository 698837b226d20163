#pragma once
// Text helpers shared by the layers: ASCII case for keywords and type names (identifiers
// keep their bytes), trimming, and the line break of the model's scripts.

#include <string>

namespace vex {

// ASCII letters in lower case; other bytes, UTF-8 among them, as they are.
inline std::string LowerAscii(std::string text) {
  for (char &c : text)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// ASCII letters in upper case; other bytes as they are.
inline std::string UpperAscii(std::string text) {
  for (char &c : text)
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// TEXT without the spaces, tabs and line breaks at either end.
inline std::string TrimBlanks(const std::string &text) {
  const char *blanks = " \t\r\n";
  const std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos)
    return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// TEXT without the blanks and control characters (every byte up to the space) at either
// end: what the server's renderings and the script's comments may carry around a text.
inline std::string TrimControls(const std::string &text) {
  std::size_t first = 0;
  std::size_t last = text.size();
  while (first < last && static_cast<unsigned char>(text[first]) <= ' ')
    ++first;
  while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ')
    --last;
  return text.substr(first, last - first);
}

namespace schematext {

// The line break of the change scripts the model writes and reads back.
inline const std::string CRLF = "\r\n";

} // namespace schematext

} // namespace vex
