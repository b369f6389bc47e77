#include "suite/siblings/ZOpCorreo/Correo.h"

#include "platform/io/ArchivoSeguro.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/io/Registry.h"
#include "platform/io/ZeltoPaths.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QUuid>

#include <curl/curl.h>
// GLib names struct members "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gmime/gmime.h>
#pragma pop_macro("signals")

#include <cstring>
#include <memory>

namespace zelto {

namespace {

const QString kClaveAjustes = QStringLiteral("\\Software\\Zelto\\Correo");

//! The dataset's position and controls, given back at the end of a walk over its rows.
class RecorridoFilas
{
public:
    // The position is saved here, so the object has to exist before the walk calls First().
    explicit RecorridoFilas(TDataSet &d) : m_d(d), m_marca(d.GetBookmark()) { m_d.DisableControls(); }
    ~RecorridoFilas()
    {
        // Runs also when the walk ends by an exception, so the controls do not stay disabled. If
        // the bookmark is no longer valid, the cursor stays where the walk left it.
        if (m_d.BookmarkValid(m_marca))
            m_d.GotoBookmark(m_marca);
        m_d.EnableControls();
    }

private:
    TDataSet &m_d;
    TBookmark m_marca;
};

// Takes the display text, so values merge as the field formats them. A missing field and an empty
// one both give an empty text; a caller that must tell them apart asks FindField first.
QString ValorDeCampo(TDataSet &datos, const QString &nombre)
{
    TField *campo = datos.FindField(nombre);
    return campo ? campo->DisplayText().trimmed() : QString();
}

struct CurlLibre
{
    void operator()(CURL *c) const { curl_easy_cleanup(c); }
};
//! A GMime object let go with its last reference.
struct ObjetoLibre
{
    void operator()(void *o) const { g_object_unref(o); }
};
template <class T>
using Objeto = std::unique_ptr<T, ObjetoLibre>;

//! The message's bytes handed to libcurl as it asks for them.
struct Lectura
{
    const QByteArray *datos = nullptr;
    qsizetype posicion = 0;
};

size_t LeerMensaje(char *destino, size_t tamano, size_t cuenta, void *lectura)
{
    auto *l = static_cast<Lectura *>(lectura);
    const qsizetype n = std::min<qsizetype>(qsizetype(tamano * cuenta), l->datos->size() - l->posicion);
    std::memcpy(destino, l->datos->constData() + l->posicion, size_t(n));
    l->posicion += n;
    return size_t(n);
}
struct ListaLibre
{
    void operator()(curl_slist *l) const { curl_slist_free_all(l); }
};

//! The server's last reply lines, for the message shown on a refusal.
int AnotarRespuesta(CURL *, curl_infotype tipo, char *datos, size_t largo, void *destino)
{
    // libcurl reports the server's SMTP replies as incoming headers; other traffic, such as the
    // data sent, is ignored.
    if (tipo == CURLINFO_HEADER_IN) {
        auto *respuestas = static_cast<QStringList *>(destino);
        // The buffer is not null-terminated, so its length has to bound the conversion.
        const QString linea = QString::fromUtf8(datos, qsizetype(largo)).trimmed();
        if (!linea.isEmpty())
            respuestas->append(linea);
        // Drops the oldest lines, keeping the 20 latest, since the refusal is looked for from the
        // end.
        while (respuestas->size() > 20)
            respuestas->removeFirst();
    }
    // libcurl requires this callback to return 0.
    return 0;
}

void Agregar(std::unique_ptr<curl_slist, ListaLibre> &lista, const QByteArray &linea)
{
    // On failure the old list is untouched and still owned by `lista`, so the throw leaks nothing.
    // On success the result is the head of the list, the same pointer as before unless it was
    // empty; it must be released before the reset, or the reset would free the nodes just
    // extended. The text is copied, so a temporary will do.
    curl_slist *nueva = curl_slist_append(lista.get(), linea.constData());
    if (!nueva)
        throw std::bad_alloc();
    (void)lista.release();
    lista.reset(nueva);
}

} // namespace

// ---- Settings ------------------------------------------------------------------------------------

int TAjustesSmtp::PuertoEfectivo() const
{
    if (puerto > 0)
        return puerto;
    return seguridad == TSeguridad::Ssl ? 465 : 587;
}

TAjustesSmtp TAjustesSmtp::Leer()
{
    TAjustesSmtp a;
    TRegistry reg;
    // With no key to open, the defaults stand: no server, so Configurado() is false, port 0 and
    // STARTTLS.
    if (!reg.OpenKey(kClaveAjustes, false))
        return a;
    a.servidor = reg.ReadString(QStringLiteral("Servidor")).trimmed();
    bool ok = false;
    const int puerto = reg.ReadString(QStringLiteral("Puerto")).trimmed().toInt(&ok);
    // Text that is not a number from 1 to 65535 counts as no port set: "70000" gives 0, and
    // PuertoEfectivo() then answers 465 or 587.
    a.puerto = ok && puerto > 0 && puerto < 65536 ? puerto : 0;
    // Anything other than "SSL" in any letter case, a blank value included, means STARTTLS.
    a.seguridad = reg.ReadString(QStringLiteral("Seguridad")).trimmed().compare(QLatin1String("SSL"), Qt::CaseInsensitive) == 0
                      ? TSeguridad::Ssl
                      : TSeguridad::StartTls;
    a.usuario = reg.ReadString(QStringLiteral("Usuario")).trimmed();
    a.remitente = reg.ReadString(QStringLiteral("Remitente")).trimmed();
    a.certificados = reg.ReadString(QStringLiteral("Certificados")).trimmed();
    return a;
}

void TAjustesSmtp::Guardar() const
{
    TRegistry reg;
    if (!reg.OpenKey(kClaveAjustes, true))
        throw EInOutError(QStringLiteral("No fue posible guardar la configuración del correo."));
    reg.WriteString(QStringLiteral("Servidor"), servidor.trimmed());
    // Port 0 is stored as an empty text, which Leer() turns back into 0, so "use the default"
    // survives saving and reading.
    reg.WriteString(QStringLiteral("Puerto"), puerto > 0 ? QString::number(puerto) : QString());
    reg.WriteString(QStringLiteral("Seguridad"), seguridad == TSeguridad::Ssl ? QStringLiteral("SSL") : QStringLiteral("STARTTLS"));
    reg.WriteString(QStringLiteral("Usuario"), usuario.trimmed());
    reg.WriteString(QStringLiteral("Remitente"), remitente.trimmed());
    reg.WriteString(QStringLiteral("Certificados"), certificados.trimmed());
}

// ---- Addresses and merge -------------------------------------------------------------------------

QStringList DireccionesDeTexto(const QString &texto)
{
    QStringList lista;
    for (const QString &parte : texto.split(QRegularExpression(QStringLiteral("[;,]")), Qt::SkipEmptyParts)) {
        const QString d = parte.trimmed();
        // SkipEmptyParts leaves parts made of blanks: "a; ,b" splits into "a", " " and "b", and
        // the middle one is dropped here.
        if (!d.isEmpty())
            lista << d;
    }
    return lista;
}

bool DireccionValida(const QString &direccion)
{
    // The usual shape of an address; anything that could end an SMTP command or a header is refused.
    static const QRegularExpression forma(QStringLiteral(
        "^[A-Za-z0-9.!#$%&'*+/=?^_`{|}~-]+@[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?)+$"));
    // The pattern asks for at least two domain labels, so "localhost" alone fails, and each label
    // has 1 to 63 characters with no hyphen at either end.
    if (direccion.size() > 254 || !forma.match(direccion).hasMatch())
        return false;
    // Rules the pattern does not express: at most 64 characters before the "@", with no dot first,
    // last or doubled. The pattern admits a single "@", so the first one found is the separator.
    const QString local = direccion.left(direccion.indexOf(QLatin1Char('@')));
    return local.size() <= 64 && !local.startsWith(QLatin1Char('.')) && !local.endsWith(QLatin1Char('.'))
           && !local.contains(QLatin1String(".."));
}

QStringList DireccionesInvalidas(const QVector<TMensajeCorreo> &mensajes)
{
    QStringList malas;
    for (const TMensajeCorreo &m : mensajes) {
        // Only To counts here: a message addressed just through Cc or Bcc is reported as well.
        if (m.para.isEmpty() && !malas.contains(QStringLiteral("(sin destinatario)")))
            malas << QStringLiteral("(sin destinatario)");
        for (const QString &d : m.Destinatarios())
            if (!DireccionValida(d) && !malas.contains(d))
                malas << d;
    }
    return malas;
}

QString CombinarCampos(const QString &plantilla, const std::function<std::optional<QString>(const QString &)> &valor)
{
    // Only letters, digits and "_" make a name, so "[see below]" stays plain text.
    static const QRegularExpression marca(QStringLiteral("\\[([A-Za-z0-9_]+)\\]"));
    QString salida;
    qsizetype desde = 0;
    auto it = marca.globalMatch(plantilla);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // `desde` is the end of the previous marker. In "Hola [nombre]!" the marker spans 5 to 13:
        // "Hola " is copied, `valor` is asked for "NOMBRE", and the "!" at 13 is added after the
        // loop. Inserted values are not scanned again, so brackets inside a value stay as they
        // are.
        salida += plantilla.mid(desde, m.capturedStart() - desde);
        const std::optional<QString> v = valor(m.captured(1).toUpper());
        // No value keeps the marker as typed; an empty value removes it.
        salida += v ? *v : m.captured(0);
        desde = m.capturedEnd();
    }
    salida += plantilla.mid(desde);
    return salida;
}

QStringList CamposDesconocidos(const QString &plantilla, const QStringList &campos)
{
    QStringList faltan;
    // Runs the merge only for its lookups and discards the text, so both functions agree on what a
    // marker is. Names arrive in upper case, hence the upper-case `campos`.
    CombinarCampos(plantilla, [&](const QString &nombre) -> std::optional<QString> {
        if (!campos.contains(nombre) && !faltan.contains(nombre))
            faltan << nombre;
        return std::nullopt;
    });
    return faltan;
}

QVector<TMensajeCorreo> MensajesPorRegistro(TDataSet &datos, const TMensajeCorreo &plantilla, const QString &columnaPara)
{
    QVector<TMensajeCorreo> mensajes;
    if (!datos.Active())
        return mensajes;
    const RecorridoFilas recorrido(datos);
    // Separates a column that does not exist, whose marker stays visible in the text, from an
    // empty one, whose marker disappears.
    const auto valor = [&datos](const QString &nombre) -> std::optional<QString> {
        if (!datos.FindField(nombre))
            return std::nullopt;
        return ValorDeCampo(datos, nombre);
    };
    datos.First();
    while (!datos.Eof()) {
        // Starting from a full copy gives every row the template's fixed To, Cc, Bcc and
        // attachments; the row's own addresses are added to them. A row without an address still
        // yields a message, which DireccionesInvalidas() reports if To ends up empty.
        TMensajeCorreo m = plantilla;
        m.asunto = CombinarCampos(plantilla.asunto, valor);
        m.cuerpo = CombinarCampos(plantilla.cuerpo, valor);
        if (!columnaPara.isEmpty())
            m.para += DireccionesDeTexto(ValorDeCampo(datos, columnaPara));
        mensajes << m;
        datos.Next();
    }
    return mensajes;
}

QStringList DireccionesDeColumna(TDataSet &datos, const QString &columna)
{
    QStringList lista;
    if (!datos.Active() || columna.isEmpty())
        return lista;
    const RecorridoFilas recorrido(datos);
    datos.First();
    while (!datos.Eof()) {
        // One cell may hold several addresses. Repeats are matched ignoring case, and the first
        // spelling is the one kept.
        for (const QString &d : DireccionesDeTexto(ValorDeCampo(datos, columna)))
            if (!lista.contains(d, Qt::CaseInsensitive))
                lista << d;
        datos.Next();
    }
    return lista;
}

// ---- SMTP ----------------------------------------------------------------------------------------

QByteArray MensajeInternet(const TMensajeCorreo &mensaje, const QString &remitente)
{
    static const bool iniciado = [] {
        g_mime_init();
        return true;
    }();
    (void)iniciado;

    Objeto<GMimeMessage> carta(g_mime_message_new(TRUE));
    const auto buzones = [&](GMimeAddressType tipo, const QStringList &direcciones) {
        for (const QString &d : direcciones)
            g_mime_message_add_mailbox(carta.get(), tipo, nullptr, d.toUtf8().constData());
    };
    buzones(GMIME_ADDRESS_TYPE_FROM, {remitente});
    buzones(GMIME_ADDRESS_TYPE_TO, mensaje.para);
    buzones(GMIME_ADDRESS_TYPE_CC, mensaje.copia);
    g_mime_message_set_subject(carta.get(), mensaje.asunto.toUtf8().constData(), "utf-8");
    GDateTime *ahora = g_date_time_new_now_local();
    g_mime_message_set_date(carta.get(), ahora);
    g_date_time_unref(ahora);
    const QString dominio = remitente.mid(remitente.indexOf(QLatin1Char('@')) + 1);
    g_mime_message_set_message_id(carta.get(), (QUuid::createUuid().toString(QUuid::WithoutBraces) + QLatin1Char('@') + dominio).toUtf8().constData());

    Objeto<GMimeTextPart> texto(g_mime_text_part_new_with_subtype("plain"));
    g_mime_text_part_set_text(texto.get(), mensaje.cuerpo.toUtf8().constData());
    g_mime_part_set_content_encoding(GMIME_PART(texto.get()), GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE);
    if (mensaje.adjuntos.isEmpty()) {
        g_mime_message_set_mime_part(carta.get(), GMIME_OBJECT(texto.get()));
    } else {
        Objeto<GMimeMultipart> partes(g_mime_multipart_new_with_subtype("mixed"));
        g_mime_multipart_add(partes.get(), GMIME_OBJECT(texto.get()));
        for (const TAdjunto &a : mensaje.adjuntos) {
            QFile archivo(a.archivo);
            if (!QFileInfo(a.archivo).isFile())
                throw ECorreoRechazado(QStringLiteral("No se encuentra el archivo adjunto \"%1\".").arg(a.archivo));
            if (!archivo.open(QIODevice::ReadOnly))
                throw ECorreoRechazado(QStringLiteral("No se puede leer el archivo adjunto \"%1\".").arg(a.archivo));
            const QByteArray datos = archivo.readAll();
            if (archivo.error() != QFileDevice::NoError)
                throw ECorreoRechazado(QStringLiteral("No se puede leer el archivo adjunto \"%1\".").arg(a.archivo));
            Objeto<GMimePart> parte(g_mime_part_new_with_type("application", "octet-stream"));
            const QString nombre = a.nombre.isEmpty() ? QFileInfo(a.archivo).fileName() : a.nombre;
            g_mime_part_set_filename(parte.get(), nombre.toUtf8().constData());
            Objeto<GMimeStream> flujo(g_mime_stream_mem_new_with_buffer(datos.constData(), size_t(datos.size())));
            Objeto<GMimeDataWrapper> contenido(g_mime_data_wrapper_new_with_stream(flujo.get(), GMIME_CONTENT_ENCODING_DEFAULT));
            g_mime_part_set_content(parte.get(), contenido.get());
            g_mime_part_set_content_encoding(parte.get(), GMIME_CONTENT_ENCODING_BASE64);
            g_mime_multipart_add(partes.get(), GMIME_OBJECT(parte.get()));
        }
        g_mime_message_set_mime_part(carta.get(), GMIME_OBJECT(partes.get()));
    }

    GMimeFormatOptions *formato = g_mime_format_options_new();
    g_mime_format_options_set_newline_format(formato, GMIME_NEWLINE_FORMAT_DOS);
    g_mime_format_options_set_param_encoding_method(formato, GMIME_PARAM_ENCODING_METHOD_RFC2231);
    char *bytes = g_mime_object_to_string(GMIME_OBJECT(carta.get()), formato);
    g_mime_format_options_free(formato);
    QByteArray resultado(bytes);
    g_free(bytes);
    return resultado;
}

TEnvioSmtp::TEnvioSmtp(TAjustesSmtp ajustes, QString clave) : m_ajustes(std::move(ajustes)), m_clave(std::move(clave)) {}

void TEnvioSmtp::Enviar(const TMensajeCorreo &mensaje) const
{
    static const bool iniciado = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (!iniciado)
        throw ECorreoRechazado(QStringLiteral("No fue posible iniciar el envío de correo."));
    std::unique_ptr<CURL, CurlLibre> curl(curl_easy_init());
    if (!curl)
        throw std::bad_alloc();
    CURL *c = curl.get();

    // The server name goes into the URL: nothing in it may change where or how we connect.
    static const QRegularExpression nombreServidor(QStringLiteral("^[A-Za-z0-9.-]+$"));
    if (!nombreServidor.match(m_ajustes.servidor).hasMatch())
        throw ECorreoRechazado(QStringLiteral("El servidor de correo \"%1\" no es válido.").arg(m_ajustes.servidor));
    const QString esquema = m_ajustes.seguridad == TAjustesSmtp::TSeguridad::Ssl ? QStringLiteral("smtps") : QStringLiteral("smtp");
    const QByteArray url = QStringLiteral("%1://%2:%3").arg(esquema, m_ajustes.servidor).arg(m_ajustes.PuertoEfectivo()).toUtf8();
    const QByteArray usuario = m_ajustes.usuario.toUtf8();
    const QByteArray clave = m_clave.toUtf8();
    const QByteArray remitente = "<" + m_ajustes.remitente.toUtf8() + ">";
    const QByteArray certificados = QFile::encodeName(m_ajustes.certificados);
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!certificados.isEmpty())
        curl_easy_setopt(c, CURLOPT_CAINFO, certificados.constData());
    if (!usuario.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, usuario.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, clave.constData());
    }
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, remitente.constData());
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 20L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, 300L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);

    std::unique_ptr<curl_slist, ListaLibre> destinos;
    for (const QString &d : mensaje.Destinatarios()) {
        if (!DireccionValida(d))
            throw ECorreoRechazado(QStringLiteral("La dirección \"%1\" no es válida.").arg(d));
        Agregar(destinos, "<" + d.toUtf8() + ">");
    }
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, destinos.get());

    // The message whole, as GMime writes it; libcurl sends it as it stands (and escapes its dots).
    const QByteArray carta = MensajeInternet(mensaje, m_ajustes.remitente);
    Lectura lectura{&carta, 0};
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, &LeerMensaje);
    curl_easy_setopt(c, CURLOPT_READDATA, &lectura);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(carta.size()));

    QStringList respuestas;
    curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, &AnotarRespuesta);
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, &respuestas);
    curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
    char error[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);

    const CURLcode r = curl_easy_perform(c);
    if (r != CURLE_OK) {
        // The server's own words when it answered with a refusal; else the transport's.
        QString servidor;
        for (auto it = respuestas.crbegin(); it != respuestas.crend(); ++it)
            if (it->startsWith(QLatin1Char('4')) || it->startsWith(QLatin1Char('5'))) {
                servidor = *it;
                break;
            }
        const QString transporte = QString::fromUtf8(error[0] ? error : curl_easy_strerror(r));
        throw ECorreoRechazado(servidor.isEmpty() ? transporte : servidor + QStringLiteral(" (") + transporte + QLatin1Char(')'));
    }
}

// ---- Desktop mail client -------------------------------------------------------------------------

QStringList ArgumentosXdgEmail(const TMensajeCorreo &mensaje)
{
    QStringList args{QStringLiteral("--utf8")};
    for (const QString &d : mensaje.copia)
        args << QStringLiteral("--cc") << d;
    for (const QString &d : mensaje.oculta)
        args << QStringLiteral("--bcc") << d;
    if (!mensaje.asunto.isEmpty())
        args << QStringLiteral("--subject") << mensaje.asunto;
    if (!mensaje.cuerpo.isEmpty())
        args << QStringLiteral("--body") << mensaje.cuerpo;
    // Absolute, because the mail program may run in another folder. xdg-email takes just a path,
    // so `nombre` is not used on this route.
    for (const TAdjunto &a : mensaje.adjuntos)
        args << QStringLiteral("--attach") << QFileInfo(a.archivo).absoluteFilePath();
    // The To addresses are plain arguments without an option name, placed after the options.
    args << mensaje.para;
    return args;
}

void EntregarXdgEmail(const TMensajeCorreo &mensaje)
{
    QProcess proceso;
    proceso.setProgram(QStringLiteral("xdg-email"));
    // Passed as a list with no shell in between, so quotes or spaces in the subject and body need
    // no escaping.
    proceso.setArguments(ArgumentosXdgEmail(mensaje));
    proceso.setStandardInputFile(QProcess::nullDevice());
    proceso.start();
    if (!proceso.waitForStarted(10000))
        throw ECorreoRechazado(QStringLiteral("No fue posible abrir el programa de correo del escritorio (xdg-email)."));
    // Exit code 0 says that xdg-email accepted the message, not that it was mailed. If the 60
    // seconds run out, the QProcess destructor ends the process.
    if (!proceso.waitForFinished(60000) || proceso.exitStatus() != QProcess::NormalExit || proceso.exitCode() != 0)
        throw ECorreoRechazado(QStringLiteral("El programa de correo del escritorio (xdg-email) no aceptó el mensaje: ")
                               + QString::fromLocal8Bit(proceso.readAllStandardError()).trimmed());
}

// ---- Log -----------------------------------------------------------------------------------------

QString TBitacoraCorreo::Archivo()
{
    return QDir(ZeltoPaths::Root()).filePath(QStringLiteral("Correo/Envios.log"));
}

void TBitacoraCorreo::Anotar(const QString &usuario, const TMensajeCorreo &mensaje, const QString &error)
{
    const QString archivo = Archivo();
    const auto limpio = [](QString t) { return t.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' ')); };
    const QStringList campos{QDateTime::currentDateTime().toString(Qt::ISODate), limpio(usuario),
                             error.isEmpty() ? QStringLiteral("ENVIADO") : QStringLiteral("FALLIDO"),
                             limpio(mensaje.Destinatarios().join(QStringLiteral(", "))), limpio(mensaje.asunto), limpio(error)};
    QByteArray contenido;
    QFile anterior(archivo);
    if (anterior.exists()) {
        if (!anterior.open(QIODevice::ReadOnly))
            throw EInOutError(QStringLiteral("No se puede leer el registro de envíos %1").arg(archivo));
        contenido = anterior.readAll();
    }
    contenido += campos.join(QLatin1Char('\t')).toUtf8() + '\n';
    if (!QDir().mkpath(QFileInfo(archivo).absolutePath()))
        throw EInOutError(QStringLiteral("No se puede crear la carpeta de %1").arg(archivo));
    EscribirArchivoCompleto(archivo, contenido);
}

// ---- Batch ---------------------------------------------------------------------------------------

void TLoteCorreo::Asignar(QVector<TMensajeCorreo> mensajes)
{
    m_mensajes = std::move(mensajes);
    m_resultados = QVector<TResultado>(m_mensajes.size());
    // `m_enviados` outlives each assignment, so messages built again for a retry are recognised by
    // content. Changing the subject, for example, gives another fingerprint, and that message is
    // pending again.
    for (int i = 0; i < m_mensajes.size(); ++i)
        if (m_enviados.contains(Huella(m_mensajes[i])))
            m_resultados[i].estado = TEstado::Enviado;
}

QByteArray TLoteCorreo::Huella(const TMensajeCorreo &m)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    // The zero byte closes each text; without it, subject "ab" with body "c" would hash the same
    // as "a" with "bc".
    const auto agregar = [&h](const QString &t) {
        h.addData(t.toUtf8());
        h.addData(QByteArrayView("\0", 1));
    };
    // The "|" closes each list, so moving an address from To to Cc changes the fingerprint. Letter
    // case in addresses does not.
    for (const QStringList *lista : {&m.para, &m.copia, &m.oculta}) {
        for (const QString &d : *lista)
            agregar(d.toLower());
        agregar(QStringLiteral("|"));
    }
    agregar(m.asunto);
    agregar(m.cuerpo);
    for (const TAdjunto &a : m.adjuntos) {
        agregar(a.nombre);
        // Hashes the contents, not the path: the same file in another folder counts as equal, and
        // an edited one as different. A file that cannot be opened adds only its name.
        QFile f(a.archivo);
        if (f.open(QIODevice::ReadOnly))
            h.addData(&f);
        agregar(QString());
    }
    return h.result();
}

int TLoteCorreo::Enviar(const TEntrega &entregar, const QString &usuario, const TAvance &avance)
{
    int enviados = 0;
    for (int i = 0; i < m_mensajes.size(); ++i) {
        TResultado &r = m_resultados[i];
        if (r.estado == TEstado::Enviado)
            continue;
        // A failure does not stop the batch: its text is kept in the result and the loop goes on
        // with the next message.
        try {
            entregar(m_mensajes[i]);
            r = {TEstado::Enviado, QString()};
            // Recorded before logging, because Anotar can throw from outside the try and end the
            // run; the message already counts as sent, so a retry does not deliver it twice.
            m_enviados.insert(Huella(m_mensajes[i]));
            ++enviados;
        } catch (const Exception &e) {
            r = {TEstado::Fallido, e.Message()};
        }
        TBitacoraCorreo::Anotar(usuario, m_mensajes[i], r.error);
        // Asked after logging, so stopping here loses no log line; the messages not reached keep
        // their state for a later call.
        if (avance && !avance(i, r))
            break;
    }
    return enviados;
}

int TLoteCorreo::Fallidos() const
{
    // Messages still pending are not failures, so a batch that was stopped may have none and yet
    // not be complete.
    return int(std::count_if(m_resultados.begin(), m_resultados.end(), [](const TResultado &r) { return r.estado == TEstado::Fallido; }));
}

bool TLoteCorreo::Completo() const
{
    // True for a batch with no messages.
    return std::all_of(m_resultados.begin(), m_resultados.end(), [](const TResultado &r) { return r.estado == TEstado::Enviado; });
}

} // namespace zelto
