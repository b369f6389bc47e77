#include "platform/ui/SinDialogos.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

namespace zelto {

namespace {

class GuardaDialogos : public QObject
{
public:
    explicit GuardaDialogos(const char *programa) : QObject(qApp), m_programa(programa) {}

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override
    {
        if (evento->type() != QEvent::Show)
            return false;
        auto *ventana = qobject_cast<QWidget *>(objeto);
        if (!ventana || !ventana->isWindow() || !(ventana->isModal() || qobject_cast<QDialog *>(ventana)))
            return false;
        QString texto = ventana->windowTitle();
        for (const QLabel *l : ventana->findChildren<QLabel *>())
            if (!l->text().trimmed().isEmpty())
                texto += QLatin1Char('\n') + l->text();
        for (const QTextEdit *t : ventana->findChildren<QTextEdit *>())
            texto += QLatin1Char('\n') + t->toPlainText();
        for (const QPlainTextEdit *t : ventana->findChildren<QPlainTextEdit *>())
            texto += QLatin1Char('\n') + t->toPlainText();
        std::fprintf(stderr, "%s: una ventana esperaba respuesta y nadie puede darla; se termina.\n%s\n", m_programa,
                     qPrintable(texto));
        std::fflush(stderr);
        std::fflush(stdout);
        // Inside the dialog's own event loop nothing unwinds cleanly: the process ends here.
        std::_Exit(1);
    }

private:
    const char *m_programa;
};

} // namespace

void NoEsperarDialogos(const char *programa)
{
    if (!qApp)
        return;
    qApp->installEventFilter(new GuardaDialogos(programa));
}

} // namespace zelto
