// The one Windows-1252 encoder: what 1252 holds round-trips, what it lacks becomes "?" once per character.

#include "platform/io/Cp1252.h"

#include <gtest/gtest.h>

using namespace zelto;

TEST(Cp1252, EncodesWhatItHoldsAndPutsAQuestionMarkForWhatItLacks)
{
    struct Caso
    {
        QString texto;
        QByteArray bytes;
        bool completo;
    };
    const Caso casos[] = {
        {QStringLiteral("Peña Núñez"), QByteArray("Pe\xF1" "a N\xFA\xF1" "ez"), true},
        {QStringLiteral("€ ‚ … Š œ Ÿ ™"), QByteArray("\x80 \x82 \x85 \x8A \x9C \x9F \x99"), true},
        {QString(QChar(0x0081)), QByteArray("\x81"), true},
        {QStringLiteral("ā"), QByteArray("?"), false},
        {QStringLiteral("a\U0001F600b"), QByteArray("a?b"), false},          // two units, one character, one "?"
        {QStringLiteral("Ωx€"), QByteArray("?x\x80"), false},
        {QString(), QByteArray(), true},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.texto.toStdString());
        EXPECT_EQ(EncodeCp1252Lossy(caso.texto), caso.bytes);
        QByteArray exactos("sin tocar");
        EXPECT_EQ(EncodeCp1252(caso.texto, exactos), caso.completo);
        EXPECT_EQ(exactos, caso.completo ? caso.bytes : QByteArray("sin tocar"));
        if (caso.completo) {
            EXPECT_EQ(DecodeCp1252(caso.bytes), caso.texto);
        }
    }
}
