/*
 * Keeps the contents of an INI file in memory, through SimpleIni, in step with the file on disk.
 * Reading a value first compares the file's size and time with the stamp of the last load or save
 * and loads again when they differ, so even const reads may replace what is held. Writes go
 * through Data::Change, which refreshes, applies the change, turns the result into bytes in the
 * encoding and line ends found, and replaces the whole file. A file that exists but cannot be read
 * gives defaults, like a missing one, but writes to it are refused.
 */
#include "platform/io/IniFile.h"

#include "platform/core/Exceptions.h"
#include "platform/core/Formatting.h"
#include "platform/io/ArchivoSeguro.h"
#include "platform/io/Cp1252.h"
#include "platform/io/ZeltoPaths.h"

#define SI_CONVERT_ICU
#include <SimpleIni.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <functional>
#include <string>

namespace zelto {

namespace {

using Ini = CSimpleIniW;

// The pointer reaches into the QString's own buffer and is good only while that string lives. A
// temporary, as in u(Trim(section)), lasts to the end of the whole call, but the result must not
// outlive it.
const UChar *u(const QString &text) { return reinterpret_cast<const UChar *>(text.utf16()); }
QString q(const UChar *text) { return text ? QString::fromUtf16(reinterpret_cast<const char16_t *>(text)) : QString(); }

//! Windows reads a value enclosed in a pair of quotes without them.
QString unquoted(const QString &value)
{
    // The size test leaves a lone quote as it is, since its front and back are the same character.
    // One pair comes off: ""a"" still reads with its inner quotes.
    if (value.size() >= 2 && value.front() == value.back()
        && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')))
        return value.mid(1, value.size() - 2);
    return value;
}

const QByteArray kBom("\xEF\xBB\xBF");

//! What the file looked like when this object last read or wrote it.
struct FileStamp
{
    bool exists = false;
    // Size and time keep these defaults for a missing file, so two such stamps are equal and the
    // absence is not loaded again each time.
    qint64 size = -1;
    QDateTime modified;

    static FileStamp Of(const QString &path)
    {
        QFileInfo info(path);
        info.setCaching(false);
        FileStamp s;
        s.exists = info.exists();
        if (s.exists) {
            s.size = info.size();
            s.modified = info.lastModified();
        }
        return s;
    }
    bool operator==(const FileStamp &o) const { return exists == o.exists && size == o.size && modified == o.modified; }
};

} // namespace

struct TIniFile::Data
{
    QString path;
    Ini ini{true, true, false};  // UTF-8 inside, duplicate keys kept (the first wins), no multi-line values
    TEncoding encoding = TEncoding::Utf8;
    bool crlf = false;
    bool unreadable = false;     // the file exists but could not be read: never overwrite it
    bool ownerOnly = false;
    FileStamp stamp;
    bool loaded = false;

    void Load()
    {
        ini.Reset();
        ini.SetSpaces(false);
        encoding = TEncoding::Utf8;
        crlf = false;
        unreadable = false;
        // Taken before the bytes are read: if another writer changes the file in between, this
        // stamp is already old and the next Refresh reads again.
        stamp = FileStamp::Of(path);
        loaded = true;
        if (!stamp.exists)
            return;
        QFile file(path);
        // A FIFO or a device is no settings file: opening one would block or read without end.
        if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
            unreadable = true;
            return;
        }
        QByteArray bytes = file.readAll();
        // The signature is tested first, then validity. An á stored as the single byte E1 before
        // an ASCII letter is not valid UTF-8, so that file is taken as 1252; plain ASCII counts as
        // UTF-8.
        if (bytes.startsWith(kBom)) {
            encoding = TEncoding::Utf8Bom;
            bytes.remove(0, kBom.size());
        } else if (!IsValidUtf8(bytes)) {
            encoding = TEncoding::Cp1252;
            bytes = DecodeCp1252(bytes).toUtf8();
        }
        // One CRLF anywhere is enough: a file with mixed line ends is written back with CRLF
        // throughout.
        crlf = bytes.contains("\r\n");
        if (ini.LoadData(bytes.constData(), static_cast<size_t>(bytes.size())) < 0) {
            ini.Reset();
            unreadable = true;
        }
    }

    void Refresh()
    {
        if (!loaded || !(FileStamp::Of(path) == stamp))
            Load();
    }

    QByteArray Bytes()
    {
        std::string text;
        ini.Save(text, false);
        QByteArray bytes = QByteArray::fromStdString(text);
        if (crlf) {
            // Down to LF first, so a CRLF already in the text does not become CR CR LF.
            bytes.replace("\r\n", "\n");
            bytes.replace("\n", "\r\n");
        }
        if (encoding == TEncoding::Cp1252) {
            QByteArray narrow;
            // Kept in 1252 only when it reads back as the same text: bytes that begin like the UTF-8
            // signature, or happen to be valid UTF-8, would be read as UTF-8 next time.
            const auto leidoComoUtf8 = [](const QByteArray &b) {
                // Pure ASCII gives false, as it reads the same in both encodings. "Ã©" gives true:
                // in 1252 it is C3 A9, which would come back as "é".
                return b.startsWith(kBom)
                    || (IsValidUtf8(b) && std::any_of(b.cbegin(), b.cend(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }));
            };
            if (EncodeCp1252(QString::fromUtf8(bytes), narrow) && !leidoComoUtf8(narrow))
                return narrow;
            // A character 1252 has no byte for, or bytes that would read back otherwise: UTF-8 keeps the text.
            encoding = TEncoding::Utf8;
        }
        return encoding == TEncoding::Utf8Bom ? kBom + bytes : bytes;
    }

    [[noreturn]] void Fail(const QString &why)
    {
        throw EInOutError(MensajeEscrituraFallida(path, why));
    }

    void Save()
    {
        ComprobarDestinoArchivo(path);
        if (unreadable)
            Fail(QStringLiteral("no se pudo leer su contenido actual"));
        const QFileInfo info(path);
        if (!QDir().mkpath(info.absolutePath()))
            Fail(QStringLiteral("no se pudo crear la carpeta"));
        EscribirArchivoCompleto(path, Bytes(),
                                ownerOnly ? QFileDevice::ReadOwner | QFileDevice::WriteOwner : QFileDevice::Permissions());
        if (ownerOnly)
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // Without the new stamp the next Refresh would take this write for another program's and
        // load the file again.
        stamp = FileStamp::Of(path);
    }

    //! Applies a change and writes it; on failure what the object holds is read again from the file.
    void Change(const std::function<void(Ini &)> &change)
    {
        ComprobarDestinoArchivo(path);
        // Puts the change on top of what other writers saved, instead of overwriting it with an
        // older copy.
        Refresh();
        if (unreadable)
            Fail(QStringLiteral("no se pudo leer su contenido actual"));
        change(ini);
        try {
            Save();
        } catch (...) {
            Load();
            throw;
        }
    }

    QStringList Keys(const QString &section)
    {
        Refresh();
        Ini::TNamesDepend names;
        ini.GetAllKeys(u(Trim(section)), names);
        names.sort(Ini::Entry::LoadOrder());
        QStringList keys;
        for (const auto &entry : names)
            keys << q(entry.pItem);
        return keys;
    }
};

TIniFile::TIniFile(const QString &fileName) : d(std::make_unique<Data>())
{
    d->path = ZeltoPaths::Resolve(fileName);
}

TIniFile::~TIniFile() = default;

QString TIniFile::FileName() const { return d->path; }

TIniFile::TEncoding TIniFile::Encoding() const
{
    d->Refresh();
    return d->encoding;
}

void TIniFile::SetOwnerOnly(bool ownerOnly) { d->ownerOnly = ownerOnly; }

QString TIniFile::ReadString(const QString &section, const QString &ident, const QString &def) const
{
    d->Refresh();
    const UChar *value = d->ini.GetValue(u(Trim(section)), u(Trim(ident)), nullptr);
    // Null means the key is absent. A key with nothing after its "=" gives an empty string, not
    // `def`.
    return value ? unquoted(q(value)) : def;
}

int TIniFile::ReadInteger(const QString &section, const QString &ident, int def) const
{
    return StrToIntDef(ReadString(section, ident, QString()), def);
}

bool TIniFile::ReadBool(const QString &section, const QString &ident, bool def) const
{
    // The default travels as 1 or 0 and so survives a value that is not an integer: "2" is true,
    // "0" is false, "yes" gives `def`.
    return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

double TIniFile::ReadFloat(const QString &section, const QString &ident, double def) const
{
    double value = def;
    return TryStrToFloat(ReadString(section, ident, QString()), value) ? value : def;
}

TDateTime TIniFile::ReadDateTime(const QString &section, const QString &ident, TDateTime def) const
{
    TDateTime value = def;
    return TryStrToDateTime(ReadString(section, ident, QString()), value) ? value : def;
}

void TIniFile::WriteString(const QString &section, const QString &ident, const QString &value)
{
    const QString s = Trim(section), k = Trim(ident);
    // A line break in the value would start a new line of the file, a "]" would close the section
    // name early and a "=" would end the key early, so the value would read back differently.
    if (k.isEmpty() || value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r'))
        || s.contains(QLatin1Char(']')) || k.contains(QLatin1Char('=')))
        throw EInOutError(QStringLiteral("No fue posible escribir el archivo \"%1\": la clave \"%2\" de la sección \"%3\" "
                                         "o su valor no caben en un archivo INI.")
                              .arg(QDir::toNativeSeparators(d->path), ident, section));
    // An existing key keeps its spelling, as Windows keeps it.
    QString key = k;
    for (const QString &existing : d->Keys(s)) {
        if (existing.compare(k, Qt::CaseInsensitive) == 0)
            key = existing;
    }
    // The final true replaces all duplicates of the key. Without it SimpleIni, set here to keep
    // duplicates, would add another entry and the old first one would go on being read.
    d->Change([&](Ini &ini) { ini.SetValue(u(s), u(key), u(value), nullptr, true); });
}

void TIniFile::WriteInteger(const QString &section, const QString &ident, int value)
{
    WriteString(section, ident, IntToStr(value));
}

void TIniFile::WriteBool(const QString &section, const QString &ident, bool value)
{
    WriteString(section, ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TIniFile::WriteFloat(const QString &section, const QString &ident, double value)
{
    WriteString(section, ident, FloatToStr(value));
}

void TIniFile::WriteDateTime(const QString &section, const QString &ident, TDateTime value)
{
    WriteString(section, ident, DateTimeToStr(value));
}

QStringList TIniFile::ReadSection(const QString &section) const { return d->Keys(section); }

QStringList TIniFile::ReadSections() const
{
    d->Refresh();
    Ini::TNamesDepend names;
    d->ini.GetAllSections(names);
    names.sort(Ini::Entry::LoadOrder());
    QStringList sections;
    for (const auto &entry : names)
        sections << q(entry.pItem);
    return sections;
}

QStringList TIniFile::ReadSectionValues(const QString &section) const
{
    QStringList lines;
    // Values pass through ReadString, so they are listed without enclosing quotes. A duplicated
    // key appears once, with its first value.
    for (const QString &key : d->Keys(section))
        lines << key + QLatin1Char('=') + ReadString(section, key, QString());
    return lines;
}

bool TIniFile::SectionExists(const QString &section) const
{
    d->Refresh();
    return d->ini.GetSection(u(Trim(section))) != nullptr;
}

bool TIniFile::ValueExists(const QString &section, const QString &ident) const
{
    d->Refresh();
    return d->ini.GetValue(u(Trim(section)), u(Trim(ident)), nullptr) != nullptr;
}

void TIniFile::EraseSection(const QString &section)
{
    // Nothing to erase means no write: the file is neither created nor rewritten.
    if (!SectionExists(section))
        return;
    d->Change([&](Ini &ini) { ini.Delete(u(Trim(section)), nullptr, true); });
}

void TIniFile::DeleteKey(const QString &section, const QString &ident)
{
    if (!ValueExists(section, ident))
        return;
    // The false keeps the section's header even when its last key goes.
    d->Change([&](Ini &ini) { ini.Delete(u(Trim(section)), u(Trim(ident)), false); });
}

void TIniFile::UpdateFile()
{
    d->Refresh();
    Ini::TNamesDepend sections;
    d->ini.GetAllSections(sections);
    if (!d->stamp.exists && sections.empty())
        return;  // nothing to keep: no empty file appears
    d->Change([](Ini &) {});
}

} // namespace zelto
