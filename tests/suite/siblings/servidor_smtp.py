#!/usr/bin/python3
"""A loopback SMTP server for the mail tests: TLS (implicit or STARTTLS, required before login),
login user/password, RCPT to rechazado@... refused with 550. Each message received is parsed and
written as JSON into the output folder. Prints "PUERTO <n>" once it listens."""
import asyncio, email, email.policy, json, os, socket, ssl, sys, time
from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword

cert, key, salida, modo = sys.argv[1:5]

class Manejador:
    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.lower().startswith("rechazado@"):
            return "550 5.1.1 Buzon inexistente: " + address
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        msg = email.message_from_bytes(envelope.content, policy=email.policy.default)
        adjuntos = []
        defectos = []
        for parte in msg.walk():
            defectos += [type(d).__name__ for d in parte.defects]
        for parte in msg.iter_attachments():
            adjuntos.append({"nombre": parte.get_filename(), "datos": parte.get_content().hex()
                             if isinstance(parte.get_content(), bytes) else parte.get_content().encode().hex()})
        # The header lines as they came (folded lines, encoded words).
        crudo = envelope.original_content or envelope.content
        crudo = crudo.decode("ascii", "replace")
        cuerpo = msg.get_body(preferencelist=("plain",))
        datos = {"de": envelope.mail_from, "para": envelope.rcpt_tos, "asunto": str(msg["Subject"]),
                 "cabecera_para": str(msg["To"] or ""), "cuerpo": cuerpo.get_content() if cuerpo else "",
                 "adjuntos": adjuntos, "tls": session.ssl is not None, "crudo": crudo,
                 "copia": str(msg["Cc"] or ""), "defectos": defectos}
        nombre = os.path.join(salida, "%f-%d.json" % (time.time(), len(os.listdir(salida))))
        with open(nombre + ".tmp", "w", encoding="utf-8") as f:
            json.dump(datos, f)
        os.rename(nombre + ".tmp", nombre)
        return "250 Recibido"

def autenticar(server, session, envelope, mechanism, auth_data):
    ok = isinstance(auth_data, LoginPassword) and auth_data.login == b"nomina" and auth_data.password == b"s3creta"
    return AuthResult(success=ok, handled=False)

contexto = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
contexto.load_cert_chain(cert, key)
s = socket.socket(); s.bind(("127.0.0.1", 0)); puerto = s.getsockname()[1]; s.close()
opciones = dict(hostname="127.0.0.1", port=puerto, authenticator=autenticar, auth_require_tls=(modo != "ssl"), auth_required=True)
if modo == "plano":
    c = Controller(Manejador(), hostname="127.0.0.1", port=puerto)
elif modo == "ssl":
    c = Controller(Manejador(), ssl_context=contexto, **opciones)
else:
    c = Controller(Manejador(), tls_context=contexto, require_starttls=True, **opciones)
c.start()
print("PUERTO %d" % puerto, flush=True)
while True:
    time.sleep(3600)
