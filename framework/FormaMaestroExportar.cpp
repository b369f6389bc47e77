// Exports of the master dataset: an Excel workbook and an Access database through the field chooser, a
// tab-separated text file and the client dataset's XML data packet.
#include "framework/FormaMaestroExportar.h"

#include "framework/FormaMaestro.h"
#include "library/DGnArbol.h"
#include "platform/data/Params.h"
#include "platform/remote/SDCOMConnection.h"
#include "platform/core/Exceptions.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataPacketXml.h"
#include "platform/data/ExportarLibro.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/io/MdbWriter.h"
#include "platform/io/ArchivoSeguro.h"
#include "platform/io/Cp1252.h"
#include "platform/io/LibroExcel.h"
#include "platform/io/Shell.h"
#include "platform/ui/Bitmaps.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/maker/TZsCmbCodigo.h"
#include "platform/ui/maker/TZsListCodigo.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStringEncoder>
#include <QToolButton>
#include <optional>
#include <xlsxwriter.h>

namespace zelto {

namespace {

// The comparison is case-sensitive against upper-case names, so a caller whose field names may
// come in mixed case has to convert them first; "act_usua" as it stands does not match.
bool esCampoAuditoria(const QString &nombreMayusculas)
{
    return nombreMayusculas == QLatin1String("ACT_USUA") || nombreMayusculas == QLatin1String("ACT_HORA")
        || nombreMayusculas == QLatin1String("ACT_ESTA");
}

//! The plain blob class only: memos and pictures are other classes and are offered.
bool esBlobSimple(const TField &campo) { return campo.DataType() == TFieldType::ftBlob; }


} // namespace

// The chooser's list keeps the dataset's field order and leaves out invisible fields and plain
// blobs. User types "C" and "D" also lose the three ACT_ audit fields. The dataset is only
// inspected, so its current record does not matter.
QList<TField *> CamposOfrecidosExportar(const TDataSet &dataSet, TDestinoExportacion destino, const QString &tipoUsuario)
{
    const bool ocultarAuditoria = tipoUsuario == QLatin1String("C") || tipoUsuario == QLatin1String("D");
    QList<TField *> campos;
    for (TField *campo : dataSet.Fields) {
        if (!campo->Visible() || esBlobSimple(*campo))
            continue;
        // Access takes stored fields only. Excel also accepts calculated ones, which is what lets
        // the DtfNmbNiv level names added in SpExportaExcelClick reach the chooser.
        if (destino == TDestinoExportacion::Access && campo->FieldKind() != fkData)
            continue;
        if (ocultarAuditoria && esCampoAuditoria(campo->FieldName().toUpper()))
            continue;
        campos << campo;
    }
    return campos;
}

QList<TField *> CamposExportarTexto(const TDataSet &dataSet, bool auditor)
{
    QList<TField *> campos;
    for (TField *campo : dataSet.Fields) {
        if (campo->FieldKind() != fkData)
            continue;
        // Binary values (blobs, pictures) have no text: their bytes would break the lines and the tabs.
        if (campo->DataType() == TFieldType::ftBlob || campo->DataType() == TFieldType::ftGraphic)
            continue;
        // The query by example names every column in upper case, so the audit names are compared so.
        if (!auditor && esCampoAuditoria(campo->FieldName()))
            continue;
        campos << campo;
    }
    return campos;
}

QString LineaTextoExportar(const QList<TField *> &campos)
{
    QStringList valores;
    valores.reserve(campos.size());
    for (const TField *campo : campos) {
        // A tab or a line break inside a value (a memo's) would shift or split the record.
        QString valor = campo->GetAsString();
        valor.replace(QLatin1Char('\t'), QLatin1Char(' '));
        valor.replace(QLatin1Char('\r'), QLatin1Char(' '));
        valor.replace(QLatin1Char('\n'), QLatin1Char(' '));
        valores << valor;
    }
    return valores.join(QLatin1Char('\t'));
}

// Splits the text at the first ORDER BY and then looks for the first WHERE in what precedes it,
// ignoring case in both. "SELECT * FROM T WHERE A=1 ORDER BY B" gives condicion "WHERE A=1" and
// orden "ORDER BY B". Both parts keep their keyword, so the caller can append them to another
// SELECT as they are; a part that is absent comes back empty.
void PartesConsultaExportar(const QString &sql, QString &condicion, QString &orden)
{
    const qsizetype posOrden = sql.indexOf(QLatin1String("ORDER BY"), 0, Qt::CaseInsensitive);
    const QString antesDelOrden = posOrden >= 0 ? sql.left(posOrden) : sql;
    orden = posOrden >= 0 ? sql.mid(posOrden).trimmed() : QString();
    const qsizetype posWhere = antesDelOrden.indexOf(QLatin1String("WHERE"), 0, Qt::CaseInsensitive);
    condicion = posWhere >= 0 ? antesDelOrden.mid(posWhere).trimmed() : QString();
}

void ExportarTexto(TDataSet &dataSet, bool auditor, const QString &archivo)
{
    const QList<TField *> campos = CamposExportarTexto(dataSet, auditor);
    QByteArray contenido;
    {
        RecorridoProtegido recorrido(dataSet);
        dataSet.First();
        while (!dataSet.Eof()) {
            contenido += EncodeCp1252Lossy(LineaTextoExportar(campos));
            contenido += "\r\n";
            dataSet.Next();
        }
    }
    EscribirArchivoCompleto(archivo, contenido);
}

void ExportarXml(TClientDataSet &dataSet, const QString &archivo)
{
    // The packet is obtained before the file is touched, so a failure to build it leaves an
    // existing file alone.
    const QByteArray xml = dataSet.XMLData();
    EscribirArchivoCompleto(archivo, xml);
}


// ---- The Access database ------------------------------------------------------------------------------

namespace {

//! The Access column of a field; fails with EConvertError for a kind Access has no column for.
MdbColumn columnaAccess(const TField &campo)
{
    // Text of 255 is the starting point; the switch narrows the length or replaces the type.
    MdbColumn c{campo.FieldName(), MdbType::Text, 255};
    switch (campo.DataType()) {
    case TFieldType::ftString:
    case TFieldType::ftFixedChar:
    case TFieldType::ftWideString:
    case TFieldType::ftFixedWideChar:
        // An Access text column holds 1 to 255 characters. A field of size 40 becomes Text 40,
        // while one of size 300, or one that reports size 0, becomes a Memo so that nothing has to
        // be cut.
        if (campo.Size() >= 1 && campo.Size() <= 255)
            c.length = campo.Size();
        else
            c.type = MdbType::Memo;
        break;
    case TFieldType::ftMemo:
    case TFieldType::ftWideMemo: c.type = MdbType::Memo; break;
    case TFieldType::ftByte: c.type = MdbType::Byte; break;
    // Shortint is signed, and the Access Byte holds only 0 to 255, so a value such as -5 needs the
    // 16-bit Integer.
    case TFieldType::ftShortint:
    case TFieldType::ftSmallint: c.type = MdbType::Integer; break;
    // Word reaches 65535, beyond the 32767 of a 16-bit Integer, so it goes to the 32-bit Long.
    case TFieldType::ftWord:
    case TFieldType::ftInteger:
    case TFieldType::ftAutoInc: c.type = MdbType::Long; break;
    // Jet 4 has no 64-bit integer: a double keeps every value up to 2^53 exactly.
    case TFieldType::ftLongWord:
    case TFieldType::ftLargeint:
    case TFieldType::ftFloat: c.type = MdbType::Double; break;
    case TFieldType::ftSingle: c.type = MdbType::Single; break;
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD: c.type = MdbType::Currency; break;
    case TFieldType::ftBoolean: c.type = MdbType::Boolean; break;
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime:
    case TFieldType::ftTimeStamp: c.type = MdbType::DateTime; break;
    case TFieldType::ftBlob:
    case TFieldType::ftGraphic: c.type = MdbType::Ole; break;
    // An unsupported type is refused while the columns are being built, before a record is read.
    default:
        throw EConvertError(QStringLiteral("El campo \"%1\" no se puede exportar a MS Access: su tipo de dato no tiene columna en una base de datos de Access.")
                                .arg(campo.FieldName()));
    }
    return c;
}

//! The value of the field in the current record as the writer takes it (null for an empty field).
QVariant valorAccess(const TField &campo, const MdbColumn &columna, int registro)
{
    // Nulls are answered first, because the typed getters below would turn an empty field into a
    // value such as 0 or an empty text.
    if (campo.IsNull())
        return {};
    // The choice follows the column's type, so columna has to be the one columnaAccess built for
    // this same field. The record number serves only the error text.
    switch (columna.type) {
    case MdbType::Boolean: return campo.GetAsBoolean();
    case MdbType::Byte:
    case MdbType::Integer:
    case MdbType::Long: return qint64(campo.GetAsLargeInt());
    // The currency goes over as its scaled integer, which avoids a trip through floating point and
    // its rounding.
    case MdbType::Currency: return qint64(campo.GetAsCurrency().scaled);
    case MdbType::Single: return campo.GetAsFloat();
    case MdbType::Double:
        // Integer fields stored in a Double column are read as integers and checked before
        // conversion. Reading them as floats would already have rounded them, and the check could
        // no longer notice it.
        if (campo.DataType() == TFieldType::ftLargeint || campo.DataType() == TFieldType::ftLongWord) {
            const std::int64_t v = campo.GetAsLargeInt();
            constexpr std::int64_t exacto = std::int64_t(1) << 53;
            // Both limits are accepted: 9007199254740992 passes, while 9007199254740993 is refused
            // because a double would store it as its even neighbour.
            if (v > exacto || v < -exacto)
                throw EConvertError(QStringLiteral("No se puede exportar a MS Access el registro %1, columna \"%2\": %3 pasa de "
                                                   "9007199254740992, el mayor entero que MS Access guarda exacto.")
                                        .arg(registro)
                                        .arg(columna.name)
                                        .arg(v));
            return double(v);
        }
        return campo.GetAsFloat();
    case MdbType::DateTime: return campo.GetAsDateTime();
    case MdbType::Text:
    case MdbType::Memo: return campo.GetAsString();
    case MdbType::Ole: return campo.GetAsBytes();
    }
    return {};
}

} // namespace

void ExportarBaseAccess(TDataSet &dataSet, const QStringList &nombres, const QString &tabla, const QString &archivo)
{
    // campos and columnas grow together, so index i means the same column in both; valores and the
    // checking loop depend on that.
    QList<TField *> campos;
    QList<MdbColumn> columnas;
    for (const QString &nombre : nombres) {
        TField *campo = dataSet.FindField(nombre);
        if (!campo)
            throw EDatabaseError(QStringLiteral("%1: Campo '%2' no encontrado").arg(dataSet.objectName(), nombre));
        campos << campo;
        columnas << columnaAccess(*campo);
    }
    // Builds the row of the current record, in column order. It captures the lists by reference
    // and is used only inside this function, while they exist.
    const auto valores = [&](int registro) {
        QList<QVariant> fila;
        fila.reserve(campos.size());
        for (int i = 0; i < campos.size(); ++i)
            fila << valorAccess(*campos[i], columnas[i], registro);
        return fila;
    };
    // One guard spans both walks and the save, so the user's record comes back once at the end,
    // also when a check throws halfway.
    RecorridoProtegido recorrido(dataSet);
    // First every value is checked and the size added up, so that nothing is built for a selection
    // that cannot be written.
    std::int64_t tamano = 5 * 4096;
    // Counts from 1, because the number appears in messages to the user: the first record is
    // "registro 1".
    int registro = 0;
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
        const QList<QVariant> fila = valores(++registro);
        for (int i = 0; i < fila.size(); ++i) {
            // CheckValue answers with the reason for a refusal, and an empty text means that the
            // value is accepted. The first refused value ends the export, naming its record and
            // column.
            const QString motivo = MdbWriter::CheckValue(columnas[i], fila[i]);
            if (!motivo.isEmpty())
                throw EConvertError(QStringLiteral("No se puede exportar a MS Access el registro %1, columna \"%2\": %3.")
                                        .arg(registro)
                                        .arg(columnas[i].name, motivo));
        }
        tamano += MdbWriter::EstimatedRowSize(columnas, fila);
    }
    // The estimate is compared only after the last record, so the message can give the full size:
    // 3221225472 bytes are reported as 3072 MB.
    if (tamano > MdbMaxFileSize)
        throw EInOutError(QStringLiteral("La selección ocupa %1 MB y una base de datos de MS Access admite hasta 2 GB (2048 MB). "
                                         "Exporte menos registros o menos campos.")
                              .arg(tamano / (1024 * 1024)));
    MdbWriter base(tabla, columnas);
    // The count restarts so that the second walk gives each record the same number as the first.
    // The values are read again instead of being kept, which spares holding a second copy of all
    // rows.
    registro = 0;
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
        ++registro;
        base.AddRow(valores(registro), registro);
    }
    // The target file name is used only here, once every row has been added.
    base.Save(archivo);
}

// ---- The field chooser (TFrmExcelex) ------------------------------------------------------------------

namespace {

class TFrmExcelex : public QDialog
{
public:
    explicit TFrmExcelex(QWidget *owner) : QDialog(owner)
    {
        setObjectName(QStringLiteral("FrmExcelex"));
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);
        setFixedSize(612, 348);

        auto *imagen = new QLabel(this);
        imagen->setObjectName(QStringLiteral("ImgZelto"));
        imagen->setPixmap(ZeltoBitmap(QStringLiteral("zelto")));
        imagen->setScaledContents(true);
        imagen->setGeometry(4, 4, 100, 44);
        auto *cabecera = new QFrame(this);
        cabecera->setFrameStyle(QFrame::Panel | QFrame::Raised);
        cabecera->setGeometry(108, 4, 500, 44);
        QFont titulo(QStringLiteral("Arial"), 12, QFont::Bold);
        auto *exportar = new QLabel(QStringLiteral("Exportar"), cabecera);
        exportar->setFont(titulo);
        exportar->setGeometry(8, 2, 300, 20);
        auto *seleccion = new QLabel(QStringLiteral("Selección de Datos"), cabecera);
        seleccion->setFont(titulo);
        seleccion->setGeometry(8, 22, 300, 20);

        QFont rotulo(QStringLiteral("Arial"), 10, QFont::Bold);
        const auto lista = [&](const QString &nombre, const QString &texto, int x) {
            auto *label = new QLabel(texto, this);
            label->setFont(rotulo);
            label->setGeometry(x, 54, 283, 18);
            auto *l = new TZsListCodigo(this);
            l->setObjectName(nombre);
            l->SetMultiSelect(true);
            // Wide enough for the longest labels ("Semanas Cotizadas Otras Empresas").
            l->setGeometry(x, 74, 283, 225);
            return l;
        };
        LstCdgDatos = lista(QStringLiteral("LstCdgDatos"), QStringLiteral("Datos Disponibles"), 8);
        LstCdgSeleccion = lista(QStringLiteral("LstCdgSeleccion"), QStringLiteral("Datos Seleccionados"), 321);

        const auto boton = [&](const QString &nombre, const QString &texto, int y, TZsListCodigo *origen,
                               TZsListCodigo *destino, bool todos) {
            auto *b = new QToolButton(this);
            b->setObjectName(nombre);
            b->setText(texto);
            b->setAutoRaise(true);
            b->setGeometry(294, y, 24, 24);
            connect(b, &QToolButton::clicked, this, [origen, destino, todos] {
                if (todos)
                    origen->MoverTodos(*destino);
                else
                    origen->MoverSeleccionados(*destino);
            });
        };
        boton(QStringLiteral("SpdBttnAsociaUno"), QStringLiteral(">"), 110, LstCdgDatos, LstCdgSeleccion, false);
        boton(QStringLiteral("SpdBttnAsociaTodo"), QStringLiteral(">>"), 140, LstCdgDatos, LstCdgSeleccion, true);
        boton(QStringLiteral("SpdBttnDisponerUno"), QStringLiteral("<"), 200, LstCdgSeleccion, LstCdgDatos, false);
        boton(QStringLiteral("SpdBttnDisponerTodo"), QStringLiteral("<<"), 230, LstCdgSeleccion, LstCdgDatos, true);
        connect(LstCdgDatos, &QListWidget::itemDoubleClicked, this, [this] { LstCdgDatos->MoverSeleccionados(*LstCdgSeleccion); });
        connect(LstCdgSeleccion, &QListWidget::itemDoubleClicked, this, [this] { LstCdgSeleccion->MoverSeleccionados(*LstCdgDatos); });

        auto *aceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
        aceptar->setObjectName(QStringLiteral("BtnAceptar"));
        aceptar->setDefault(true);
        aceptar->setGeometry(442, 312, 75, 25);
        connect(aceptar, &QPushButton::clicked, this, &QDialog::accept);
        auto *cerrar = new QPushButton(QStringLiteral("&Cerrar"), this);
        cerrar->setObjectName(QStringLiteral("BtnCerrar"));
        cerrar->setGeometry(526, 312, 75, 25);
        connect(cerrar, &QPushButton::clicked, this, &QDialog::reject);

        if (const QScreen *pantalla = QGuiApplication::primaryScreen())
            move(pantalla->geometry().center() - rect().center());
    }

    //! Fills the chooser and shows it; the chosen field names in the chosen order, none on "&Cerrar".
    std::optional<QStringList> Elegir(const QString &titulo, const QList<TField *> &campos)
    {
        setWindowTitle(titulo);
        // The user reads the display label while the field name travels as the code, which is what
        // Codigos returns. The list is not cleared first, so a chooser is meant for one call;
        // elegirCampos creates a new one each time.
        for (const TField *campo : campos)
            LstCdgDatos->AddItem(campo->DisplayLabel(), campo->FieldName());
        if (exec() != QDialog::Accepted)
            return std::nullopt;
        return LstCdgSeleccion->Codigos();
    }

    TZsListCodigo *LstCdgDatos = nullptr;
    TZsListCodigo *LstCdgSeleccion = nullptr;
};

//! The file name asked through the form's save dialog "Exportar"; empty when the user cancelled.
QString archivoExportar(const QString &extension, const QString &filtro)
{
    TFileDialogOptions opciones;
    opciones.Title = QStringLiteral("Zelto - Exportar ");
    opciones.DefaultExt = extension;
    opciones.Filter = filtro;
    return SaveFileName(opciones);
}

// The null test comes first because the other two need an object. Callers may use the dataset
// without further tests once this returns, since a failure leaves by exception.
void exigirRegistros(const TDataSet *maestro)
{
    if (!maestro || !maestro->Active() || maestro->IsEmpty())
        throw Exception(QStringLiteral("No ha seleccionado registros para Exportar."));
}

// Declared ahead because SpExportaExcelClick calls it before its definition in the reopened
// unnamed namespace further down.
void exportarExcelElegidos(QWidget *forma, TDataSet &dataSet);

//! The chooser on a dataset for one export; the chosen fields in their order, none on "&Cerrar".
std::optional<QStringList> elegirCampos(QWidget *forma, TDataSet &dataSet, TDestinoExportacion destino)
{
    TFrmExcelex selector(forma);
    return selector.Elegir(destino == TDestinoExportacion::Excel ? QStringLiteral("Zelto HCM - Exportar Excel")
                                                                 : QStringLiteral("Zelto HCM - Exportar MS Access"),
                           CamposOfrecidosExportar(dataSet, destino, gStTipoUsua));
}

} // namespace

// ---- Commands of the form ------------------------------------------------------------------------------

void TfrmFormaMaestro::SpExportaExcelClick()
{
    TDataSet *maestro = Maestro();
    exigirRegistros(maestro);
    // Without an export query of its own, the module exports the master dataset directly and the
    // rest of this method is skipped.
    if (gStSqlExcel.trimmed().isEmpty()) {
        exportarExcelElegidos(this, *maestro);
        return;
    }
    // The module's own export query over the same records.
    TCursorGuard espera(crSQLWait);
    SClientDataSet &exp = *CdsTmpExpExcel;
    // Declared before the try block, so the export dataset is closed on every way out, including a
    // cancelled chooser and the rethrown errors.
    struct Cierre
    {
        TDataSet &ds;
        ~Cierre() { ds.Close(); }
    } cierre{exp};
    try {
        // Closing comes before the fields are destroyed. Clearing the handler, fields and
        // definitions removes what an earlier export left, including its calculated fields, so the
        // structure is read afresh from the current query.
        exp.Close();
        exp.setObjectName(gStCodiProg);
        exp.OnCalcFields = nullptr;
        exp.DestroyFields();
        exp.FieldDefs.Clear();

        auto *cdsMaestro = qobject_cast<TClientDataSet *>(maestro);
        QString condicion, orden;
        PartesConsultaExportar(cdsMaestro ? cdsMaestro->CommandText() : QString(), condicion, orden);
        // The structure without transferring rows.
        exp.SetCommandText(gStSqlExcel + QStringLiteral(" ") + condicion + QStringLiteral("\r\n AND 1=0 ") + orden);
        if (cdsMaestro) {
            // Parameters are paired by position, not by name, so the export query has to use them
            // in the master's order. Surplus ones on either side are ignored: with 3 in the master
            // and 2 here, only the first two are copied.
            for (int i = 0; i < cdsMaestro->Params.Count() && i < exp.Params.Count(); ++i) {
                const TParam &origen = cdsMaestro->Params[i];
                if (IsDateTimeFieldType(origen.DataType()) && !origen.IsNull())
                    exp.Params[i].SetAsDateTime(origen.GetAsDateTime());
                else
                    exp.Params[i].Assign(origen);
            }
        }
        exp.Open();
        for (const TField *campo : exp.Fields)
            if (esBlobSimple(*campo))
                throw Exception(QStringLiteral("La consulta tiene campos Binarios los cuales no pueden ser exportados a MS Excel.\rValide por favor."));
        exp.Close();
        // The empty open supplied the field definitions. Creating the fields from them while the
        // dataset is closed allows calculated fields to be added before the real open.
        exp.CreateFieldsFromDefs();
        int niveles = 0;
        // A level counts when its COD_NIV field exists, and its name column is added only if the
        // query lacks it. With COD_NIV3 present and no DtfNmbNiv3, a 90-character calculated field
        // titled "Nombre Nivel 3" appears.
        for (int n = 1; n <= 7; ++n) {
            if (!exp.FindField(QStringLiteral("COD_NIV%1").arg(n)))
                continue;
            ++niveles;
            const QString nombre = QStringLiteral("DtfNmbNiv%1").arg(n);
            if (!exp.FindField(nombre)) {
                TField &f = exp.AddCalculatedField(nombre, TFieldType::ftString, 90);
                f.SetDisplayLabel(QStringLiteral("Nombre Nivel %1").arg(n));
            }
            if (n == 7 && !exp.FindField(QStringLiteral("DtfCodNiveles"))) {
                TField &f = exp.AddCalculatedField(QStringLiteral("DtfCodNiveles"), TFieldType::ftString, 20);
                f.SetDisplayLabel(QStringLiteral("Códigos de Nivel"));
            }
        }
        // The handler that fills the levels is attached only when all seven codes are present; a
        // query with six runs without it.
        if (niveles == 7)
            exp.OnCalcFields = [this](TDataSet *ds) { ExpExcelOnCalcFields(ds); };
        for (TField *campo : exp.Fields) {
            if (campo->FieldKind() != fkData)
                continue;
            // Each stored field of the export must exist in the master, which provides its label,
            // format and visibility. A field hidden in the master therefore stays out of the
            // chooser. Calculated fields were skipped above, as the master need not have them.
            const TField *delMaestro = maestro->FindField(campo->FieldName());
            if (!delMaestro)
                throw Exception(QStringLiteral("La estructura de Dataset de exportación no es igual al Dataset principal. Valide por favor."));
            campo->SetDisplayLabel(delMaestro->DisplayLabel());
            campo->SetVisible(delMaestro->Visible());
            if (campo->DataType() == TFieldType::ftFloat) {
                if (!delMaestro->DisplayFormat().trimmed().isEmpty())
                    campo->SetDisplayFormat(delMaestro->DisplayFormat());
                campo->SetCurrency(delMaestro->Currency());
            }
        }
        // The master's own condition may carry the "AND 1=0" that cmbEmpresaChange adds to open
        // without rows. It is removed in any letter case, so "WHERE A=1 AND 1=0" leaves "WHERE A=1
        // ". The expression is static and so is built once.
        static const QRegularExpression sinFilas(QStringLiteral("AND 1=0"), QRegularExpression::CaseInsensitiveOption);
        exp.SetCommandText(gStSqlExcel + QStringLiteral(" ") + QString(condicion).remove(sinFilas) + QStringLiteral(" ") + orden);
        if (cdsMaestro)
            for (int i = 0; i < cdsMaestro->Params.Count() && i < exp.Params.Count(); ++i)
                exp.Params[i].Assign(cdsMaestro->Params[i]);
        exp.Open();
        // The master having records does not guarantee any here, because the export query may join
        // or filter differently.
        if (exp.IsEmpty())
            throw Exception(QStringLiteral("No se han encontrado registros para exportar."));
        exportarExcelElegidos(this, exp);
    } catch (const EAbort &) {
        // An abort passes through unchanged; caught by the next handler, it would become an
        // ordinary error with a message.
        throw;
    } catch (const Exception &e) {
        throw Exception(QStringLiteral("Error al Exportar a Excel: ") + e.Message());
    }
}

// Runs for a record whose calculated fields are being worked out, and only for exports with all
// seven levels. It needs the tree data module and the record's RMT_NIVE field. A company code that
// is not a number is read as 0 by toInt.
void TfrmFormaMaestro::ExpExcelOnCalcFields(TDataSet *DataSet)
{
    if (!DtmGnArbol)
        throw Exception(QStringLiteral("El DataModule del Árbol de Nómina no ha sido asignado. Valide por favor."));
    LlenarNivelesRegistro(DtmGnArbol, DCOMCnction, DataSet, DataSet->FieldByName(QStringLiteral("RMT_NIVE")).GetAsInteger(),
                          std::int16_t(cmbEmpresa->Codigo().toInt()));
}

namespace {

//! The chooser on a dataset, then the workbook of the chosen fields under the name the user gives.
void exportarExcelElegidos(QWidget *forma, TDataSet &dataSet)
{
    // Fields are asked for first and the file name second; cancelling either one ends the export
    // quietly with nothing written.
    const std::optional<QStringList> elegidos = elegirCampos(forma, dataSet, TDestinoExportacion::Excel);
    if (!elegidos)
        return;
    const QString archivo = archivoExportar(QStringLiteral("xlsx"), QStringLiteral("Libro de Excel|*.xlsx"));
    if (archivo.isEmpty())
        return;
    {
        // The inner scope gives the normal cursor back before the workbook is handed to the shell,
        // and the file is complete by then.
        TCursorGuard reloj(crHourGlass);
        ExportarLibroExcel(dataSet, *elegidos, archivo);
    }
    // As the workbook component does, the result is left open in the spreadsheet program.
    Shell::Execute(QStringLiteral("open"), archivo);
}

} // namespace

void TfrmFormaMaestro::spAccessExportClick()
{
    // The print right governs the export; the menu item may have been built before the rights changed.
    if (!spAccessExport->isEnabled())
        return;
    TDataSet *maestro = Maestro();
    exigirRegistros(maestro);
    const std::optional<QStringList> elegidos = elegirCampos(this, *maestro, TDestinoExportacion::Access);
    if (!elegidos)
        return;
    const QString archivo = archivoExportar(QStringLiteral("mdb"), QStringLiteral("Base de datos de MS Access|*.mdb"));
    if (archivo.isEmpty())
        return;
    // The table takes the name of the master table (the dataset's when it names none).
    auto *cds = qobject_cast<SClientDataSet *>(maestro);
    // A master that is not an SClientDataSet has no main table to offer and leaves this empty, to
    // be filled below from the object name.
    QString tabla = cds ? cds->SMainTable().trimmed() : QString();
    // With "GN.TABLA" the last dot is at 2, so the text from 3 on, "TABLA", remains. Without a dot
    // lastIndexOf gives -1 and the whole name is kept.
    tabla = tabla.mid(tabla.lastIndexOf(QLatin1Char('.')) + 1); // without the schema
    if (tabla.isEmpty())
        tabla = maestro->objectName();
    TCursorGuard reloj(crHourGlass);
    ExportarBaseAccess(*maestro, *elegidos, tabla, archivo);
}

void TfrmFormaMaestro::Texto1Click()
{
    TDataSet *maestro = Maestro();
    const QString archivo = archivoExportar(QStringLiteral("txt"), QStringLiteral("Texto|*.txt"));
    if (archivo.isEmpty() || !maestro)
        return;
    TCursorGuard reloj(crHourGlass);
    // The auditor flag decides whether the ACT_ audit columns go into the text, since this export
    // asks for no fields.
    ExportarTexto(*maestro, gBoAuditor, archivo);
}

void TfrmFormaMaestro::MnuIExportXMLClick()
{
    const QString archivo = archivoExportar(QStringLiteral("xml"), QStringLiteral("Archivos XML|*.xml"));
    if (archivo.isEmpty())
        return;
    auto *cds = qobject_cast<TClientDataSet *>(Maestro());
    // The XML packet exists only in client datasets, so another kind of master is reported as an
    // error, after the file name has been asked but before anything is written.
    if (!cds)
        throw EDatabaseError(QStringLiteral("El conjunto de datos principal no es un conjunto de datos cliente."));
    TCursorGuard reloj(crHourGlass);
    ExportarXml(*cds, archivo);
}

} // namespace zelto
