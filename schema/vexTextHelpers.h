#pragma once
// Text helpers shared by the layers: ASCII case for keywords and type names (identifiers
// keep their bytes), and the line break of the model's scripts.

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

namespace schematext {

// The line break of the change scripts the model writes and reads back.
inline const std::string CRLF = "\r\n";

} // namespace schematext

} // namespace vex
