#pragma once
// The application object of the module: title, current company, hint line, exception event, modal
// notifications and the screen cursor. One instance per process (`Application()`); it lives beside the
// host's QApplication and never owns it.

#include "platform/core/Exceptions.h"

#include <QObject>
#include <QString>
#include <functional>

class QDialog;

namespace zelto {

//! Screen cursors the handlers set (Delphi's values).
enum TCursor : int {
    crDefault = 0,
    crHourGlass = -11,
    crSQLWait = -17,
};

class TApplication : public QObject
{
    Q_OBJECT

public:
    //! The one instance of the process.
    static TApplication &Instance();

    QString Title;
    //! The current company code (0: no particular company).
    int Tag = 0;

    QString Hint() const { return m_hint; }
    //! Sets the hint and fires OnHint when it changed.
    void SetHint(const QString &hint);
    std::function<void()> OnHint;
    //! From now on a mouse entering a widget with a tool tip makes that tip the application's hint, and
    //! leaving it clears the hint (the status line follows through OnHint).
    void TrackHints(bool on);

    //! Receives every error that left an event handler. Unassigned: ShowException.
    std::function<void(QObject *sender, const Exception &e)> OnException;
    //! Call inside a catch block: EAbort is swallowed; an Exception, std::bad_alloc, any std::exception
    //! or anything else goes to OnException as an Exception. Never throws.
    void HandleException(QObject *sender = nullptr);
    //! Hands one error to OnException (or ShowException). Never throws.
    void HandleException(QObject *sender, const Exception &e);
    //! The default display: an error message box with the application's title.
    void ShowException(const Exception &e);

    //! Asks the event loop to end; the host decides what that means for its own loop.
    void Terminate();
    bool Terminated() const { return m_terminated; }
    std::function<void()> OnTerminate;

    //! Handles pending events so that a long loop keeps the screen alive.
    void ProcessMessages();

    std::function<void()> OnModalBegin;
    std::function<void()> OnModalEnd;
    void ModalBegin();
    void ModalEnd();
    //! Runs a dialog modally between OnModalBegin and OnModalEnd (also when it throws).
    int ExecModal(QDialog &dialog);

    TCursor Cursor() const { return m_cursor; }
    void SetCursor(TCursor cursor);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TApplication() = default;
    void runHandlerQuietly(const std::function<void()> &handler);

    QString m_hint;
    bool m_terminated = false;
    bool m_trackHints = false;
    int m_modalDepth = 0;
    TCursor m_cursor = crDefault;
};

//! The application object of this process.
inline TApplication &Application() { return TApplication::Instance(); }

//! Sets the screen cursor and restores the previous one when the scope ends, also on error.
class TCursorGuard
{
public:
    explicit TCursorGuard(TCursor cursor) : m_saved(Application().Cursor()) { Application().SetCursor(cursor); }
    ~TCursorGuard() { Application().SetCursor(m_saved); }
    TCursorGuard(const TCursorGuard &) = delete;
    TCursorGuard &operator=(const TCursorGuard &) = delete;

private:
    TCursor m_saved;
};

} // namespace zelto
