/*
 * Logs a missing variable once per record, using a mutable flag so that const reads can report
 * too.
 */
#include "havrik/core/variable_reference.h"

#include "havrik/core/dlog.h"

namespace havrik {

void VariableReference::ReportMissingVariable() const {
  if (reportedMissing_) return;
  reportedMissing_ = true;
  DLog::Error("A reference uses a variable but none is assigned; its constant stands in", DLog::Level::Critical,
              "Havrik");
}

}  // namespace havrik
