#pragma once
// TRegistry: the current user's registry, kept as a private INI file in the user's settings folder
// ($XDG_CONFIG_HOME/zelto/registry.ini, readable by its owner only). A key path ("Software\Zelto")
// is a section; its values are the section's keys.

#include <QString>
#include <memory>

namespace zelto {

class TIniFile;

class TRegistry
{
public:
    TRegistry();
    ~TRegistry();
    TRegistry(const TRegistry &) = delete;
    TRegistry &operator=(const TRegistry &) = delete;

    //! The file that holds the current user's registry.
    static QString FileName();

    //! A key exists once a value was written under it.
    bool KeyExists(const QString &key) const;
    //! Opens `key` (relative to the open key unless it starts with "\"). A key that does not exist is
    //! opened only with `canCreate`; it appears in the file with its first value.
    bool OpenKey(const QString &key, bool canCreate);
    void CloseKey();
    //! The open key's path, without the leading "\"; empty when none is open.
    QString CurrentPath() const;

    bool ValueExists(const QString &name) const;
    //! The value as text; empty when the value does not exist or no key is open.
    QString ReadString(const QString &name) const;
    //! Fails with EInOutError when no key is open or the file cannot be written.
    void WriteString(const QString &name, const QString &value);
    //! Whether the value existed.
    bool DeleteValue(const QString &name);
    //! Removes a key and its values.
    bool DeleteKey(const QString &key);

private:
    QString Absolute(const QString &key) const;

    std::unique_ptr<TIniFile> m_file;
    QString m_current;
    bool m_open = false;
};

} // namespace zelto
