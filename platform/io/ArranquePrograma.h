#pragma once
// What every program of the suite does the same way at start: the runtime folder, and the options
// -h/--help and -v/--version beside its own (an unknown option is an error: exit code 2).

#include <QString>
#include <QStringList>

class QCommandLineParser;

namespace zelto {

//! Exit code of a program for a command line it cannot read (1 is for a run that failed).
constexpr int kSalidaOpcionesInvalidas = 2;

//! Makes sure XDG_RUNTIME_DIR names a folder only this user can reach: left as it is when it does,
//! else "/tmp/zelto-<uid>" (created 0700), the folder the launch hand-off falls back to. Call before the
//! application object exists, so that Qt never warns about an unset or unsafe runtime folder.
void PrepararCarpetaEjecucion();

//! A program without windows (reports, the notification job): PrepararCarpetaEjecucion, and where
//! there is no display, Qt's offscreen platform (fonts and the data module's objects need a GUI
//! application). Call before the application object exists.
void PrepararProgramaSinPantalla();

//! "<program> <version>": what --version prints.
QString VersionPrograma();

//! Adds -h/--help and -v/--version to `parser` and reads `argumentos` (the program name first).
//! Returns the text to print before exiting with 0 for --help or --version, else empty. Throws
//! Exception for an unknown option, a missing value or a positional argument (when `posicionales` is false).
QString LeerOpcionesPrograma(QCommandLineParser &parser, const QStringList &argumentos, bool posicionales = false);

} // namespace zelto
