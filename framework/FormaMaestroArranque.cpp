// The session start-up of the master form (when first shown), its close and destroy, the two resize
// operations of the host and the alias of the master table.
#include "framework/FormaMaestro.h"

#include "platform/core/Formatting.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/io/DynLib.h"
#include "platform/io/Registry.h"
#include "platform/remote/SDCOMConnection.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/maker/TAdjButton.h"
#include "platform/ui/maker/TZDatasetLog.h"
#include "platform/ui/maker/TZNavegador.h"
#include "platform/ui/maker/TZNotas.h"
#include "platform/ui/maker/TZPField.h"
#include "platform/ui/maker/TZPQuery.h"
#include "platform/ui/maker/TZSDBQbe.h"
#include "platform/ui/maker/TZeltoDBgrid.h"
#include "platform/ui/maker/TZsCmbCodigo.h"
#include "suite/siblings/BstrText.h"

#include <QApplication>
#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QNetworkInterface>
#include <QShowEvent>
#include <QSysInfo>

namespace zelto {

namespace {

//! The registry key and value of the menu's hand-off.
const QString kLlaveEntrega = QStringLiteral("ZxCkuJknuUjy");
const QString kValorEntrega = QStringLiteral("CusVerK");

//! The first IPv4 address of the workstation; the string list's index error when it has none.
QString primeraDireccionIPv4()
{
    // Network and loop-back addresses are collected apart and joined with the network ones in
    // front. If the loop-back address is found first and a network address after it, the result is
    // still the network address; the loop-back one is returned just when there is no other.
    QStringList direcciones;
    QStringList locales;
    for (const QHostAddress &a : QNetworkInterface::allAddresses()) {
        if (a.protocol() != QAbstractSocket::IPv4Protocol)
            continue;
        (a.isLoopback() ? locales : direcciones) << a.toString();
    }
    // The host name of a workstation resolves to its network address before the loop-back one.
    direcciones << locales;
    // QStringList::first() needs a non-empty list, so the empty case becomes an exception here.
    // FormCreate does not catch it: the start-up stops before the login and showEvent shows the
    // text on the form.
    if (direcciones.isEmpty())
        throw EListError(QStringLiteral("Índice de lista fuera de límites (0)"));
    return direcciones.first();
}

QString usuarioSistema()
{
    // An empty USER counts as unset and LOGNAME is tried next. With neither, the result is empty,
    // which FormCreate accepts. The name is cut to 255 characters.
    QString nombre = qEnvironmentVariable("USER");
    if (nombre.isEmpty())
        nombre = qEnvironmentVariable("LOGNAME");
    return nombre.left(255);
}

} // namespace

void TfrmFormaMaestro::showEvent(QShowEvent *event)
{
    TFrmCliAncestro::showEvent(event);
    // The start-up runs on the first showing only: a host that hides and shows the embedded window
    // again must not log the session in a second time.
    if (event->spontaneous() || m_mostrado)
        return;
    // Set before FormShow, not after it: the start-up can open message boxes, and a show event
    // that arrives while one is open must find the flag already set. It also means that a failed
    // start-up is not tried again when the form is next shown.
    m_mostrado = true;
    m_estado = TEstadoArranque::Detenido;
    try {
        FormShow();
    } catch (const EAbort &) {
        // An EAbort is a quiet stop: the form shows a reason, but HandleException is not called as
        // it is for the other two cases.
        mostrarMotivoArranque(QStringLiteral("El programa no se inició."));
    } catch (const Exception &e) {
        // The reason stays in the form once the error display is closed: never a blank form.
        mostrarMotivoArranque(e.Message());
        Application().HandleException(this, e);
    } catch (...) {
        mostrarMotivoArranque(QStringLiteral("El programa no se pudo iniciar por un error inesperado."));
        Application().HandleException(this);
    }
}

void TfrmFormaMaestro::mostrarMotivoArranque(const QString &motivo)
{
    // An empty text hides the label. Otherwise raise() lifts it above its sibling widgets, which
    // could cover it.
    LblArranque->setText(motivo);
    LblArranque->setVisible(!motivo.isEmpty());
    LblArranque->raise();
}

// isHidden() looks at the label's own flag, while isVisible() is also false when a parent is not
// on screen. The reason can therefore be read while the form itself is not showing.
QString TfrmFormaMaestro::MotivoArranque() const { return LblArranque->isHidden() ? QString() : LblArranque->text(); }

void TfrmFormaMaestro::FormShow() { FormCreate(); }

// Runs the numbered steps in order, later ones reading the globals that earlier ones set. A step
// that fails throws and leaves the state at Detenido; the ways out without an exception end in
// Rechazado, SinEmpresas or Listo.
void TfrmFormaMaestro::FormCreate()
{
    m_estado = TEstadoArranque::Detenido;
    TCargaMaestro &carga = CargaMaestro();
    TDataSet *maestro = Maestro();
    // The error display first: a start-up that stops early still shows its reason there.
    engancharEventosAplicacion();

    // 1-4
    Application().Title = NotasZelto->TituloForma();
    gLsVariablesFlags.clear();
    gStIPLocal = primeraDireccionIPv4();
    gStSqlExcel.clear();
    prepararComponentes();

    // 5: session values
    gStUsuaWindows = usuarioSistema();
    // The start conditions count only if their text is not blank and CondicionNombraCampo accepts
    // it against the master's field names. AbrirMaestro reads this flag to choose between the
    // plain opening and the filtered one.
    gBoCondicionInicial = false;
    if (!Trim(gStCondiciones).isEmpty() && maestro)
        gBoCondicionInicial = CondicionNombraCampo(gStCondiciones, maestro->GetFieldNames());
    // Cleared first, because the assignments below are conditional: without this, a value missing
    // from the load data would leave the one of an earlier session in place.
    gStCodiUsua.clear();
    gStClaveUsua.clear();
    gStCodiEmprSesion.clear();
    if (!carga.Usuario.isEmpty()) {
        gStCodiUsua = carga.Usuario;
        pnlUsuario->setText(gStCodiUsua + QStringLiteral(":") + gStUsuaWindows);
        NotasZelto->SetCodUsua(gStCodiUsua);
    }
    if (!carga.Clave.isEmpty())
        gStClaveUsua = carga.Clave;
    if (!gStPermiso.isEmpty()) {
        // The position counts from 1, and 0 means that no user type was found. If it is 3 for a
        // text that begins "01S", the company is the first two characters, "01", and the type is
        // the third, "S". This must happen before the login, which sends both values and whose
        // answer later replaces gStPermiso.
        gSmPosTipo = PosicionTipoUsuario(gStPermiso);
        if (gSmPosTipo == 0)
            throw Exception(QStringLiteral("Tipo de Usuario Invalido"));
        gStCodiEmprSesion = gStPermiso.left(gSmPosTipo - 1);
        gStTipoUsua = gStPermiso.mid(gSmPosTipo - 1, 1);
        gStCodiEmprLanzamiento = gStCodiEmprSesion;
    }
    DCOMCnction->ComputerName = carga.Servidor;
    DCOMCnction->ServerGUID = carga.ServidorDCOM.GUID;
    DCOMCnction->ServerName = carga.ServidorDCOM.ProgID;
    // The S fields belong to the connection that is not DCOM. They are emptied here and filled
    // again below just for that case, so a DCOM session does not carry identifiers set earlier.
    DCOMCnction->SServerGUID.clear();
    DCOMCnction->SServerName.clear();
    DCOMCnction->SPublicKeyToken.clear();
    const bool dcom = carga.Protocolo == QLatin1String("DCOM");
    // Any protocol other than the exact text "DCOM" takes the alternate server. The computer name
    // is then blank on the connection, and the real server goes to Set_Appserver once the
    // connection is open.
    if (!dcom) {
        DCOMCnction->ComputerName.clear();
        DCOMCnction->ServerGUID = DCOMCnction->SServerGUID = carga.ServidorAlterno.GUID;
        DCOMCnction->ServerName = DCOMCnction->SServerName = carga.ServidorAlterno.ProgID;
        DCOMCnction->SPublicKeyToken = carga.TokenPublico;
    }

    // 6
    engancharEventos();

    // 7-9: connection and login
    DCOMCnction->Open();
    if (!dcom) {
        QVector<Variant> args{carga.Protocolo, carga.Servidor};
        DCOMCnction->AppServer().Call(QStringLiteral("Set_Appserver"), args);
    }
    // The second and third arguments are places for the answer: after the call, login[1] holds the
    // login result and login[2] the error text. The vector must therefore stay alive, and its
    // order fixed, until both have been read.
    QVector<Variant> login{ConstruirLoginRequest(carga.Sesion, gStCodiUsua, gStClaveUsua, gStTipoUsua, gStCodiEmprSesion,
                                                 gStCodiProg, gStIPLocal, carga.Protocolo),
                           Variant(), QString()};
    const Variant respuesta = DCOMCnction->AppServer().Call(QStringLiteral("ProgramLogin"), login);
    // An empty answer counts as 0. Code 1 stops here with the server's text; code 2 goes on and is
    // judged below together with the hand-off of the menu.
    const int codigo = respuesta.IsClear() ? 0 : respuesta.ToInt();
    if (codigo == 1)
        throw Exception(QStringLiteral("Error al iniciar sesión: ") + login[2].DisplayText());
    const TLoginResult resultado = LeerLoginResult(login[1]);

    // 10-12
    pnlPrograma->setText(gStCodiProg);
    Lista.clear();
    ListaBeforePost.clear();
    gArRegistroCopia = QVector<Variant>{Variant::Null(), Variant::Null()};
    Bandera = true;
    // The machine name is cut to gWrTamano characters.
    gStMaquina = QSysInfo::machineHostName().left(int(gWrTamano));

    // 13-14: the hand-off of the menu, each value consumed once
    const QString entregaParams = valorEntregaParams();
    const QString entregaRegistro = valorEntregaRegistro();
    if (entregaParams.isEmpty() && entregaRegistro.isEmpty() && codigo == 2)
        throw Exception(QStringLiteral("No ha ejecutado el programa a través del Menú ZELTO HCM o el tiempo de sesión ha sido superado."));

    // 15
    if (!ValidarAcceso(resultado.MensajeBloqueo, resultado.Bloqueado)) {
        m_estado = TEstadoArranque::Rechazado;
        mostrarMotivoArranque(resultado.MensajeBloqueo.isEmpty() ? QStringLiteral("Acceso no autorizado.") : resultado.MensajeBloqueo);
        return;
    }

    // 16-17
    m_motor = resultado.Motor;
    // The permissions of the login replace the text read in step 5. They are decoded before
    // enlazarComponentes, which hands the permission flags to the buttons.
    gStPermiso = resultado.Permiso;
    DecodificarPermisos();
    enlazarComponentes();

    // 18
    if (!resultado.TienePermisoEmpresas) {
        const QString motivo = QStringLiteral("El Usuario \"") + gStCodiUsua
            + QStringLiteral("\" no tiene permisos para la(s) empresa(s) del sistema.");
        MessageBox(motivo, Application().Title, MB_OK | MB_ICONERROR);
        mostrarMotivoArranque(motivo);
        m_estado = TEstadoArranque::SinEmpresas;
    } else {
        QStringList codigos, nombres;
        for (const auto &[codigoEmpresa, nombre] : ParesEmpresas(resultado.Codigos, resultado.Nombres)) {
            codigos << codigoEmpresa;
            nombres << nombre;
        }
        cmbEmpresa->SetItems(nombres, codigos);
        // A session company that is not in the list falls back to the first one. The code then
        // chosen is kept as a number in Application().Tag, which AplicarCondicionesIniciales
        // writes into its COD_EMPR filter, so this has to come before AbrirMaestro.
        if (!cmbEmpresa->SetCodigo(gStCodiEmprSesion))
            cmbEmpresa->SetItemIndex(0);
        Application().Tag = StrToInt(cmbEmpresa->Codigo());
        gBoCambioColorGrilla = false;
        // The date format is set before the master opens, so that the first query already finds
        // it.
        ajustarFormatoFecha(resultado.FormatoFecha);
        AbrirMaestro();
        Application().SetCursor(crDefault);
        gBoCopyPaste = false;
        ZDtstLgFrm->SetDataSet(Maestro());
        ZDtstLgFrm->SetEnabled(true);
        ZDtstLgFrm->SetCodUsua(gStCodiUsua);
        ZDtstLgFrm->SetRemoteServer(DCOMCnction);
        ZDtstLgFrm->SetPrograma(gStCodiProg);
        NotasZelto->ActualizarImagen();
        crearMenusEjecucion();
        CrearMenuColumnas();
        LlenarListaActualizacion();
        Application().SetCursor(crDefault);
        CrearFiltroFecha();
        gStSvrVersion = resultado.SvrVersion;
        // The server writes its clock in its engine's form; the user reads dates in his own.
        TDateTime hora = 0;
        // If the server's text cannot be read as a date, it is kept as it came.
        gStSvrDate = TryLeerFechaSql(resultado.SvrDate, hora) ? DateTimeToStr(hora) : resultado.SvrDate;
        gInElemento12 = resultado.Elemento12;
        gSmCantHilos = resultado.CantHilos;
        // Set before EscribirLineaEstado, which passes gBoTraza to ColorMotor when it chooses the
        // panel's colour.
        gBoTraza = resultado.Traza;
        EscribirLineaEstado(resultado.Motor, resultado.Base, resultado.Servidor);
        m_estado = TEstadoArranque::Listo;
    }

    // 19
    for (TNavButton *b : ZNvgdrFrm->findChildren<TNavButton *>())
        EngancharHover(b);
}

void TfrmFormaMaestro::engancharEventosAplicacion()
{
    // These are plain assignments, so the second call, from engancharEventos, replaces the same
    // handlers and does not chain them. The lambdas hold a bare pointer to this form.
    TApplication &app = Application();
    app.OnHint = [this] { MostrarAyuda(); };
    app.OnException = [this](QObject *sender, const Exception &e) { AppException(sender, e); };
    app.OnModalBegin = [this] { ApplicationEventsModalBegin(); };
    app.OnModalEnd = [this] { ApplicationEventsModalEnd(); };
    app.TrackHints(true);
    m_eventosEnganchados = true;
}

void TfrmFormaMaestro::engancharEventos()
{
    engancharEventosAplicacion();
    ZNvgdrFrm->SetConfirmDelete(false);
    gBoActivarSound = false;
    TDataSet *maestro = Maestro();
    // Hooked once per dataset: hooking again would chain the form's handlers to themselves.
    if (!maestro || maestro == m_maestroEnganchado.data())
        return;
    m_maestroEnganchado = maestro;
    // The dataset's own handlers are saved before the form's are assigned; after the assignment
    // they would be lost. OnDataChange of dtsFrm is replaced without keeping the earlier one.
    m_prevAfterOpen = maestro->AfterOpen;
    m_prevBeforeDelete = maestro->BeforeDelete;
    m_prevBeforeEdit = maestro->BeforeEdit;
    m_prevBeforeInsert = maestro->BeforeInsert;
    maestro->AfterOpen = [this](TDataSet *ds) { AfterOpenMaestro(ds); };
    maestro->BeforeDelete = [this](TDataSet *ds) { BeforeDeleteMaestro(ds); };
    maestro->BeforeEdit = [this](TDataSet *ds) { BeforeEditMaestro(ds); };
    maestro->BeforeInsert = [this](TDataSet *ds) { BeforeInsertMaestro(ds); };
    dtsFrm->OnDataChange = [this](TDataSource *sender, TField *field) { dtsFrmDataChange(sender, field); };
}

// Takes the menu's text out of the library and leaves nothing for a second reader. A missing
// library or function gives an empty text, which FormCreate treats as no hand-off.
QString TfrmFormaMaestro::valorEntregaParams()
{
    DynLib *lib = LibreriaHermana(QStringLiteral("ZOpParams.dll"));
    if (!lib)
        return QString();
    auto getParams = lib->Function<BSTR (*)()>("GetParams");
    auto setParams = lib->Function<int32_t (*)(BSTR)>("SetParams");
    // Both functions are required before anything is read, so a value that could not be cleared
    // afterwards is not taken.
    if (!getParams || !setParams)
        return QString();
    BSTR valor = getParams();
    // The text is copied before SysFreeString releases the BSTR, which belongs to the caller once
    // GetParams has returned it.
    const QString texto = BstrToQString(valor);
    SysFreeString(valor);
    setParams(nullptr);
    return texto;
}

QString TfrmFormaMaestro::valorEntregaRegistro()
{
    TRegistry reg;
    if (!reg.KeyExists(kLlaveEntrega) || !reg.OpenKey(kLlaveEntrega, false))
        return QString();
    const QString valor = reg.ReadString(kValorEntrega);
    // Blanked as soon as it is read, which makes the hand-off good for one start-up. A missing key
    // and an empty value look the same to FormCreate.
    reg.WriteString(kValorEntrega, QString());
    reg.CloseKey();
    return valor;
}

// Returns true only for a named user who is not blocked. The missing user is tested first, so that
// message wins even when the server also reports a block. Both refusals end in Terminate() and
// false.
bool TfrmFormaMaestro::ValidarAcceso(const QString &mensaje, bool bloqueado)
{
    if (gStCodiUsua.isEmpty()) {
        MessageDlg(QStringLiteral("Zelto\rNo Existe Usuario de Conexión a Zelto!!"), mtError, mbOK);
    } else if (!bloqueado) {
        return true;
    } else {
        // If showing the server's message raises an exception, a fixed text takes its place, so
        // the refusal is still explained.
        try {
            MessageBox(QStringLiteral("Zelto\r") + mensaje, NotasZelto->TituloForma(), MB_OK | MB_ICONERROR);
        } catch (const Exception &) {
            MessageBox(QStringLiteral("Zelto\rVerifique Permisos de Usuarios y Empresas. Bloqueado Acceso!"),
                       NotasZelto->TituloForma(), MB_OK | MB_ICONERROR);
        }
    }
    Application().Terminate();
    return false;
}

void TfrmFormaMaestro::enlazarComponentes()
{
    // Permission to add also counts as permission to modify: with gStPermAdicionar "S" and
    // gStPermModificar "N", the buttons receive true for both.
    const bool modificar = gStPermModificar == QLatin1String("S") || gStPermAdicionar == QLatin1String("S");
    // findChildren searches nested children too, but it sees just those that exist now. A
    // component created later has to be given its connection and user separately.
    for (TZPField *b : findChildren<TZPField *>())
        b->SetRemoteServer(DCOMCnction);
    for (TZPQuery *b : findChildren<TZPQuery *>()) {
        b->SetRemoteServer(DCOMCnction);
        b->SetCodigoPrograma(gStCodiProg);
        b->SetCodUsua(gStCodiUsua);
    }
    for (TAdjButton *b : findChildren<TAdjButton *>()) {
        b->SetRemoteServer(DCOMCnction);
        b->SetCodUsua(gStCodiUsua);
        b->SetTipoUsuario(gStTipoUsua);
        b->SetPuedeModificar(modificar);
        b->SetPuedeAdicionar(gStPermAdicionar == QLatin1String("S"));
        b->SetPuedeEliminar(gStPermEliminar == QLatin1String("S"));
    }
    for (TZNotas *b : findChildren<TZNotas *>()) {
        b->SetRemoteServer(DCOMCnction);
        b->SetCodUsua(gStCodiUsua);
        b->setToolTip(QStringLiteral("Notas ") + Application().Title);
    }
}

void TfrmFormaMaestro::ajustarFormatoFecha(const QString &formato)
{
    // The menu's date is read under the old settings and written back after the change. Zero
    // stands for "no readable date", and in that case the text of FechaMenu is left untouched.
    TDateTime fecha = 0;
    if (!TryStrToDateTime(CargaMaestro().FechaMenu, fecha))
        fecha = 0;
    if (!formato.trimmed().isEmpty()) {
        // The server's form is for the SQL texts only; the user keeps reading and typing dd/MM/yyyy.
        FormatSettings().SqlDateFormat = formato.trimmed();
        DBQbe1->SetFormatoFecha(formato);
        // allWidgets() also reaches query components in other windows, which a search below this
        // form would miss.
        for (QWidget *w : QApplication::allWidgets())
            if (auto *qbe = qobject_cast<TZSDBQbe *>(w))
                qbe->SetFormatoFecha(formato);
    }
    if (fecha != 0)
        CargaMaestro().FechaMenu = DateTimeToStr(fecha);
}

void TfrmFormaMaestro::AbrirMaestro()
{
    TDataSet *maestro = Maestro();
    if (!maestro)
        throw Exception(QStringLiteral("La forma no tiene un conjunto de datos maestro."));
    DBQbe1->Inicializar(gBoAuditor);
    // Called by hand once the company has been chosen, so that its handler has run before the
    // dataset opens.
    if (cmbEmpresa->OnChange)
        cmbEmpresa->OnChange(cmbEmpresa);
    // The filtered route opens the dataset itself, so nothing more is opened here.
    if (gBoCondicionInicial) {
        AplicarCondicionesIniciales();
        return;
    }
    if (!maestro->Active())
        maestro->Open();
    if (gBoAuditor) {
        TDBGridColumns &cols = DBGFrm->Columns();
        // A grid without columns shows every visible field: keep them, then add the audit ones.
        if (cols.Count() == 0)
            for (TField *f : maestro->Fields)
                if (f->Visible())
                    cols.Add(f->FieldName());
        for (const char *campo : {"act_usua", "act_hora", "act_esta"}) {
            const QString nombre = QString::fromLatin1(campo);
            // A column that is already in the grid is not added twice.
            if (!cols.Find(nombre))
                cols.Add(nombre);
        }
    }
    Application().SetCursor(crDefault);
}

// Adds the company and the start conditions to the master's statement and reopens it. With alias
// M, company 1, DBQbe1's Tag at 0 and one upper-case condition on NOMBRE, the added text is "
// WHERE M.COD_EMPR = 1 AND UPPER(M.NOMBRE) = :PCOND_1".
void TfrmFormaMaestro::AplicarCondicionesIniciales()
{
    auto *maestro = dynamic_cast<TClientDataSet *>(Maestro());
    if (!maestro)
        throw Exception(QStringLiteral("Las condiciones de inicio necesitan un conjunto de datos del servidor."));
    const QString alias = BuscarAliasTabla();
    const QString a = alias.isEmpty() ? QString() : alias + QStringLiteral(".");
    QString sql = maestro->CommandText();
    sql += (DBQbe1->Tag() != 0 ? QStringLiteral(" AND ") : QStringLiteral(" WHERE ")) + a + QStringLiteral("COD_EMPR = ")
        + QString::number(Application().Tag);
    const QVector<TCondicionInicial> condiciones = SepararCondiciones(gStCondiciones);
    struct Valor
    {
        QString parametro;
        TField *campo;
        QString texto;
    };
    QVector<Valor> valores;
    for (const TCondicionInicial &c : condiciones) {
        // Conditions on columns the master does not have are skipped. Numbering by accepted values
        // leaves no gap: if the second of three is skipped, the parameters are PCOND_1 and
        // PCOND_2.
        TField *campo = maestro->FindField(c.Columna);
        if (!campo)
            continue;
        const QString parametro = QStringLiteral("PCOND_%1").arg(valores.size() + 1);
        const QString columna = a + c.Columna;
        sql += QStringLiteral(" AND ") + (c.Mayusculas ? QStringLiteral("UPPER(") + columna + QStringLiteral(")") : columna)
            + QStringLiteral(" = :") + parametro;
        valores.append({parametro, campo, c.Valor.toUpper()});
    }
    maestro->Close();
    maestro->SetCommandText(sql);
    for (const Valor &v : std::as_const(valores)) {
        // Looked up after SetCommandText, since these names exist only in the new statement. A
        // number that cannot be converted throws here, before the dataset is opened.
        TParam &p = maestro->Params.ParamByName(v.parametro);
        // The value travels as a parameter, never inside the SQL text; numbers are checked first.
        if (IsIntegerFieldType(v.campo->DataType()))
            p.AsLargeInt = StrToInt64(v.texto);
        else if (IsNumericFieldType(v.campo->DataType()))
            p.AsFloat = StrToFloat(v.texto);
        else
            p.AsString = v.texto;
    }
    maestro->Open();
    // With no match, a new record is started with the conditions filled in, using each value as it
    // was given and not the upper-case form of the query. It is not posted here.
    if (maestro->IsEmpty()) {
        try {
            maestro->Append();
            for (const TCondicionInicial &c : condiciones) {
                TField *campo = maestro->FindField(c.Columna);
                if (!campo)
                    continue;
                if (IsStringFieldType(campo->DataType()))
                    campo->AsString = c.Valor;
                else if (IsNumericFieldType(campo->DataType()))
                    campo->AsFloat = StrToFloat(c.Valor);
                else
                    campo->AsString = c.Valor;
            }
        } catch (const EAbort &) {
            // A user without insert permission gets the empty result, and the start-up goes on.
        }
    }
    // The conditions serve one opening: a later AbrirMaestro takes the plain route.
    gBoCondicionInicial = false;
}

void TfrmFormaMaestro::EscribirLineaEstado(const QString &motor, const QString &base, const QString &servidor)
{
    InfoBde->setText(TextoLineaEstado(motor, base, ServidorLineaEstado(servidor, CargaMaestro()), CargaMaestro().Protocolo));
    const QColor color = ColorMotor(motor, gBoTraza);
    if (color.isValid())
        PintarPanel(pnlMotor, color);
}

void TfrmFormaMaestro::closeEvent(QCloseEvent *event)
{
    bool puedeIrse = true;
    runGuarded([&] { puedeIrse = ConfirmarCierre(true); }, this);
    if (!puedeIrse) {
        event->ignore();
        return;
    }
    runGuarded([this] { FormClose(); }, this);
    event->accept();
}

QString TfrmFormaMaestro::PreguntaCambiosPendientes()
{
    return QStringLiteral("Hay cambios sin guardar en el registro.\n¿Desea guardarlos antes de cerrar?");
}

QList<TDataSet *> TfrmFormaMaestro::DatosEditables() const
{
    QList<TDataSet *> datos;
    if (TDataSet *maestro = Maestro())
        datos << maestro;
    for (const TRegistroBeforePost &r : ListaBeforePost)
        if (r.DataSet && !datos.contains(r.DataSet.data()))
            datos << r.DataSet.data();
    return datos;
}

bool TfrmFormaMaestro::ConfirmarCierre(bool puedeQuedarse)
{
    // The control being typed in writes its text first (a line edit on leaving it, a cell editor on
    // losing the focus), so that a change still in the control counts as one.
    if (QWidget *foco = QApplication::focusWidget(); foco && isAncestorOf(foco))
        foco->clearFocus();
    QList<TDataSet *> pendientes;
    for (TDataSet *ds : DatosEditables()) {
        if (!ds->Active() || (ds->State() != dsEdit && ds->State() != dsInsert))
            continue;
        ds->UpdateRecord();
        if (ds->Modified())
            pendientes << ds;
        else
            ds->Cancel();  // opened for editing, nothing typed: nothing to lose
    }
    if (pendientes.isEmpty())
        return true;
    const int respuesta = MessageBox(PreguntaCambiosPendientes(), Application().Title,
                                     (puedeQuedarse ? MB_YESNOCANCEL : MB_YESNO) | MB_ICONQUESTION);
    if (respuesta == IDCANCEL)
        return false;
    const auto descartar = [&] {
        for (TDataSet *ds : pendientes)
            if (ds->State() == dsEdit || ds->State() == dsInsert)
                ds->Cancel();
    };
    if (respuesta != IDYES) {
        descartar();
        return true;
    }
    for (TDataSet *ds : pendientes) {
        try {
            if (ds->State() == dsEdit || ds->State() == dsInsert)
                ds->Post();
        } catch (const EAbort &) {
        } catch (const Exception &e) {
            Application().HandleException(this, e);
        }
        // A post the server refused keeps the record in edit with the clerk's values: he stays to
        // correct it, unless the host is taking the module away anyway.
        if (ds->State() == dsEdit || ds->State() == dsInsert) {
            if (puedeQuedarse)
                return false;
            descartar();
            return true;
        }
    }
    return true;
}

void TfrmFormaMaestro::FormClose()
{
    // Asked before the connection is looked at, because the colours go to a local file and can be
    // saved without a server.
    if (gBoCambioColorGrilla
        && MessageBox(QStringLiteral("Desea Guardar La Nueva Configuración de Colores de La Grilla"), Application().Title,
                      MB_YESNO | MB_ICONQUESTION) == IDYES)
        GuardarColoresGrilla();
    if (m_estado == TEstadoArranque::NoIniciado || !DCOMCnction->Connected())
        return;
    try {
        QVector<Variant> args{gStCodiProg};
        DCOMCnction->AppServer().Call(QStringLiteral("ActualizarSalidas"), args);
    } catch (...) {
        // The server's record of the exit is not worth an error at close.
    }
}

void TfrmFormaMaestro::FormDestroy()
{
    Lista.clear();
    ListaBeforePost.clear();
    gLsVariablesFlags.clear();
    // gRntmComps is shared, so this form takes out just its own entries, and the container is
    // released when none are left.
    if (gRntmComps) {
        gRntmComps->RemoveOwned(this);
        if (gRntmComps->Count() == 0)
            gRntmComps.reset();
    }
}

// Sets a limit, not a size: a host height of 600 gives a maximum of 582.
void TfrmFormaMaestro::CambiarAltura(int Alto) { setMaximumHeight(Alto - 18); }

void TfrmFormaMaestro::CambiarTamano(int Alto, int Ancho)
{
    setMaximumHeight(Alto - 18);
    setMaximumWidth(Ancho - 2);
}

QString TfrmFormaMaestro::BuscarAliasTabla() const
{
    // The alias is empty when the master is not an SClientDataSet. Callers must then leave out the
    // dot as well, as AplicarCondicionesIniciales and PrefijoAliasSuma do.
    auto *maestro = dynamic_cast<SClientDataSet *>(Maestro());
    return maestro ? AliasTablaMaestra(maestro->CommandText(), maestro->SMainTable()) : QString();
}

} // namespace zelto
