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

// True when WORD (any case) is one of the PostgreSQL reserved words that force quoting.
bool IsPGReservedWord(const std::string &word);

} // namespace vex
