#pragma once
// Text search dictionaries and configurations made by users, read from the catalog.

namespace vex {

class TPGDBExtract;

void ExtractTextSearchDictionaries(TPGDBExtract &aRun);
void ExtractTextSearchConfigurations(TPGDBExtract &aRun);

} // namespace vex
