#pragma once
// A real SMTP server for a test, on the loopback address: Debian's aiosmtpd running
// suite/siblings/servidor_smtp.py with a certificate made here by openssl (TLS required before the
// login nomina/s3creta; RCPT to rechazado@... refused with 550). Each message received is read back
// as the JSON the script wrote.

#include "suite/siblings/ZOpCorreo/Correo.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QVector>

namespace zelto::test {

inline const QString kPython = QStringLiteral("/usr/bin/python3");

inline bool HayAiosmtpd()
{
    return QProcess::execute(kPython, {QStringLiteral("-c"), QStringLiteral("import aiosmtpd")}) == 0;
}

//! One SMTP server for one test: "starttls", "ssl" or "plano" (no TLS at all).
class ServidorSmtp
{
public:
    ServidorSmtp(const QString &carpeta, const QString &modo) : m_salida(carpeta + QStringLiteral("/recibidos-") + modo)
    {
        QDir().mkpath(m_salida);
        m_certificado = carpeta + QStringLiteral("/cert.pem");
        const QString llave = carpeta + QStringLiteral("/key.pem");
        if (!QFile::exists(m_certificado)) {
            QProcess openssl;
            openssl.start(QStringLiteral("openssl"),
                          {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", llave, "-out", m_certificado, "-days", "1",
                           "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
            openssl.waitForFinished(60000);
        }
        m_proceso.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_proceso.start(kPython, {test::sourceFile(QStringLiteral("suite/siblings/servidor_smtp.py")), m_certificado, llave, m_salida, modo});
        while (m_proceso.waitForReadyRead(10000)) {
            const QByteArray linea = m_proceso.readLine().trimmed();
            if (linea.startsWith("PUERTO ")) {
                m_puerto = linea.mid(7).toInt();
                break;
            }
        }
    }
    ~ServidorSmtp()
    {
        m_proceso.kill();
        m_proceso.waitForFinished(5000);
    }
    int Puerto() const { return m_puerto; }
    const QString &Certificado() const { return m_certificado; }
    QVector<QJsonObject> Recibidos() const
    {
        QVector<QJsonObject> lista;
        QDir d(m_salida);
        for (const QString &n : d.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
            QFile f(d.filePath(n));
            f.open(QIODevice::ReadOnly);
            lista << QJsonDocument::fromJson(f.readAll()).object();
        }
        return lista;
    }
    TAjustesSmtp Ajustes(TAjustesSmtp::TSeguridad seguridad) const
    {
        TAjustesSmtp a;
        a.servidor = QStringLiteral("127.0.0.1");
        a.puerto = m_puerto;
        a.seguridad = seguridad;
        a.usuario = QStringLiteral("nomina");
        a.remitente = QStringLiteral("nomina@zelto.example");
        a.certificados = m_certificado;
        return a;
    }

private:
    QProcess m_proceso;
    QString m_salida, m_certificado;
    int m_puerto = 0;
};

} // namespace zelto::test
