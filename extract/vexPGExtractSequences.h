#pragma once
// Sequences, read from the catalogs, with the column that owns each one.

namespace vex {

class TPGDBExtract;

// Sequences; one warning names those whose current value the role may not read.
void ExtractSequences(TPGDBExtract &aRun);

} // namespace vex
