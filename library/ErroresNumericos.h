#pragma once
// Floating-point failures of the number services: a division by zero and an operation whose operand or
// result is not a finite number. They stand where the processor's floating-point exceptions would stop
// the operation, so that a bad amount never comes back as NaN or infinity.

#include "platform/core/Exceptions.h"

namespace zelto {

class EMathError : public Exception
{
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EMathError"); }
};

class EZeroDivide : public EMathError
{
public:
    EZeroDivide() : EMathError(QStringLiteral("División de punto flotante por cero")) {}
    QString ClassName() const override { return QStringLiteral("EZeroDivide"); }
};

class EInvalidOp : public EMathError
{
public:
    EInvalidOp() : EMathError(QStringLiteral("Operación de punto flotante inválida")) {}
    QString ClassName() const override { return QStringLiteral("EInvalidOp"); }
};

} // namespace zelto
