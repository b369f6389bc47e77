#pragma once
// TIniFile: a Windows INI file with the semantics the system relies on. Sections and keys are
// case-insensitive, the first of duplicate keys wins, a section lists its keys in file order, a
// value enclosed in a pair of quotes reads without them, a missing file reads as empty. Files written
// on Windows (code page 1252) and UTF-8 files both read correctly, and a write keeps the encoding and
// line ends found. Every write reaches the file at once, as on Windows; a file changed by another
// writer is read again before the next operation.

#include "platform/core/DateTime.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace zelto {

class TIniFile
{
public:
    enum class TEncoding { Utf8, Utf8Bom, Cp1252 };

    //! `fileName` is a path of the system ("C:\Zelto\Version\Textos.ini", mapped under the Zelto root)
    //! or of this machine. Fails with EInOutError only for a path that leaves the Zelto root.
    explicit TIniFile(const QString &fileName);
    ~TIniFile();
    TIniFile(const TIniFile &) = delete;
    TIniFile &operator=(const TIniFile &) = delete;

    //! The file on this machine.
    QString FileName() const;
    //! The encoding found (UTF-8 for a file that does not exist yet).
    TEncoding Encoding() const;
    //! Files holding private values are written readable by their owner only (0600).
    void SetOwnerOnly(bool ownerOnly);

    QString ReadString(const QString &section, const QString &ident, const QString &def) const;
    //! A decimal or "0x" hexadecimal integer; anything else gives `def`.
    int ReadInteger(const QString &section, const QString &ident, int def) const;
    //! An integer other than 0 is true; a value that is not an integer gives `def`.
    bool ReadBool(const QString &section, const QString &ident, bool def) const;
    //! A number with the session's decimal separator; anything else gives `def`.
    double ReadFloat(const QString &section, const QString &ident, double def) const;
    //! A date-time in the session's short date format; anything else gives `def`.
    TDateTime ReadDateTime(const QString &section, const QString &ident, TDateTime def) const;

    //! Fails with EInOutError "No fue posible escribir ..." when the file cannot be written; the file and
    //! what this object reads stay as they were.
    void WriteString(const QString &section, const QString &ident, const QString &value);
    void WriteInteger(const QString &section, const QString &ident, int value);
    void WriteBool(const QString &section, const QString &ident, bool value);
    void WriteFloat(const QString &section, const QString &ident, double value);
    void WriteDateTime(const QString &section, const QString &ident, TDateTime value);

    //! The keys of the section, each once, in file order.
    QStringList ReadSection(const QString &section) const;
    //! The sections, in file order.
    QStringList ReadSections() const;
    //! "key=value" for each key of the section, in file order.
    QStringList ReadSectionValues(const QString &section) const;
    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &ident) const;

    void EraseSection(const QString &section);
    void DeleteKey(const QString &section, const QString &ident);
    //! Writes the file as this object holds it (every write already does).
    void UpdateFile();

private:
    struct Data;
    std::unique_ptr<Data> d;
};

} // namespace zelto
