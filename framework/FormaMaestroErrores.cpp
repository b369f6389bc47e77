// Every error that leaves a handler ends here: handed to the suite's error display (libZOpError)
// with its kind letter. Also the form's behaviour around modal dialogs, and the help command.
#include "framework/FormaMaestro.h"

#include "platform/data/ClientDataSet.h"
#include "platform/io/ArchivoSeguro.h"
#include "platform/io/DynLib.h"
#include "platform/io/IniFile.h"
#include "platform/io/Shell.h"
#include "platform/io/ZeltoPaths.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/TDBGrid.h"
#include "platform/ui/maker/TZNotas.h"
#include "suite/siblings/ZOpError.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace zelto {

namespace {

using PGnMostrarErrorFn = void (*)(uint32_t, const char16_t *, const char *, const ZOpErrorExcepcion *, int32_t);

const char16_t *utf16(const QString &text) { return reinterpret_cast<const char16_t *>(text.utf16()); }

} // namespace

void TfrmFormaMaestro::AppException(QObject *sender, const Exception &e)
{
    (void)sender;
    const CursorNormalAlSalir cursor;

    if (!gHZOpError) {
        gHZOpError = LibreriaHermana(QStringLiteral("ZOpError.dll"));
        if (!gHZOpError) {
            // Both messages reach the user: why the display is missing, and the error itself.
            MessageBox(QStringLiteral("No se ha sido posible cargar la librería de Errores: ZOpError.dll."), Application().Title,
                       MB_OK | MB_ICONERROR);
            Application().ShowException(e);
            return;
        }
    }
    auto mostrar = gHZOpError->Function<PGnMostrarErrorFn>("PGnMostrarError");
    if (!mostrar)
        return;
    const QString letra = LetraTipoError(&e);
    const QString titulo = NotasZelto->TituloForma();
    const QString mensaje = e.Message();
    const QString clase = e.ClassName();
    const ZOpErrorExcepcion excepcion{utf16(mensaje), utf16(clase)};
    const QByteArray tipo = letra.toLatin1();
    mostrar(static_cast<uint32_t>(VentanaDialogos()), utf16(titulo), tipo.constData(), &excepcion, 0);
}

WId TfrmFormaMaestro::VentanaDialogos() const { return internalWinId() ? internalWinId() : window()->winId(); }

void TfrmFormaMaestro::cambiarEstadoGrillas(bool habilitado)
{
    // The form's own controls, not the dialog windows it owns: a disabled parent would disable the
    // dialog being opened too.
    for (QObject *hijo : children())
        if (auto *w = qobject_cast<QWidget *>(hijo); w && !w->isWindow())
            w->setEnabled(habilitado);
    for (TDBGrid *grilla : findChildren<TDBGrid *>())
        grilla->setEnabled(habilitado);
    Application().ProcessMessages();
}

void TfrmFormaMaestro::ApplicationEventsModalBegin()
{
    // Disabling the focused control would hand the focus to the next one of the window, which in the
    // menu application is the menu's own company box: the control is remembered and gets it back.
    QWidget *foco = window() ? window()->focusWidget() : nullptr;
    m_focoModal = foco && isAncestorOf(foco) ? foco : nullptr;
    cambiarEstadoGrillas(false);
}

void TfrmFormaMaestro::ApplicationEventsModalEnd()
{
    cambiarEstadoGrillas(true);
    if (m_focoModal && m_focoModal->isVisible() && m_focoModal->isEnabled())
        m_focoModal->setFocus(Qt::OtherFocusReason);
    m_focoModal = nullptr;
    // While the dialog was up the form got no leave events: a button the mouse left meanwhile would
    // keep its hover frame until the mouse came back to it.
    const QPoint cursor = QCursor::pos();
    for (QAbstractButton *b : findChildren<QAbstractButton *>()) {
        if (!b->testAttribute(Qt::WA_UnderMouse) || (b->isVisible() && b->rect().contains(b->mapFromGlobal(cursor))))
            continue;
        b->setAttribute(Qt::WA_UnderMouse, false);
        QEvent salida(QEvent::Leave);
        QCoreApplication::sendEvent(b, &salida);
        b->update();
    }
}

void TfrmFormaMaestro::Ayuda1Click()
{
    const TIniFile ini(QStringLiteral("c:\\Zelto\\Version\\help.ini"));
    const QString carpeta = CarpetaAyuda(ini.ReadString(QStringLiteral("AYUDAS"), QStringLiteral("ServidorWeb"), QStringLiteral("ERROR")));
    QString archivo;
    {
        struct Cerrar
        {
            TClientDataSet *cds;
            ~Cerrar() { cds->Close(); }
        } cerrar{CdsTemporal};
        CdsTemporal->Close();
        CdsTemporal->SetCommandText(QStringLiteral(" select * from gn_progr  where upper (cod_prog) = upper(:P_COD_PROG) "));
        CdsTemporal->Params.ParamByName(QStringLiteral("P_COD_PROG")).AsString = gStCodiProg;
        CdsTemporal->Open();
        if (!CdsTemporal->IsEmpty())
            if (TField *campo = CdsTemporal->FindField(QStringLiteral("rtf_help")))
                archivo = campo->GetAsString().trimmed();
    }
    if (archivo.isEmpty()) {
        EscribirPaginaErrorAyuda(QString());
        return;
    }
    const QString documento = DocumentoAyuda(carpeta, archivo);
    switch (Shell::Execute(QStringLiteral("open"), documento)) {
    case Shell::TResult::Ok:
        return;
    case Shell::TResult::NoHandler:
        // Not a fault of the program: the clerk is told what is missing, as for the calculator.
        MessageBox(QStringLiteral("No hay un programa instalado en este equipo que abra el documento de ayuda \"%1\". "
                                  "Instale un lector de documentos PDF y vuelva a pedir la ayuda.")
                       .arg(documento),
                   Application().Title, MB_OK | MB_ICONINFORMATION);
        return;
    default:
        // On this desktop nobody else reports a missing document.
        MessageBox(QStringLiteral("No fue posible abrir el documento de ayuda: ") + documento, Application().Title,
                   MB_OK | MB_ICONWARNING);
    }
}

QString TfrmFormaMaestro::DocumentoAyuda(const QString &carpeta, const QString &archivo)
{
    const QString sistema = carpeta + QStringLiteral("\\") + archivo;
    // A network folder (\\servidor\docs\Ayudas) is the desktop's to reach.
    if (sistema.startsWith(QLatin1String("\\\\")))
        return sistema;
    QString local;
    try {
        local = ZeltoPaths::Resolve(sistema);
    } catch (const EInOutError &) {
        return sistema;  // outside the Zelto root: the shell refuses it and the user is told
    }
    if (QFileInfo::exists(local))
        return local;
    // The installation has no copy of its own: the document that ships with the module.
    const QString incluido = QDir(DynLib::OwnFolder()).filePath(QStringLiteral("Ayuda/") + QFileInfo(local).fileName());
    return QFileInfo::exists(incluido) ? incluido : local;
}

void TfrmFormaMaestro::EscribirPaginaErrorAyuda(const QString &detalle)
{
    const QString ruta = ZeltoPaths::Map(QStringLiteral("c:\\zelto\\zdblocal\\errayuda.html"));
    QByteArray pagina;
    for (const QString &linea : PaginaErrorAyuda(CaptionFabricante(), detalle))
        pagina += linea.toUtf8() + '\n';
    EscribirArchivoCompleto(ruta, pagina);
    // The page says why no help came up: show it.
    Shell::Execute(QStringLiteral("open"), ruta);
}

} // namespace zelto
