#pragma once
// A dialog service for tests: records every message shown and answers from queues, without a window.

#include "platform/ui/Dialogs.h"

#include <QList>
#include <QStringList>
#include <deque>
#include <functional>

namespace zelto {

class ScriptedDialogs : public IDialogService
{
public:
    struct Shown
    {
        enum Kind { Box, Dlg };
        Kind kind = Box;
        QString text;
        QString caption;      //!< as passed (message dialogs: the application's title)
        MessageIcon icon = MessageIcon::None;
        TMsgDlgButtons buttons;
        int answer = 0;       //!< what the service answered
    };

    //! Answers of message boxes and dialogs, in order (IDYES, mrNo, ...). An empty queue answers the
    //! first button offered (OK, Yes, Abort) and counts it in Unanswered.
    void QueueAnswer(int answer) { m_answers.push_back(answer); }
    //! Names the file and folder dialogs give back, in order; an empty queue answers "" (cancelled).
    void QueueFileName(const QString &name) { m_files.push_back(name); }
    //! Colours the colour dialog gives back; an invalid colour stands for a cancel.
    void QueueColor(const QColor &color) { m_colors.push_back(color); }
    //! Dates the calendar gives back; an invalid date stands for a cancel (so does an empty queue).
    void QueueDate(const QDate &date) { m_dates.push_back(date); }
    //! How many times the calendar was asked for.
    int DatesAsked() const { return m_datesAsked; }

    const QList<Shown> &Messages() const { return m_shown; }
    QStringList Texts() const;
    const Shown &Last() const { return m_shown.back(); }
    int Unanswered() const { return m_unanswered; }
    //! Options of every file dialog asked for (open and save), in order.
    const QList<TFileDialogOptions> &FileDialogs() const { return m_fileDialogs; }
    //! Answers of the print and page set-up dialogs, in order: each sets what the user would on the
    //! printer and says whether he accepted. An empty queue answers "cancelled".
    void QueuePrinter(std::function<bool(QPrinter &printer)> answer) { m_printers.push_back(std::move(answer)); }
    int PrintersAsked() const { return m_printersAsked; }
    int PageSetupsAsked() const { return m_pageSetupsAsked; }
    //! The last page the last print dialog was offered.
    int LastPageOffered() const { return m_lastPageOffered; }
    void Clear();

    int MessageBox(const QString &text, const QString &caption, int flags) override;
    int MessageDlg(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons) override;
    QString SaveFileName(const TFileDialogOptions &options) override;
    QString OpenFileName(const TFileDialogOptions &options) override;
    QString FolderName(const QString &title, const QString &initialDir) override;
    std::optional<QColor> ChooseColor(const QColor &initial) override;
    std::optional<QDate> ChooseDate(const QDate &initial, const QString &title) override;
    bool ChoosePrinter(QPrinter &printer, int lastPage) override;
    bool PageSetup(QPrinter &printer) override;

private:
    int answer(Shown shown, int firstButtonAnswer);
    QString nextFile();

    QList<Shown> m_shown;
    std::deque<int> m_answers;
    std::deque<QString> m_files;
    std::deque<QColor> m_colors;
    std::deque<QDate> m_dates;
    int m_datesAsked = 0;
    std::deque<std::function<bool(QPrinter &)>> m_printers;
    int m_printersAsked = 0;
    int m_pageSetupsAsked = 0;
    int m_lastPageOffered = 0;
    QList<TFileDialogOptions> m_fileDialogs;
    int m_unanswered = 0;
};

//! Installs a ScriptedDialogs for the scope of a test and gives access to it.
class ScriptedDialogScope
{
public:
    ScriptedDialogScope();
    ScriptedDialogs &operator*() const { return *m_dialogs; }
    ScriptedDialogs *operator->() const { return m_dialogs; }

private:
    ScriptedDialogs *m_dialogs;   // owned by the installed service
    ScopedDialogService m_scope;
};

} // namespace zelto
