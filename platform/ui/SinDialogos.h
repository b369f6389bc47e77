#pragma once
// For programs that run without anyone at the screen (zelto-report, the benchmarks): a window that
// would wait for a click (a modal dialog, a message box) is not waited on. Its title and texts go to
// the standard error output and the program ends with exit code 1 at once.

namespace zelto {

//! Installs the guard on the running QApplication; from then on, for the whole run.
void NoEsperarDialogos(const char *programa);

} // namespace zelto
