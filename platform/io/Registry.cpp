/*
 * Keeps registry-style keys and values in an INI file, where a cleaned key path is the section and
 * a value name is the key inside it. Lookups by key go through Absolute, which resolves a path
 * against the open key, while values are read, written and deleted only in the key that OpenKey
 * last set. Without an open key, reads give empty or false results, but WriteString throws.
 */
#include "platform/io/Registry.h"

#include "platform/core/Exceptions.h"
#include "platform/io/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace zelto {

namespace {

// Brings a path to the one spelling used as a section name: "/Software// Zelto \" gives
// "Software\Zelto".
QString cleanKey(const QString &key)
{
    QStringList parts = QString(key).replace(QLatin1Char('/'), QLatin1Char('\\')).split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    for (QString &part : parts)
        part = part.trimmed();
    // Parts made only of spaces become empty in the trim above, after the split has already
    // skipped empty ones.
    parts.removeAll(QString());
    return parts.join(QLatin1Char('\\'));
}

} // namespace

TRegistry::TRegistry()
{
    const QString path = FileName();
    const QString folder = QFileInfo(path).absolutePath();
    if (QDir().mkpath(folder))
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    m_file = std::make_unique<TIniFile>(path);
    m_file->SetOwnerOnly(true);
}

TRegistry::~TRegistry() = default;

QString TRegistry::FileName()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative value is ignored like an unset one, so the file does not move with the working
    // directory.
    if (config.isEmpty() || QDir::isRelativePath(config))
        config = QDir::home().filePath(QStringLiteral(".config"));
    return QDir(config).filePath(QStringLiteral("zelto/registry.ini"));
}

QString TRegistry::Absolute(const QString &key) const
{
    const QString trimmed = key.trimmed();
    // With "Software\Zelto" open, "Forms" gives "Software\Zelto\Forms" and "\Forms" gives "Forms".
    if (trimmed.startsWith(QLatin1Char('\\')) || !m_open || m_current.isEmpty())
        return cleanKey(trimmed);
    return cleanKey(m_current + QLatin1Char('\\') + trimmed);
}

bool TRegistry::KeyExists(const QString &key) const
{
    return m_file->SectionExists(Absolute(key));
}

bool TRegistry::OpenKey(const QString &key, bool canCreate)
{
    const QString path = Absolute(key);
    // A failure here leaves the key that was open before still open.
    if (path.isEmpty() || (!canCreate && !m_file->SectionExists(path)))
        return false;
    m_current = path;
    m_open = true;
    return true;
}

void TRegistry::CloseKey()
{
    m_current.clear();
    m_open = false;
}

QString TRegistry::CurrentPath() const { return m_current; }

bool TRegistry::ValueExists(const QString &name) const
{
    return m_open && m_file->ValueExists(m_current, name);
}

QString TRegistry::ReadString(const QString &name) const
{
    return m_open ? m_file->ReadString(m_current, name, QString()) : QString();
}

void TRegistry::WriteString(const QString &name, const QString &value)
{
    if (!m_open)
        throw EInOutError(QStringLiteral("No fue posible escribir el valor \"%1\" del registro: no hay una clave abierta.").arg(name));
    // Quoted so that a value that itself starts and ends with a quote reads back as written.
    m_file->WriteString(m_current, name, QLatin1Char('"') + value + QLatin1Char('"'));
}

bool TRegistry::DeleteValue(const QString &name)
{
    if (!ValueExists(name))
        return false;
    m_file->DeleteKey(m_current, name);
    return true;
}

bool TRegistry::DeleteKey(const QString &key)
{
    const QString path = Absolute(key);
    if (path.isEmpty() || !m_file->SectionExists(path))
        return false;
    m_file->EraseSection(path);
    // Erasing the open key also closes it, so a later WriteString throws rather than bringing the
    // section back.
    if (path.compare(m_current, Qt::CaseInsensitive) == 0)
        CloseKey();
    return true;
}

} // namespace zelto
