#pragma once
// The suite's record navigator: a TDBNavigator with a Tag, and the twelve standard hints the forms
// give it when it has none of its own.

#include "platform/ui/TDBNavigator.h"

namespace zelto {

class TZNavegador : public TDBNavigator
{
    Q_OBJECT

public:
    explicit TZNavegador(QWidget *parent = nullptr);

    int Tag() const { return m_tag; }
    void SetTag(int tag) { m_tag = tag; }

    //! The twelve standard hints, one per button in button order.
    static QStringList StandardHints() { return DefaultHints(); }

private:
    int m_tag = 0;
};

} // namespace zelto
