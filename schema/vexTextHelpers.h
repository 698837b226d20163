#pragma once
// Text helpers of the schema model, shared by the files of its sections.

#include <string>

namespace vex::schematext {

// The line break of the change scripts the model writes and reads back.
inline const std::string CRLF = "\r\n";

} // namespace vex::schematext
