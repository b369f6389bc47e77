#pragma once
// A program of the desktop stood in for by a shell script: written under the test's own folder and
// found first on PATH for as long as the object lives (the old PATH comes back at its end).

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

namespace zelto::test {

class ProgramaSustituto
{
public:
    //! `guion`: the script's lines after "#!/bin/sh".
    ProgramaSustituto(const QString &carpeta, const QString &nombre, const QString &guion) : m_path(qgetenv("PATH"))
    {
        QFile f(QDir(carpeta).filePath(nombre));
        m_listo = f.open(QIODevice::WriteOnly) && f.write(QStringLiteral("#!/bin/sh\n%1").arg(guion).toUtf8()) > 0
                  && f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("PATH", QFile::encodeName(carpeta) + ":" + m_path);
    }
    ~ProgramaSustituto() { qputenv("PATH", m_path); }
    ProgramaSustituto(const ProgramaSustituto &) = delete;
    ProgramaSustituto &operator=(const ProgramaSustituto &) = delete;

    //! The script is written and may be run.
    bool Listo() const { return m_listo; }

private:
    QByteArray m_path;
    bool m_listo = false;
};

} // namespace zelto::test
