#pragma once
// The exception kinds the system tells apart. Every error carries the system's own (Spanish) message;
// showing it is the error display's job, never the code that raises it.

#include <QString>
#include <exception>
#include <string>

namespace zelto {

//! Base of every error of the system: a message text.
class Exception : public std::exception
{
public:
    explicit Exception(QString message) : m_message(std::move(message)), m_utf8(m_message.toStdString()) {}
    ~Exception() override = default;

    const QString &Message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.c_str(); }
    //! The class name as the error display shows it ("EConvertError", ...).
    virtual QString ClassName() const { return QStringLiteral("Exception"); }

private:
    QString m_message;
    std::string m_utf8;
};

#define ZELTO_EXCEPTION(Name, Base)                                                                    \
    class Name : public Base                                                                           \
    {                                                                                                  \
    public:                                                                                            \
        using Base::Base;                                                                              \
        QString ClassName() const override { return QStringLiteral(#Name); }                          \
    };

//! Silent abort: stops the operation in progress and is never shown.
ZELTO_EXCEPTION(EAbort, Exception)
//! A text that is not a number or a date, an impossible date.
ZELTO_EXCEPTION(EConvertError, Exception)
//! A dataset or database failure: a provider, the server, a refused store.
ZELTO_EXCEPTION(EDatabaseError, Exception)
//! A variant that cannot be read as the type asked for.
ZELTO_EXCEPTION(EVariantError, Exception)
//! A file that cannot be read or written.
ZELTO_EXCEPTION(EInOutError, Exception)
//! An index outside a list.
ZELTO_EXCEPTION(EListError, Exception)
//! The system ran short of handles or similar resources.
ZELTO_EXCEPTION(EOutOfResources, Exception)

#undef ZELTO_EXCEPTION

//! Throws EAbort, the silent stop of Delphi's Abort.
[[noreturn]] inline void Abort() { throw EAbort(QStringLiteral("Operation aborted")); }

} // namespace zelto
