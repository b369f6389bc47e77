#pragma once
// Mail of the suite: the messages built from the compose window (one to all, or one per record with
// its [FIELD] placeholders filled in), the address checks, the SMTP delivery through libcurl, the
// hand-off to the desktop's mail client (xdg-email) and the log of what was sent.

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <optional>

#include "platform/core/Exceptions.h"

namespace zelto {

class TDataSet;

//! The SMTP server of the user (the user's settings, key "Software\Zelto\Correo"). Never a password:
//! that one is asked for and kept only for the session.
struct TAjustesSmtp
{
    enum class TSeguridad { Ssl, StartTls };
    QString servidor;
    int puerto = 0;
    TSeguridad seguridad = TSeguridad::StartTls;
    QString usuario;
    QString remitente;
    //! Certificates to trust besides the system's (a PEM file); empty: the system's only.
    QString certificados;

    bool Configurado() const { return !servidor.trimmed().isEmpty(); }
    //! The port used: the one set, else 465 for SSL and 587 for STARTTLS.
    int PuertoEfectivo() const;
    static TAjustesSmtp Leer();
    //! Fails with EInOutError when the settings cannot be written.
    void Guardar() const;
};

//! A file attached under the name the receiver sees.
struct TAdjunto
{
    QString archivo;
    QString nombre;
};

struct TMensajeCorreo
{
    QStringList para, copia, oculta;
    QString asunto;
    QString cuerpo;
    QVector<TAdjunto> adjuntos;

    QStringList Destinatarios() const { return para + copia + oculta; }
};

//! The addresses of a typed list: separated by ";" or ",", blanks trimmed, empty ones left out.
QStringList DireccionesDeTexto(const QString &texto);
//! A plain address "local@domain.tld": no blanks, no display names, no characters that would change
//! the SMTP command or a header.
bool DireccionValida(const QString &direccion);
//! The addresses of the messages that are not valid, each once, in order of appearance; "(sin
//! destinatario)" for a message with nobody in To.
QStringList DireccionesInvalidas(const QVector<TMensajeCorreo> &mensajes);

//! The text with each [FIELD] replaced by `valor(FIELD)`; a name `valor` does not know stays as typed.
QString CombinarCampos(const QString &plantilla, const std::function<std::optional<QString>(const QString &)> &valor);
//! The names between brackets that `campos` (upper case) does not hold.
QStringList CamposDesconocidos(const QString &plantilla, const QStringList &campos);
//! One message per record of the dataset, from its first row: subject and body merged with the row's
//! values; the addresses of column `columnaPara` (when named) added to To. The position is restored.
QVector<TMensajeCorreo> MensajesPorRegistro(TDataSet &datos, const TMensajeCorreo &plantilla, const QString &columnaPara);
//! The addresses of a column over all rows, each once (one message to all).
QStringList DireccionesDeColumna(TDataSet &datos, const QString &columna);

//! A message the server refused, with the server's own words.
class ECorreoRechazado : public Exception
{
public:
    using Exception::Exception;
};

//! The message as it goes over the wire (Internet message format, CRLF lines), built by GMime: From, To,
//! Cc (never Bcc), a Subject encoded and folded by RFC 2047, Date, Message-ID; the body as UTF-8
//! quoted-printable text and each attachment in base64 with its name by RFC 2231. Fails with
//! ECorreoRechazado when an attached file cannot be read.
QByteArray MensajeInternet(const TMensajeCorreo &mensaje, const QString &remitente);

//! One SMTP session per message, always encrypted (implicit TLS or STARTTLS required), the server's
//! certificate and name checked.
class TEnvioSmtp
{
public:
    TEnvioSmtp(TAjustesSmtp ajustes, QString clave);
    //! Fails with ECorreoRechazado (the server's reply or the transport's error).
    void Enviar(const TMensajeCorreo &mensaje) const;

private:
    TAjustesSmtp m_ajustes;
    QString m_clave;
};

//! The arguments of xdg-email for a message (attachments included).
QStringList ArgumentosXdgEmail(const TMensajeCorreo &mensaje);
//! Hands the message to the desktop's mail client; fails when xdg-email is missing or fails.
void EntregarXdgEmail(const TMensajeCorreo &mensaje);

//! The send log, "<Zelto root>/Correo/Envios.log": one line per message, tab-separated (date-time,
//! user, result, recipients, subject, error).
class TBitacoraCorreo
{
public:
    static QString Archivo();
    //! Adds a line; the file is rewritten whole (ArchivoSeguro). Fails with EInOutError.
    static void Anotar(const QString &usuario, const TMensajeCorreo &mensaje, const QString &error);
};

//! The messages of one compose window and what became of each: a retry sends only those not yet sent.
class TLoteCorreo
{
public:
    enum class TEstado { Pendiente, Enviado, Fallido };
    struct TResultado
    {
        TEstado estado = TEstado::Pendiente;
        QString error;
    };
    //! `entregar` sends one message (throws on refusal); `avance`, after each, answers whether to go on.
    using TEntrega = std::function<void(const TMensajeCorreo &)>;
    using TAvance = std::function<bool(int indice, const TResultado &)>;

    //! The messages of a new attempt; those already sent by this batch count as sent.
    void Asignar(QVector<TMensajeCorreo> mensajes);
    //! What tells one message from another: addresses, subject, body and attached files' contents.
    static QByteArray Huella(const TMensajeCorreo &mensaje);
    const QVector<TMensajeCorreo> &Mensajes() const { return m_mensajes; }
    const QVector<TResultado> &Resultados() const { return m_resultados; }
    //! Sends every message not yet sent, logging each; the number sent now.
    int Enviar(const TEntrega &entregar, const QString &usuario, const TAvance &avance = {});
    int Fallidos() const;
    bool Completo() const;

private:
    QVector<TMensajeCorreo> m_mensajes;
    QVector<TResultado> m_resultados;
    QSet<QByteArray> m_enviados;
};

} // namespace zelto
