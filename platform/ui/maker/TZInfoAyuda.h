#pragma once
// Information on labels: a mouse press on a bound label offers the entries it was given (the programs
// the user may open, "CODE=path" as the server lists them) for the current record; the one picked is
// opened with the record's key values as its conditions ("cod_empl = 15 AND nro_cont = '0001'").

#include "platform/core/Variant.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>

class QLabel;
class QMenu;

namespace zelto {

class TDataSet;

class TZInfoAyuda : public QObject
{
    Q_OBJECT

public:
    explicit TZInfoAyuda(QObject *parent = nullptr);
    ~TZInfoAyuda() override;

    //! The dataset whose current record gives the key values; none: the dataset of the data-bound
    //! control each label is the buddy of.
    TDataSet *DataSet() const { return m_dataSet; }
    void SetDataSet(TDataSet *dataSet) { m_dataSet = dataSet; }

    //! Binds the labels' mouse presses and gives them the entries (a variant array of texts, or one
    //! text; empty texts are dropped). A label bound before keeps its key.
    void AsignarEventosMouseDown(const QList<QLabel *> &etiquetas, const Variant &entradas);
    //! The key of one label: the columns of the program opened (`columnasDestino`, "a;b") and the
    //! fields of the current record that give their values (`camposOrigen`, "A;B"), paired by position.
    void CrearLlavesInformacion(QLabel *etiqueta, const QString &columnasDestino, const QString &camposOrigen);

    //! The entries offered (the program codes, the text before "=").
    QStringList Entradas() const;
    //! The conditions of a label for the current record; fails when the label has no key or a field is
    //! missing.
    QString Condicion(QLabel *etiqueta) const;
    //! Opens one entry for a label: OnAbrir when assigned, else the entry's path through the shell with
    //! the conditions as its argument. Fails with a Spanish message for an unknown entry or a path the
    //! shell cannot open.
    void Abrir(QLabel *etiqueta, const QString &codigo);
    //! The pop-up menu shown on the last press (for the keyboard and tests); nullptr before any.
    QMenu *Menu() const { return m_menu; }

    //! Who opens an entry: the program code, its path and the conditions.
    std::function<void(const QString &codigo, const QString &ruta, const QString &condicion)> OnAbrir;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Llave
    {
        QStringList destino;
        QStringList origen;
    };
    TDataSet *dataSetDe(QLabel *etiqueta) const;
    void mostrarMenu(QLabel *etiqueta, const QPoint &global);

    QPointer<TDataSet> m_dataSet;
    QList<QPair<QString, QString>> m_entradas;   // code, path
    QList<QPointer<QLabel>> m_etiquetas;
    QHash<QLabel *, Llave> m_llaves;
    QMenu *m_menu = nullptr;
};

} // namespace zelto
