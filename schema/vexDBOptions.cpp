/*
 * Copies and resets the option objects. Assign and AssignTo mirror each other: on a destination of
 * its own class, AssignTo calls that destination's Assign, so a copy between two objects of one
 * class goes through Assign. TIBComparerOptions is the only class in this file that also exchanges
 * values with other classes, merging from or splitting into TIBServerOptions and
 * TIBCompareOptions. Clear resets an object to a new object's values, except where it sets values
 * of its own.
 */
#include "schema/vexDBOptions.h"

namespace vex {

// Every option class follows one pattern: Assign copies from its own class and otherwise
// leaves the decision to the base (which asks the source, then refuses); AssignTo writes
// into its own class and otherwise refuses through the base.

// ---------------------------------------------------------------------------------------
// TConnectionOptions

void TConnectionOptions::Assign(const TPersistent &Source) {
  // dynamic_cast also matches subclasses; the assignment then copies only the TConnectionOptions
  // part of such an object.
  if (const auto *source = dynamic_cast<const TConnectionOptions *>(&Source))
    *this = *source;
  else
    TPersistent::Assign(Source);
}

void TConnectionOptions::AssignTo(TPersistent &Dest) const {
  if (auto *dest = dynamic_cast<TConnectionOptions *>(&Dest))
    dest->Assign(*this);
  else
    TPersistent::AssignTo(Dest);
}

void TConnectionOptions::Clear() {
  *this = TConnectionOptions();
  // Set after the reset because a new object carries ptTCP.
  Protocol = ptLocal;
}

// ---------------------------------------------------------------------------------------
// TScriptOptions

void TScriptOptions::Assign(const TPersistent &Source) {
  if (const auto *source = dynamic_cast<const TScriptOptions *>(&Source))
    *this = *source;
  else
    TPersistent::Assign(Source);
}

void TScriptOptions::AssignTo(TPersistent &Dest) const {
  if (auto *dest = dynamic_cast<TScriptOptions *>(&Dest))
    dest->Assign(*this);
  else
    TPersistent::AssignTo(Dest);
}

void TScriptOptions::Clear() { *this = TScriptOptions(); }

// ---------------------------------------------------------------------------------------
// TPGSQLServerOptions

void TPGSQLServerOptions::Assign(const TPersistent &Source) {
  if (const auto *source = dynamic_cast<const TPGSQLServerOptions *>(&Source))
    SQLServerVersion = source->SQLServerVersion;
  else
    TPersistent::Assign(Source);
}

void TPGSQLServerOptions::AssignTo(TPersistent &Dest) const {
  if (auto *dest = dynamic_cast<TPGSQLServerOptions *>(&Dest))
    dest->Assign(*this);
  else
    TPersistent::AssignTo(Dest);
}

void TPGSQLServerOptions::Clear() { SQLServerVersion = st_PostgreSQL_8x; }

// ---------------------------------------------------------------------------------------
// InterBase options

void TIBServerOptions::Assign(const TPersistent &Source) {
  // Version and dialect are copied together because identifier quoting reads both.
  if (const auto *source = dynamic_cast<const TIBServerOptions *>(&Source)) {
    SQLServerVersion = source->SQLServerVersion;
    SQLDialect = source->SQLDialect;
  } else {
    TPersistent::Assign(Source); // a TIBComparerOptions writes its server part here
  }
}

void TIBServerOptions::AssignTo(TPersistent &Dest) const {
  if (auto *dest = dynamic_cast<TIBServerOptions *>(&Dest))
    dest->Assign(*this);
  else
    TPersistent::AssignTo(Dest);
}

void TIBServerOptions::Clear() { *this = TIBServerOptions(); }

void TIBCompareOptions::Assign(const TPersistent &Source) {
  if (const auto *source = dynamic_cast<const TIBCompareOptions *>(&Source))
    UpdateDescriptionMode = source->UpdateDescriptionMode;
  else
    TPersistent::Assign(Source); // a TIBComparerOptions writes its compare part here
}

void TIBCompareOptions::AssignTo(TPersistent &Dest) const {
  if (auto *dest = dynamic_cast<TIBCompareOptions *>(&Dest))
    dest->Assign(*this);
  else
    TPersistent::AssignTo(Dest);
}

void TIBCompareOptions::Clear() { *this = TIBCompareOptions(); }

// Checks the whole class first, then each part class; a source of none of them goes to
// TPersistent::Assign, which asks the source and otherwise refuses.
void TIBComparerOptions::Assign(const TPersistent &Source) {
  if (const auto *whole = dynamic_cast<const TIBComparerOptions *>(&Source)) {
    *this = *whole;
  } else if (const auto *server = dynamic_cast<const TIBServerOptions *>(&Source)) {
    // From a TIBServerOptions only version and dialect change; the comment mode keeps its value.
    SQLServerVersion = server->SQLServerVersion;
    SQLDialect = server->SQLDialect;
  } else if (const auto *compare = dynamic_cast<const TIBCompareOptions *>(&Source)) {
    // From a TIBCompareOptions only the comment mode changes; version and dialect keep theirs.
    UpdateDescriptionMode = compare->UpdateDescriptionMode;
  } else {
    TPersistent::Assign(Source);
  }
}

// The part classes' fields are written directly: calling their Assign would go through
// TPersistent::Assign, which asks this object's AssignTo again.
void TIBComparerOptions::AssignTo(TPersistent &Dest) const {
  if (auto *whole = dynamic_cast<TIBComparerOptions *>(&Dest)) {
    whole->Assign(*this);
  } else if (auto *server = dynamic_cast<TIBServerOptions *>(&Dest)) {
    server->SQLServerVersion = SQLServerVersion;
    server->SQLDialect = SQLDialect;
  } else if (auto *compare = dynamic_cast<TIBCompareOptions *>(&Dest)) {
    compare->UpdateDescriptionMode = UpdateDescriptionMode;
  } else {
    TPersistent::AssignTo(Dest);
  }
}

// Restores all three values of a new object: generation 6.x, dialect 3 and udSysTables.
void TIBComparerOptions::Clear() { *this = TIBComparerOptions(); }

} // namespace vex
