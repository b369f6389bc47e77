#include "platform/core/MotivosSistema.h"

#include <QLocale>
#include <QRegularExpression>
#include <cerrno>
#include <utility>

namespace zelto {

namespace {

struct Traduccion
{
    const char *ingles;
    const char *espanol;
};

// English beginnings (case ignored) and their Spanish words: Qt's own Spanish where its translation
// has the text (a program with the translation loaded gets the same words), ours otherwise.
const Traduccion kTraducciones[] = {
    // The C library (strerror), as Qt's file classes pass it on.
    {"No space left on device", "no queda espacio en el dispositivo"},
    {"Disk quota exceeded", "se agotó la cuota de disco del usuario"},
    {"Permission denied", "permiso denegado"},
    {"Operation not permitted", "operación no permitida"},
    {"Read-only file system", "el sistema de archivos es de solo lectura"},
    {"No such file or directory", "no hay ningún archivo o carpeta con ese nombre"},
    {"Is a directory", "es una carpeta"},
    {"Not a directory", "una parte de la ruta no es una carpeta"},
    {"File exists", "el archivo ya existe"},
    {"File name too long", "el nombre del archivo es demasiado largo"},
    {"File too large", "el archivo es demasiado grande"},
    {"Too many open files", "demasiados archivos abiertos simultáneamente"},
    {"Too many levels of symbolic links", "demasiados enlaces simbólicos encadenados"},
    {"Input/output error", "error de entrada o salida del disco"},
    {"Device or resource busy", "el dispositivo o recurso está ocupado"},
    {"No such device", "no existe el dispositivo"},
    {"Cannot allocate memory", "no hay memoria suficiente"},
    {"Text file busy", "el archivo está en uso"},
    {"Invalid argument", "argumento no válido"},
    // Qt's own texts where its Spanish translation has none.
    {"Existing file", "el archivo existente no es grabable"},
    {"Writing canceled by application", "la escritura se canceló"},
    {"Unknown error", "error desconocido"},
    // SQLite, as Qt's driver passes it on (often followed by "Unable to fetch row" or the like).
    {"database is locked", "la base de datos está bloqueada por otro programa; intente de nuevo en un momento"},
    {"database table is locked", "una tabla de la base de datos está bloqueada por otro programa"},
    {"database or disk is full", "la base de datos o el disco están llenos"},
    {"file is not a database", "el archivo no es una base de datos"},
    {"file is encrypted or is not a database", "el archivo no es una base de datos"},
    {"database disk image is malformed", "la base de datos está dañada"},
    {"unable to open database file", "no se pudo abrir el archivo de la base de datos"},
    {"attempt to write a readonly database", "la base de datos es de solo lectura"},
    {"disk I/O error", "error de entrada o salida del disco"},
    {"out of memory", "no hay memoria suficiente"},
    {"interrupted", "la operación se interrumpió"},
};

} // namespace

QString MotivoEnEspanol(const QString &motivo)
{
    const QString texto = motivo.trimmed();
    if (texto.isEmpty())
        return QStringLiteral("error desconocido");
    for (const Traduccion &t : kTraducciones) {
        const QLatin1String ingles(t.ingles);
        if (texto.startsWith(ingles, Qt::CaseInsensitive))
            return QString::fromUtf8(t.espanol);
    }
    // SQLite names the table or column after its English words.
    static const std::pair<const char *, const char *> kConDetalle[] = {
        {"no such table: ", "no existe la tabla%1"},
        {"no such column: ", "no existe la columna%1"},
        {"UNIQUE constraint failed: ", "ya existe un registro con el mismo valor de%1"},
        {"NOT NULL constraint failed: ", "falta el valor obligatorio de%1"},
        {"FOREIGN KEY constraint failed", "el registro está relacionado con otros datos%1"},
    };
    for (const auto &[ingles, espanol] : kConDetalle) {
        const int at = texto.indexOf(QLatin1String(ingles), 0, Qt::CaseInsensitive);
        if (at < 0)
            continue;
        // The names it lists ("T.A, T.B"), up to the driver's own words after them.
        static const QRegularExpression nombres(QStringLiteral("^[^\\s,]+(?:,\\s*[^\\s,]+)*"));
        const QString detalle = nombres.match(texto.mid(at + int(qstrlen(ingles)))).captured(0);
        return QString::fromUtf8(espanol).arg(detalle.isEmpty() ? QString() : QStringLiteral(" ") + ValorParaMensaje(detalle, 60));
    }
    return texto;
}

QString MotivoConOriginal(const QString &motivo)
{
    const QString original = motivo.trimmed();
    const QString espanol = MotivoEnEspanol(original);
    if (espanol == original || original.isEmpty())
        return espanol;
    return QStringLiteral("%1 (%2)").arg(espanol, ValorParaMensaje(original, 200));
}

QString MotivoDentroDeFrase(const QString &motivo)
{
    // "…: no queda espacio en el dispositivo", not "…: No queda…" (Qt's translation capitalises).
    QString texto = MotivoEnEspanol(motivo);
    if (texto.size() > 1 && texto.at(0).isUpper() && texto.at(1).isLower())
        texto[0] = texto.at(0).toLower();
    return texto;
}

QString MotivoDeErrno(int numero)
{
    switch (numero) {
    case ENOSPC: return MotivoEnEspanol(QStringLiteral("No space left on device"));
    case EDQUOT: return MotivoEnEspanol(QStringLiteral("Disk quota exceeded"));
    case EACCES: return MotivoEnEspanol(QStringLiteral("Permission denied"));
    case EPERM: return MotivoEnEspanol(QStringLiteral("Operation not permitted"));
    case EROFS: return MotivoEnEspanol(QStringLiteral("Read-only file system"));
    case ENOENT: return MotivoEnEspanol(QStringLiteral("No such file or directory"));
    case EISDIR: return MotivoEnEspanol(QStringLiteral("Is a directory"));
    case ENOTDIR: return MotivoEnEspanol(QStringLiteral("Not a directory"));
    case EEXIST: return MotivoEnEspanol(QStringLiteral("File exists"));
    case ENAMETOOLONG: return MotivoEnEspanol(QStringLiteral("File name too long"));
    case EFBIG: return MotivoEnEspanol(QStringLiteral("File too large"));
    case EMFILE: return MotivoEnEspanol(QStringLiteral("Too many open files"));
    case ELOOP: return MotivoEnEspanol(QStringLiteral("Too many levels of symbolic links"));
    case EIO: return MotivoEnEspanol(QStringLiteral("Input/output error"));
    case ENOMEM: return MotivoEnEspanol(QStringLiteral("Cannot allocate memory"));
    default: return QStringLiteral("error del sistema %1").arg(numero);
    }
}

QString ValorParaMensaje(const QString &valor, int maximo)
{
    QString texto = valor;
    texto.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (maximo < 1 || texto.size() <= maximo)
        return texto;
    // Never half a surrogate pair.
    int corte = maximo;
    if (texto.at(corte - 1).isHighSurrogate())
        --corte;
    return texto.left(corte) + QStringLiteral("… (%1 caracteres)").arg(QLocale(QLocale::Spanish, QLocale::Colombia).toString(qlonglong(valor.size())));
}

} // namespace zelto
