#include "suite/siblings/grafica/FrmGrafica.h"
#include "suite/siblings/grafica/TextosGrafica.h"

#include "platform/core/Formatting.h"

#include "platform/core/Exceptions.h"
#include "platform/io/ArchivoSeguro.h"
#include "suite/siblings/grafica/ModeloCubo.h"
#include "ui_FrmGrafica.h"

#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QListWidget>
#include <QLocale>
#include <QMessageBox>
#include <QPainter>
#include <QPdfWriter>
#include <QPieSeries>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScatterSeries>
#include <QStackedBarSeries>
#include <QStackedWidget>
#include <QSvgGenerator>
#include <QTableView>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QValueAxis>
#include <xlsxwriter.h>

namespace zelto::grafica {

namespace {

void cajaGrafica(QWidget *parent, QMessageBox::Icon icono, const QString &texto)
{
    QMessageBox caja(icono, QStringLiteral("Gráficas"), texto, QMessageBox::Ok, parent);
    caja.setObjectName(QStringLiteral("DlgZOprGrafica"));
    caja.exec();
}

} // namespace

void AvisarGrafica(QWidget *parent, const QString &texto) { cajaGrafica(parent, QMessageBox::Warning, texto); }

void InformarGrafica(QWidget *parent, const QString &texto) { cajaGrafica(parent, QMessageBox::Information, texto); }

QString ConExtensionDeFiltro(const QString &archivo, const QString &filtro)
{
    if (archivo.isEmpty() || !QFileInfo(archivo).suffix().isEmpty())
        return archivo;
    static const QRegularExpression patron(QStringLiteral("\\*\\.([A-Za-z0-9]+)"));
    const QRegularExpressionMatch m = patron.match(filtro);
    return m.hasMatch() ? archivo + QLatin1Char('.') + m.captured(1).toLower() : archivo;
}

namespace {

const QString kSinSerie = QStringLiteral("(ninguna)");

// Chooses by the item's data, not its position. When the value is not in the list the current
// choice stays, which ajustarFunciones relies on.
void elegirDato(QComboBox *c, int dato)
{
    const int i = c->findData(dato);
    if (i >= 0)
        c->setCurrentIndex(i);
}

// The column choosers show the titles; the names (what a definition keeps) ride in this role.
constexpr int kRolNombre = Qt::UserRole + 1;

// Names are compared without regard to case. An unknown name falls back to the first item, or to
// -1 in an empty list. An empty name finds "(ninguna)" where the list has it, because that item
// carries no name.
void elegirColumna(QComboBox *c, const QString &nombre)
{
    int i = -1;
    for (int k = 0; k < c->count() && i < 0; ++k)
        if (c->itemData(k, kRolNombre).toString().compare(nombre, Qt::CaseInsensitive) == 0)
            i = k;
    c->setCurrentIndex(i >= 0 ? i : (c->count() ? 0 : -1));
}

//! The name of the column chosen (empty for "(ninguna)" or none).
QString columnaDe(const QComboBox *c) { return c->currentData(kRolNombre).toString(); }

} // namespace

// The order matters: the columns are read first because llenarColumnas fills the controls from
// them, the controls must exist by then, and the draw comes last because filling suppresses it.
FrmGrafica::FrmGrafica(IFuenteGrafica &fuente, QWidget *parent) : QDialog(parent), ui(new Ui::FrmGrafica), m_fuente(fuente)
{
    m_columnas = fuente.Columnas();
    crearControles();
    llenarColumnas();
    Redibujar();
}

FrmGrafica::~FrmGrafica() { delete ui; }

void FrmGrafica::crearControles()
{
    ui->setupUi(this);
    CmbTipo = ui->CmbTipo;
    CmbCategoria = ui->CmbCategoria;
    CmbAgrupacion = ui->CmbAgrupacion;
    CmbValorColumna = ui->CmbValorColumna;
    CmbValorFuncion = ui->CmbValorFuncion;
    CmbSerie = ui->CmbSerie;
    CmbAgrupacionSerie = ui->CmbAgrupacionSerie;
    LstValores = ui->LstValores;
    BtnAgregarValor = ui->BtnAgregarValor;
    BtnQuitarValor = ui->BtnQuitarValor;
    EdtTitulo = ui->EdtTitulo;
    EdtEjeX = ui->EdtEjeX;
    EdtEjeY = ui->EdtEjeY;
    ChkLeyenda = ui->ChkLeyenda;
    CmbCuboFila = ui->CmbCuboFila;
    CmbCuboAgrFila = ui->CmbCuboAgrFila;
    CmbCuboColumna = ui->CmbCuboColumna;
    CmbCuboAgrColumna = ui->CmbCuboAgrColumna;
    CmbCuboValor = ui->CmbCuboValor;
    CmbCuboFuncion = ui->CmbCuboFuncion;
    ChkTotales = ui->ChkTotales;
    BtnVista = ui->BtnVista;
    BtnGuardarImagen = ui->BtnGuardarImagen;
    BtnImprimir = ui->BtnImprimir;
    BtnExportarXlsx = ui->BtnExportarXlsx;
    BtnGuardar = ui->BtnGuardar;
    BtnCerrar = ui->BtnCerrar;
    TblCubo = ui->TblCubo;
    m_pila = ui->PilaVistas;
    m_vista = ui->VistaGrafica;
    m_mensaje = ui->LblMensaje;

    // The enum value travels as item data, so the order of the list is free to change. The fixed
    // lists are filled before the signals are connected, so none of this triggers a draw.
    for (TipoGrafica t : {TipoGrafica::Barras, TipoGrafica::BarrasApiladas, TipoGrafica::Lineas, TipoGrafica::Areas,
                          TipoGrafica::Torta, TipoGrafica::Dispersion})
        CmbTipo->addItem(NombreTipoGrafica(t), int(t));
    for (QComboBox *c : {CmbAgrupacion, CmbAgrupacionSerie, CmbCuboAgrFila, CmbCuboAgrColumna})
        for (AgrupacionFecha a : {AgrupacionFecha::Anio, AgrupacionFecha::Trimestre, AgrupacionFecha::Mes, AgrupacionFecha::Dia})
            c->addItem(NombreAgrupacion(a), int(a));
    // The view lets go of a chart it is given another for without deleting it: its first one goes here.
    QChart *inicial = m_vista->chart();
    m_vista->setChart(new QChart);
    delete inicial;
    m_vista->setRenderHint(QPainter::Antialiasing);
    m_modelo = new ModeloCubo(this);
    TblCubo->setModel(m_modelo);
    TblCubo->horizontalHeader()->setSortIndicatorShown(true);
    // Only the indicator is placed here; dibujarCubo reads it back after each new result and sorts
    // the model by it.
    TblCubo->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
    m_pila->setCurrentIndex(0);

    // Every choice redraws; the value and aggregate lists follow the column chosen.
    for (QComboBox *c : {CmbTipo, CmbAgrupacion, CmbSerie, CmbAgrupacionSerie, CmbCuboAgrFila, CmbCuboColumna,
                         CmbCuboAgrColumna, CmbCuboFuncion})
        connect(c, &QComboBox::currentIndexChanged, this, &FrmGrafica::Redibujar);
    // The date grouping is enabled or disabled before drawing. The split and cube column choosers
    // are connected twice instead, to Redibujar above and to the adjustment below; the order does
    // not matter there, as Definicion reads the grouping whether it is enabled or not.
    connect(CmbCategoria, &QComboBox::currentIndexChanged, this, [this] {
        ajustarAgrupacion(CmbCategoria, CmbAgrupacion);
        Redibujar();
    });
    connect(CmbSerie, &QComboBox::currentIndexChanged, this, [this] { ajustarAgrupacion(CmbSerie, CmbAgrupacionSerie); });
    connect(CmbCuboFila, &QComboBox::currentIndexChanged, this, [this] {
        ajustarAgrupacion(CmbCuboFila, CmbCuboAgrFila);
        Redibujar();
    });
    connect(CmbCuboColumna, &QComboBox::currentIndexChanged, this, [this] { ajustarAgrupacion(CmbCuboColumna, CmbCuboAgrColumna); });
    // The function list must be refilled before the draw, since the function in force may not be
    // allowed for the new column's type.
    connect(CmbCuboValor, &QComboBox::currentIndexChanged, this, [this] {
        ajustarFunciones(CmbCuboValor, CmbCuboFuncion);
        Redibujar();
    });
    // No redraw: this pair of choosers only prepares the next value to add and is not part of
    // Definicion.
    connect(CmbValorColumna, &QComboBox::currentIndexChanged, this, [this] { ajustarFunciones(CmbValorColumna, CmbValorFuncion); });
    for (QLineEdit *e : {EdtTitulo, EdtEjeX, EdtEjeY})
        connect(e, &QLineEdit::textChanged, this, &FrmGrafica::Redibujar);
    connect(ChkLeyenda, &QCheckBox::toggled, this, &FrmGrafica::Redibujar);
    connect(ChkTotales, &QCheckBox::toggled, this, &FrmGrafica::Redibujar);
    connect(BtnAgregarValor, &QPushButton::clicked, this, [this] {
        if (CmbValorColumna->currentIndex() < 0)
            return;
        // The same column and function can be added twice; each addition becomes its own entry in
        // the list and in the definition.
        agregarValor({columnaDe(CmbValorColumna), Funcion(CmbValorFuncion->currentData().toInt())});
        Redibujar();
    });
    // Deleting a QListWidgetItem also takes it out of its list, and with no current item the
    // delete of a null pointer does nothing. Once the last value is gone the chart is drawn empty.
    connect(BtnQuitarValor, &QPushButton::clicked, this, [this] {
        delete LstValores->currentItem();
        Redibujar();
    });
    connect(BtnVista, &QPushButton::clicked, this, [this] { MostrarCubo(!CuboVisible()); });
    connect(BtnGuardarImagen, &QPushButton::clicked, this, [this] { ComandoGrafica(this, [this] { elegirArchivoImagen(); }); });
    connect(BtnImprimir, &QPushButton::clicked, this, [this] { ComandoGrafica(this, [this] { imprimir(); }); });
    connect(BtnExportarXlsx, &QPushButton::clicked, this, [this] { ComandoGrafica(this, [this] { elegirArchivoXlsx(); }); });
    connect(BtnGuardar, &QPushButton::clicked, this, [this] { ComandoGrafica(this, [this] { guardar(); }); });
    connect(BtnCerrar, &QPushButton::clicked, this, &QDialog::accept);
}

// Fills the column choosers and sets the first choices. It runs with drawing suppressed, so the
// constructor has to call Redibujar afterwards.
void FrmGrafica::llenarColumnas()
{
    m_cargando = true;
    for (QComboBox *c : {CmbCategoria, CmbValorColumna, CmbCuboFila, CmbCuboValor, CmbSerie, CmbCuboColumna}) {
        c->clear();
        // The split and the cube's column are optional. Their extra first item has type -1 and no
        // name, so columnaDe returns an empty string for it. In these two lists column i sits at
        // index i + 1, in the others at index i, which is why primeraTexto can serve below as an
        // index into the others.
        if (c == CmbSerie || c == CmbCuboColumna)
            c->addItem(kSinSerie, -1);
        for (const ColumnaOrigen &col : std::as_const(m_columnas)) {
            c->addItem(col.Titulo(), int(col.tipo));
            c->setItemData(c->count() - 1, col.nombre, kRolNombre);
            c->setItemData(c->count() - 1, col.nombre, Qt::ToolTipRole);
        }
    }
    // A first look that means something: count of rows by the first text column that is not an audit
    // column (the user and state of the last change say little about the people listed).
    int primeraTexto = 0;
    // With the columns CODIGO (number), ACT_USUARIO (text) and NOMBRE (text) this gives 2. If no
    // column qualifies it stays 0, the first column of whatever type.
    for (int i = 0; i < m_columnas.size(); ++i)
        if (m_columnas[i].tipo == TipoColumna::Texto && !m_columnas[i].nombre.startsWith(QLatin1String("ACT_"), Qt::CaseInsensitive)) {
            primeraTexto = i;
            break;
        }
    CmbCategoria->setCurrentIndex(m_columnas.isEmpty() ? -1 : primeraTexto);
    CmbCuboFila->setCurrentIndex(m_columnas.isEmpty() ? -1 : primeraTexto);
    CmbCuboValor->setCurrentIndex(m_columnas.isEmpty() ? -1 : primeraTexto);
    CmbValorColumna->setCurrentIndex(m_columnas.isEmpty() ? -1 : primeraTexto);
    // Called outright because setCurrentIndex emits nothing when the index is already the one
    // asked for.
    ajustarFunciones(CmbValorColumna, CmbValorFuncion);
    ajustarFunciones(CmbCuboValor, CmbCuboFuncion);
    for (auto [c, a] : {std::pair{CmbCategoria, CmbAgrupacion}, {CmbSerie, CmbAgrupacionSerie}, {CmbCuboFila, CmbCuboAgrFila},
                        {CmbCuboColumna, CmbCuboAgrColumna}})
        ajustarAgrupacion(c, a);
    if (!m_columnas.isEmpty())
        agregarValor({m_columnas[primeraTexto].nombre, Funcion::Cuenta});
    m_cargando = false;
}

// Rebuilds the functions allowed for the chosen column's type and keeps the previous function if
// it is still among them; otherwise the first allowed one stays chosen. With no column it treats
// the type as text, and with no previous function it tries the count.
void FrmGrafica::ajustarFunciones(QComboBox *columna, QComboBox *funcion)
{
    const TipoColumna tipo = columna->currentIndex() >= 0 ? TipoColumna(columna->currentData().toInt()) : TipoColumna::Texto;
    const int anterior = funcion->currentData().isValid() ? funcion->currentData().toInt() : int(Funcion::Cuenta);
    // The flag is saved and put back, not simply cleared, because this also runs from signals
    // while SetDefinicion or llenarColumnas has it set; clearing it there would let half-filled
    // controls be drawn.
    const bool cargando = m_cargando;
    m_cargando = true;
    funcion->clear();
    for (Funcion f : FuncionesPermitidas(tipo))
        funcion->addItem(NombreFuncion(f), int(f));
    elegirDato(funcion, anterior);
    m_cargando = cargando;
}

void FrmGrafica::ajustarAgrupacion(QComboBox *columna, QComboBox *agrupacion)
{
    // Grouping by year, quarter, month or day only applies to date columns. The box keeps its
    // value while disabled, so Definicion still saves it and it returns with the next date column.
    // The "(ninguna)" item has type -1 and disables it.
    agrupacion->setEnabled(columna->currentIndex() >= 0 && columna->currentData().toInt() == int(TipoColumna::Fecha));
}

// The item's text is only for the user. Definicion reads the column name and the function back
// from the two data roles, so both must be set on every item.
void FrmGrafica::agregarValor(const ValorGrafica &v)
{
    auto *item = new QListWidgetItem(NombreValor(v, m_columnas), LstValores);
    item->setData(Qt::UserRole, v.columna);
    item->setData(Qt::UserRole + 1, int(v.funcion));
}

// Puts a saved definition into the controls and returns the columns it names that this source
// lacks, so that the caller can tell the user. What depends on those columns is dropped from a
// copy; the argument stays untouched.
QStringList FrmGrafica::SetDefinicion(const DefinicionGrafica &definicion)
{
    DefinicionGrafica d = definicion;
    const QStringList faltan = d.ColumnasFaltantes(m_columnas);
    d.QuitarColumnas(faltan);
    m_cargando = true;
    elegirDato(CmbTipo, int(d.tipo));
    // An empty category leaves the present choice in place, since this list has no blank item to
    // select. The values below are replaced even when there are none.
    if (!d.categoria.isEmpty())
        elegirColumna(CmbCategoria, d.categoria);
    elegirDato(CmbAgrupacion, int(d.agrupacion));
    LstValores->clear();
    for (const ValorGrafica &v : std::as_const(d.valores))
        agregarValor(v);
    // Needs no check for empty, unlike the category: an empty name selects "(ninguna)".
    elegirColumna(CmbSerie, d.serie);
    elegirDato(CmbAgrupacionSerie, int(d.agrupacionSerie));
    EdtTitulo->setText(d.titulo);
    EdtEjeX->setText(d.tituloEjeX);
    EdtEjeY->setText(d.tituloEjeY);
    ChkLeyenda->setChecked(d.leyenda);
    if (!d.cuboFila.isEmpty())
        elegirColumna(CmbCuboFila, d.cuboFila);
    elegirDato(CmbCuboAgrFila, int(d.cuboAgrupacionFila));
    elegirColumna(CmbCuboColumna, d.cuboColumna);
    elegirDato(CmbCuboAgrColumna, int(d.cuboAgrupacionColumna));
    if (!d.cuboValor.columna.isEmpty())
        elegirColumna(CmbCuboValor, d.cuboValor.columna);
    // Must come between choosing the column and choosing the function: elegirDato can only find a
    // function that is already in the list for that column type.
    ajustarFunciones(CmbCuboValor, CmbCuboFuncion);
    elegirDato(CmbCuboFuncion, int(d.cuboValor.funcion));
    ChkTotales->setChecked(d.cuboTotales);
    for (auto [c, a] : {std::pair{CmbCategoria, CmbAgrupacion}, {CmbSerie, CmbAgrupacionSerie}, {CmbCuboFila, CmbCuboAgrFila},
                        {CmbCuboColumna, CmbCuboAgrColumna}})
        ajustarAgrupacion(c, a);
    m_cargando = false;
    // The page is switched directly, without MostrarCubo, so that the only draw is the one below,
    // with every control in its final state.
    m_pila->setCurrentIndex(d.vistaCubo ? 1 : 0);
    BtnVista->setText(d.vistaCubo ? QStringLiteral("Ver gráfica") : QStringLiteral("Ver cubo"));
    Redibujar();
    return faltan;
}

// The reverse of SetDefinicion. The columns stored are those of the present source, so a
// definition loaded from another selection and saved here takes on this one's columns.
DefinicionGrafica FrmGrafica::Definicion() const
{
    DefinicionGrafica d;
    d.tipo = TipoGrafica(CmbTipo->currentData().toInt());
    d.categoria = columnaDe(CmbCategoria);
    d.agrupacion = AgrupacionFecha(CmbAgrupacion->currentData().toInt());
    for (int i = 0; i < LstValores->count(); ++i)
        d.valores << ValorGrafica{LstValores->item(i)->data(Qt::UserRole).toString(),
                                  Funcion(LstValores->item(i)->data(Qt::UserRole + 1).toInt())};
    d.serie = columnaDe(CmbSerie);
    d.agrupacionSerie = AgrupacionFecha(CmbAgrupacionSerie->currentData().toInt());
    d.titulo = EdtTitulo->text();
    d.tituloEjeX = EdtEjeX->text();
    d.tituloEjeY = EdtEjeY->text();
    d.leyenda = ChkLeyenda->isChecked();
    d.cuboFila = columnaDe(CmbCuboFila);
    d.cuboAgrupacionFila = AgrupacionFecha(CmbCuboAgrFila->currentData().toInt());
    d.cuboColumna = columnaDe(CmbCuboColumna);
    d.cuboAgrupacionColumna = AgrupacionFecha(CmbCuboAgrColumna->currentData().toInt());
    d.cuboValor = {columnaDe(CmbCuboValor), Funcion(CmbCuboFuncion->currentData().toInt())};
    d.cuboTotales = ChkTotales->isChecked();
    d.vistaCubo = CuboVisible();
    d.columnas = m_columnas;
    return d;
}

QChart *FrmGrafica::Grafica() const { return m_vista->chart(); }

QString FrmGrafica::Mensaje() const { return m_mensaje->text(); }

bool FrmGrafica::CuboVisible() const { return m_pila->currentIndex() == 1; }

void FrmGrafica::MostrarCubo(bool cubo)
{
    m_pila->setCurrentIndex(cubo ? 1 : 0);
    BtnVista->setText(cubo ? QStringLiteral("Ver gráfica") : QStringLiteral("Ver cubo"));
    Redibujar();
}

// Every change of a choice ends here. Only the view in front is drawn, so the other one may be out
// of date until MostrarCubo brings it forward and draws it.
void FrmGrafica::Redibujar()
{
    if (m_cargando)
        return;
    const DefinicionGrafica d = Definicion();
    QString mensaje;
    try {
        if (CuboVisible())
            dibujarCubo(d);
        else
            dibujarGrafica(d);
        // Checked after drawing, so an error thrown while drawing is the message shown. With
        // neither, the empty text clears the previous message.
        if (m_fuente.Filas() == 0)
            mensaje = QStringLiteral("La selección no tiene registros: no hay nada que graficar.");
    } catch (const Exception &e) {
        mensaje = e.Message();
    }
    m_mensaje->setText(mensaje);
}

void FrmGrafica::dibujarGrafica(const DefinicionGrafica &d)
{
    // A new chart each time: series and axes of the previous choices go with the old one.
    auto *chart = new QChart;
    QChart *anterior = m_vista->chart();
    m_vista->setChart(chart);
    delete anterior;
    chart->setTitle(d.titulo);
    chart->legend()->setVisible(d.leyenda);
    if (d.categoria.isEmpty() || d.valores.isEmpty())
        return;
    // Titles, legend and kind change nothing in the groups: the rows are read again only when the
    // grouping changed.
    QStringList clave{d.categoria, QString::number(int(d.agrupacion)), d.serie, QString::number(int(d.agrupacionSerie))};
    for (const ValorGrafica &v : d.valores)
        clave << v.columna << QString::number(int(v.funcion));
    if (clave != m_claveDatos || !m_datos) {
        m_datos.reset();
        m_datos = std::make_unique<DatosGrafica>(DatosDeGrafica(m_fuente, d));
        m_claveDatos = clave;
    }
    const DatosGrafica &datos = *m_datos;

    if (d.tipo == TipoGrafica::Torta) {
        // A pie shows one series: the first value over the categories.
        auto *torta = new QPieSeries;
        if (!datos.series.isEmpty())
            for (int i = 0; i < datos.categorias.size(); ++i)
                if (const auto v = datos.series[0].valores.value(i); v && *v > 0)
                    torta->append(datos.categorias[i] + QStringLiteral(": ") + FormatoNumero(*v), *v);
        chart->addSeries(torta);
        new TextosGrafica(chart, nullptr, d.leyenda);
        return;
    }

    auto *ejeX = new QBarCategoryAxis;
    ejeX->append(datos.categorias);
    ejeX->setTitleText(d.tituloEjeX);
    auto *ejeY = new QValueAxis;
    ejeY->setTitleText(d.tituloEjeY);
    chart->addAxis(ejeX, Qt::AlignBottom);
    chart->addAxis(ejeY, Qt::AlignLeft);
    double minimo = 0, maximo = 0;
    for (const SerieGrafica &s : datos.series)
        for (const auto &v : s.valores)
            if (v) {
                minimo = std::min(minimo, *v);
                maximo = std::max(maximo, *v);
            }

    if (d.tipo == TipoGrafica::Barras || d.tipo == TipoGrafica::BarrasApiladas) {
        QAbstractBarSeries *barras = d.tipo == TipoGrafica::Barras ? static_cast<QAbstractBarSeries *>(new QBarSeries)
                                                                    : new QStackedBarSeries;
        QVector<double> pila(datos.categorias.size(), 0.0);
        for (const SerieGrafica &s : datos.series) {
            auto *set = new QBarSet(s.nombre);
            for (int i = 0; i < datos.categorias.size(); ++i) {
                const double v = s.valores.value(i).value_or(0.0);
                *set << v;
                pila[i] += v;
            }
            barras->append(set);
        }
        if (d.tipo == TipoGrafica::BarrasApiladas)
            for (double v : pila)
                maximo = std::max(maximo, v);
        chart->addSeries(barras);
        barras->attachAxis(ejeX);
        barras->attachAxis(ejeY);
    } else {
        for (const SerieGrafica &s : datos.series) {
            QXYSeries *xy = d.tipo == TipoGrafica::Dispersion ? static_cast<QXYSeries *>(new QScatterSeries) : new QLineSeries;
            xy->setName(s.nombre);
            for (int i = 0; i < datos.categorias.size(); ++i)
                if (const auto v = s.valores.value(i))
                    xy->append(i, *v);
            QAbstractSeries *serie = xy;
            if (d.tipo == TipoGrafica::Areas) {
                auto *area = new QAreaSeries(static_cast<QLineSeries *>(xy));
                // The area series draws its upper line but does not own it: it goes with the area.
                xy->setParent(area);
                area->setName(s.nombre);
                serie = area;
            }
            chart->addSeries(serie);
            serie->attachAxis(ejeX);
            serie->attachAxis(ejeY);
        }
    }
    ejeY->setRange(minimo, maximo > minimo ? maximo : minimo + 1);
    ejeY->applyNiceNumbers();
    ejeY->setLabelFormat(maximo - minimo >= 10 ? QStringLiteral("%.0f") : QStringLiteral("%.2f"));
    // The axis writes its numbers with the session's separators, as the grid and the cube do.
    chart->setLocale(LocaleNumeros());
    chart->setLocalizeNumbers(true);
    new TextosGrafica(chart, ejeX, d.leyenda);
}

// Unlike the chart, the cube keeps no grouped data between draws: each call groups the source
// again.
void FrmGrafica::dibujarCubo(const DefinicionGrafica &d)
{
    // With no row or value column there is nothing to group; an empty result replaces whatever the
    // table showed before.
    if (d.cuboFila.isEmpty() || d.cuboValor.columna.isEmpty()) {
        m_modelo->SetResultado({}, d.cuboTotales, TituloColumna(m_columnas, d.cuboFila), QString());
        return;
    }
    m_modelo->SetResultado(Agrupar(m_fuente, AgrupacionCubo(d)), d.cuboTotales, TituloColumna(m_columnas, d.cuboFila),
                           NombreValor(d.cuboValor, m_columnas));
    // The new result is sorted again as the header indicates. The new cube may have fewer columns
    // than the last one, so an indicator on section 5 of a table that now has three columns is
    // ignored.
    const QHeaderView *cabecera = TblCubo->horizontalHeader();
    if (cabecera->sortIndicatorSection() >= 0 && cabecera->sortIndicatorSection() < m_modelo->columnCount())
        m_modelo->sort(cabecera->sortIndicatorSection(), cabecera->sortIndicatorOrder());
    TblCubo->resizeColumnsToContents();
}

void FrmGrafica::ponerAlDia()
{
    // The chart lays out its items on the next turn of the event loop: a picture taken before that shows
    // the previous choices.
    QCoreApplication::sendPostedEvents();
    // Leaving out user input keeps a click from starting another command in the middle of this
    // one.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Paints the view in front into the given rectangle. The chart is rendered through the painter, so
// SVG, PDF and print receive drawing commands; the table goes in as a picture of what is visible
// on screen, scaled to fit from the top left corner.
void FrmGrafica::pintar(QPainter &painter, const QRect &destino)
{
    QWidget *vista = m_pila->currentWidget();
    if (vista == m_vista) {
        m_vista->render(&painter, QRectF(destino), m_vista->viewport()->rect());
    } else {
        const QPixmap imagen = TblCubo->grab();
        const QSize tam = imagen.size().scaled(destino.size(), Qt::KeepAspectRatio);
        painter.drawPixmap(QRect(destino.topLeft(), tam), imagen);
    }
}

void FrmGrafica::GuardarImagen(const QString &archivo)
{
    const QString ext = QFileInfo(archivo).suffix().toLower();
    ponerAlDia();
    QWidget *vista = m_pila->currentWidget();
    const QSize tam = vista->size().isEmpty() ? QSize(800, 600) : vista->size();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (ext == QLatin1String("png")) {
        const QPixmap imagen = vista->grab();
        if (imagen.isNull() || !imagen.save(&buffer, "PNG"))
            throw EInOutError(QStringLiteral("No se pudo generar la imagen de la gráfica."));
    } else if (ext == QLatin1String("svg")) {
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(tam);
        svg.setViewBox(QRect(QPoint(), tam));
        svg.setTitle(EdtTitulo->text());
        QPainter painter;
        if (!painter.begin(&svg))
            throw EInOutError(QStringLiteral("No se pudo generar la imagen de la gráfica."));
        pintar(painter, QRect(QPoint(), tam));
        painter.end();
    } else if (ext == QLatin1String("pdf")) {
        QPdfWriter pdf(&buffer);
        pdf.setPageOrientation(QPageLayout::Landscape);
        pdf.setTitle(EdtTitulo->text());
        pdf.setResolution(96);
        QPainter painter;
        if (!painter.begin(&pdf))
            throw EInOutError(QStringLiteral("No se pudo generar la imagen de la gráfica."));
        const QRect pagina = painter.viewport();
        const QSize destino = tam.scaled(pagina.size(), Qt::KeepAspectRatio);
        pintar(painter, QRect(pagina.topLeft(), destino));
        painter.end();
    } else {
        throw EInOutError(QStringLiteral("El archivo \"%1\" no es PNG, SVG ni PDF.").arg(archivo));
    }
    buffer.close();
    EscribirArchivoCompleto(archivo, bytes);
}

void FrmGrafica::ExportarCubo(const QString &archivo)
{
    if (!CuboVisible())
        MostrarCubo(true);
    // libxlsxwriter writes a file by name: a private one first, then the whole workbook in its place.
    QTemporaryDir carpeta;
    if (!carpeta.isValid())
        throw EInOutError(QStringLiteral("No se pudo crear la carpeta temporal del libro."));
    const QString temporal = carpeta.filePath(QStringLiteral("cubo.xlsx"));
    const QString falla = QStringLiteral("No se pudo escribir el archivo de Excel \"%1\"").arg(archivo);
    lxw_workbook *libro = workbook_new(QFile::encodeName(temporal).constData());
    if (!libro)
        throw EInOutError(falla);
    lxw_worksheet *hoja = workbook_add_worksheet(libro, nullptr);
    lxw_format *negrilla = workbook_add_format(libro);
    format_set_bold(negrilla);
    for (int c = 0; c < m_modelo->columnCount(); ++c)
        worksheet_write_string(hoja, 0, lxw_col_t(c), m_modelo->headerData(c, Qt::Horizontal).toString().toUtf8().constData(), negrilla);
    for (int r = 0; r < m_modelo->rowCount(); ++r) {
        worksheet_write_string(hoja, lxw_row_t(r + 1), 0, m_modelo->Texto(r, 0).toUtf8().constData(), nullptr);
        for (int c = 1; c < m_modelo->columnCount(); ++c)
            if (const auto n = m_modelo->Numero(r, c))
                worksheet_write_number(hoja, lxw_row_t(r + 1), lxw_col_t(c), *n, nullptr);
    }
    if (workbook_close(libro) != LXW_NO_ERROR)
        throw EInOutError(falla);
    QFile leido(temporal);
    if (!leido.open(QIODevice::ReadOnly))
        throw EInOutError(falla);
    EscribirArchivoCompleto(archivo, leido.readAll());
}

// Only asks for the printer; the drawing is in Imprimir, which works with any QPrinter and needs
// no dialog. Cancelling prints nothing.
void FrmGrafica::imprimir()
{
    QPrinter impresora(QPrinter::HighResolution);
    impresora.setPageOrientation(QPageLayout::Landscape);
    QPrintDialog dialogo(&impresora, this);
    if (dialogo.exec() == QDialog::Accepted)
        Imprimir(impresora);
}

void FrmGrafica::Imprimir(QPrinter &impresora)
{
    ponerAlDia();
    QPainter painter;
    if (!painter.begin(&impresora))
        throw EInOutError(QStringLiteral("No se pudo imprimir la gráfica."));
    const QRect pagina = painter.viewport();
    // The size comes from the view on screen, scaled up to the printer's pixels: 800 x 600 on a
    // page of 3200 x 1800 becomes 2400 x 1800.
    const QSize tam = m_pila->currentWidget()->size().scaled(pagina.size(), Qt::KeepAspectRatio);
    pintar(painter, QRect(pagina.topLeft(), tam));
    painter.end();
}

void FrmGrafica::elegirArchivoImagen()
{
    QString filtro;
    const QString archivo = QFileDialog::getSaveFileName(this, QStringLiteral("Guardar imagen"), QString(),
                                                         QStringLiteral("Imagen PNG (*.png);;Imagen SVG (*.svg);;Documento PDF (*.pdf)"),
                                                         &filtro);
    if (!archivo.isEmpty())
        GuardarImagen(ConExtensionDeFiltro(archivo, filtro));
}

void FrmGrafica::elegirArchivoXlsx()
{
    QString archivo = QFileDialog::getSaveFileName(this, QStringLiteral("Exportar cubo"), QString(), QStringLiteral("Libro de Excel (*.xlsx)"));
    if (archivo.isEmpty())
        return;
    // Only a name with no suffix at all is completed: "cubo" becomes "cubo.xlsx", while a name
    // that already has one is used as typed.
    if (QFileInfo(archivo).suffix().isEmpty())
        archivo += QStringLiteral(".xlsx");
    ExportarCubo(archivo);
}

void FrmGrafica::guardar()
{
    // The owner of the window decides what saving means through this hook; calling an empty
    // std::function would throw, so without one the button does nothing.
    if (AlGuardar)
        AlGuardar(Definicion());
}

// Runs a button's action so that its exceptions do not escape into Qt's event loop. EAbort ends
// the action silently and has to be caught ahead of the general handler; any other Exception is
// shown as a warning. Types outside that family are not caught here.
void ComandoGrafica(QWidget *parent, const std::function<void()> &accion)
{
    try {
        accion();
    } catch (const EAbort &) {
    } catch (const Exception &e) {
        AvisarGrafica(parent, e.Message());
    }
}

} // namespace zelto::grafica
