/*
 * Checks how a connection picks its transport, opens on first use and passes calls and errors
 * through. EchoServer plays the server: it is either made by a registered factory or attached
 * directly, and its answers show which server was reached and that arguments travel back by
 * reference.
 */
#include "platform/core/Exceptions.h"
#include "platform/remote/SDCOMConnection.h"

#include <gtest/gtest.h>

using namespace zelto;

namespace {

// Records the calls it receives and answers by-reference arguments changed, as the server does.
class EchoServer : public IAppServer
{
public:
    explicit EchoServer(QString tag) : m_tag(std::move(tag)) {}
    DataPacket open(const QString &, const QString &, const ParamValues &) override { return {}; }
    QVector<ApplyError> apply(const QString &, const Delta &, int) override { return {}; }
    // The refusal comes before any argument is touched. Otherwise the first argument is
    // overwritten and the argument count returned: two arguments to the server tagged local give 2
    // and local:ProgramLogin, with the second argument unchanged.
    Variant call(const QString &function, QVector<Variant> &args) override
    {
        if (function == QLatin1String("Fallar"))
            throw EDatabaseError(QStringLiteral("El servidor rechazó la llamada"));
        if (!args.isEmpty())
            args[0] = Variant(m_tag + QLatin1Char(':') + function);
        return Variant(static_cast<int>(args.size()));
    }

private:
    QString m_tag;
};

} // namespace

TEST(SDCOMConnection, ChoosesTransportByComputerName)
{
    // Transports are registered on the class, not on one connection, so the factory stays
    // available to later connections in this process. A connection without a ComputerName uses the
    // in-process one.
    SDCOMConnection::RegisterTransport(SDCOMConnection::TransportKind::InProcess,
                                       [](const SDCOMConnection &) { return std::make_unique<EchoServer>("local"); });
    SDCOMConnection conn;
    int connects = 0;
    conn.AfterConnect = [&](SDCOMConnection *) { ++connects; };
    QVector<Variant> args{Variant(), Variant(5)};
    EXPECT_EQ(conn.AppServer().Call("ProgramLogin", args).ToInt(), 2);
    EXPECT_EQ(args[0].ToString(), QStringLiteral("local:ProgramLogin"));
    EXPECT_EQ(args[1].ToInt(), 5);
    EXPECT_TRUE(conn.Connected());
    conn.AppServer().Call("BuscarFechaServidor");
    EXPECT_EQ(connects, 1);  // one connection, opened on first use

    SDCOMConnection remote;
    remote.ComputerName = QStringLiteral("servidor-nomina");
    // With a network transport registered, Open would try a real connection, so the failure is
    // checked only when there is none.
    if (!SDCOMConnection::HasTransport(SDCOMConnection::TransportKind::Network)) {
        try {
            remote.Open();
            FAIL() << "a network connection without a transport must fail";
        } catch (const EDatabaseError &e) {
            EXPECT_TRUE(e.Message().contains(QStringLiteral("servidor-nomina")));
        }
        EXPECT_FALSE(remote.Connected());
    }
}

TEST(SDCOMConnection, ServerErrorsReachTheCaller)
{
    SDCOMConnection conn;
    conn.AttachServer(std::make_unique<EchoServer>("doble"));
    EXPECT_THROW(conn.AppServer().Call("Fallar"), EDatabaseError);
    EXPECT_TRUE(conn.Connected());  // a refused call does not drop the connection
    conn.Close();
    EXPECT_FALSE(conn.Connected());
}
