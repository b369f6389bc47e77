/*
 * Keeps the process-wide hint, cursor, modal depth and termination flag, and gathers errors in one
 * place. HandleException turns the exception in flight into an Exception and passes it to
 * OnException or, without one, to a message box. The hint, modal and terminate events run through
 * runHandlerQuietly, so an error in a handler is dealt with there and the change that fired it
 * stands. State is written before its event fires, so a handler reads the new value.
 */
#include "platform/ui/TApplication.h"

#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QWidget>
#include <exception>
#include <new>

namespace zelto {

TApplication &TApplication::Instance()
{
    // Destroyed at exit, or when the module that carries a copy is unmapped (not leaked there); what
    // is built after its first use (the module's application object) is destroyed before it.
    static TApplication instance;
    return instance;
}

void TApplication::SetHint(const QString &hint)
{
    if (hint == m_hint)
        return;
    m_hint = hint;
    if (OnHint)
        runHandlerQuietly(OnHint);
}

void TApplication::runHandlerQuietly(const std::function<void()> &handler)
{
    try {
        handler();
    } catch (...) {
        HandleException(nullptr);
    }
}

void TApplication::TrackHints(bool on)
{
    // Without a QApplication the request is not recorded, so the same call made later still
    // installs the filter.
    if (on == m_trackHints || !qApp)
        return;
    m_trackHints = on;
    if (on)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool TApplication::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
        if (auto *widget = qobject_cast<QWidget *>(watched); widget && !widget->toolTip().isEmpty())
            SetHint(event->type() == QEvent::Enter ? widget->toolTip() : QString());
    }
    return QObject::eventFilter(watched, event);
}

void TApplication::HandleException(QObject *sender)
{
    const std::exception_ptr current = std::current_exception();
    if (!current)
        return;
    // Rethrowing lets the catch clauses sort the error by type. EAbort must come before Exception,
    // or the silent stop would be shown as an error.
    try {
        std::rethrow_exception(current);
    } catch (const EAbort &) {
        // The silent stop: nothing to show.
    } catch (const Exception &e) {
        HandleException(sender, e);
    } catch (const std::bad_alloc &) {
        HandleException(sender, EOutOfResources(QStringLiteral("Memoria insuficiente")));
    } catch (const std::exception &e) {
        HandleException(sender, Exception(QString::fromUtf8(e.what())));
    } catch (...) {
        HandleException(sender, Exception(QStringLiteral("Error desconocido")));
    }
}

void TApplication::HandleException(QObject *sender, const Exception &e)
{
    if (dynamic_cast<const EAbort *>(&e))
        return;
    try {
        if (OnException)
            OnException(sender, e);
        else
            ShowException(e);
    } catch (...) {
        // The exception event itself failed: show the original error rather than lose it.
        try {
            ShowException(e);
        } catch (...) {
        }
    }
}

void TApplication::ShowException(const Exception &e)
{
    MessageBox(e.Message(), Title, MB_OK | MB_ICONERROR);
}

void TApplication::Terminate()
{
    m_terminated = true;
    if (OnTerminate) {
        // The handler takes the place of quit(): with OnTerminate assigned, the host's loop is not
        // told to end from here.
        runHandlerQuietly(OnTerminate);
        return;
    }
    if (qApp)
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

void TApplication::ProcessMessages() { QCoreApplication::processEvents(); }

void TApplication::ModalBegin()
{
    // Only the outermost dialog fires the events: two nested ones take the depth through 0, 1, 2,
    // 1, 0, with one OnModalBegin and one OnModalEnd.
    if (m_modalDepth++ == 0 && OnModalBegin)
        runHandlerQuietly(OnModalBegin);
}

void TApplication::ModalEnd()
{
    if (m_modalDepth == 0)
        return;
    if (--m_modalDepth == 0 && OnModalEnd)
        runHandlerQuietly(OnModalEnd);
}

int TApplication::ExecModal(QDialog &dialog)
{
    struct ModalScope
    {
        TApplication &app;
        explicit ModalScope(TApplication &a) : app(a) { app.ModalBegin(); }
        ~ModalScope() { app.ModalEnd(); }
    } scope(*this);
    return dialog.exec();
}

static Qt::CursorShape shapeOf(TCursor cursor)
{
    return cursor == crSQLWait ? Qt::BusyCursor : Qt::WaitCursor;
}

void TApplication::SetCursor(TCursor cursor)
{
    if (cursor == m_cursor)
        return;
    if (qApp) {
        // The old override goes before the new one is set, so repeated changes do not pile up on
        // Qt's cursor stack. From crHourGlass to crSQLWait one is restored and one set; going back
        // to crDefault only restores.
        if (m_cursor != crDefault)
            QApplication::restoreOverrideCursor();
        if (cursor != crDefault)
            QApplication::setOverrideCursor(QCursor(shapeOf(cursor)));
    }
    m_cursor = cursor;
}

} // namespace zelto
