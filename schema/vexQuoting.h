#pragma once
// Identifier quoting for the database systems the model describes.

#include "schema/vexEvents.h"

namespace vex {

// ---------------------------------------------------------------------------------------
// Identifier quoting

// The identifier quoted for DBTYPE. For PostgreSQL it is wrapped in double quotes (inner
// double quotes doubled) unless it is a plain lower-case identifier that is not a reserved
// word; other systems get it back unchanged.
std::string QuoteDBIdent(const std::string &Ident, TDatabaseType dbType,
                         TIBSQLServerVersionType ibServerVersion = st_InterBase_6x,
                         int ibSQLDialect = 3);

// TEXT made safe to stand inside a block comment of a script: names and definitions come
// from a database and may hold "*/", which would end the comment and let the rest run as
// statements, or "/*", which PostgreSQL nests and which would swallow the statements after
// it. A blank goes between the two characters of either.
std::string CommentSafe(const std::string &text);

// A block comment of a script holding TEXT made safe: "/* " + text + " */".
std::string BlockComment(const std::string &text);

// True when WORD (any case) is one of the PostgreSQL reserved words that force quoting.
bool IsPGReservedWord(const std::string &word);

} // namespace vex
