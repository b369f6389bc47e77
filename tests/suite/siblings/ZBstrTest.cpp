/*
 * Checks the BSTR functions and their conversions to and from QString. The length is kept in bytes
 * in the four bytes before the text, so the text may contain zeros, and a null pointer counts as
 * an empty string. Each string allocated here is freed by the test that made it.
 */
#include "suite/siblings/BstrText.h"
#include "suite/siblings/ZBstr.h"

#include <cstring>
#include <gtest/gtest.h>

using namespace zelto;

TEST(ZBstr, LayoutIsLengthPrefixedAndTerminated)
{
    const char16_t text[] = u"Añ€";
    BSTR s = SysAllocString(text);
    ASSERT_NE(s, nullptr);
    uint32_t prefix = 0;
    std::memcpy(&prefix, reinterpret_cast<const char *>(s) - 4, 4);
    // Three UTF-16 units of two bytes each make 6; the terminator is not counted.
    EXPECT_EQ(prefix, 6u);
    EXPECT_EQ(SysStringLen(s), 3u);
    EXPECT_EQ(SysStringByteLen(s), 6u);
    EXPECT_EQ(s[0], u'A');
    EXPECT_EQ(s[2], u'€');
    EXPECT_EQ(s[3], 0);
    EXPECT_EQ(BstrToQString(s), QString::fromUtf8("Añ€"));
    SysFreeString(s);
}

TEST(ZBstr, LengthComesFromThePrefixNotTheTerminator)
{
    const char16_t withZero[] = {u'a', 0, u'b'};
    BSTR s = SysAllocStringLen(withZero, 3);
    EXPECT_EQ(SysStringLen(s), 3u);
    EXPECT_EQ(BstrToQString(s).size(), 3);
    EXPECT_EQ(BstrToQString(s).at(2), QChar(u'b'));
    // This conversion stops at the first zero, unlike BstrToQString, which reads the length
    // prefix.
    EXPECT_EQ(WideToQString(s), "a");
    SysFreeString(s);

    BSTR zeroed = SysAllocStringLen(nullptr, 4);
    ASSERT_NE(zeroed, nullptr);
    EXPECT_EQ(SysStringLen(zeroed), 4u);
    // Runs to index 4 inclusive to cover the terminator after the four units.
    for (int i = 0; i <= 4; ++i)
        EXPECT_EQ(zeroed[i], 0);
    SysFreeString(zeroed);
}

TEST(ZBstr, NullIsTheEmptyString)
{
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    EXPECT_EQ(SysStringByteLen(nullptr), 0u);
    SysFreeString(nullptr);
    EXPECT_TRUE(BstrToQString(nullptr).isEmpty());
    BSTR empty = SysAllocString(u"");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(SysStringLen(empty), 0u);
    EXPECT_EQ(empty[0], 0);
    SysFreeString(empty);
    EXPECT_EQ(SysAllocStringLen(nullptr, 0xFFFFFFFFu), nullptr);  // too long: refused, not wrapped
}

TEST(ZBstr, QStringRoundTrip)
{
    // The clef lies outside the basic plane and takes two units, so the length is 10 for 9
    // characters.
    const QString text = QString::fromUtf8("Gestión 𝄞");
    BSTR s = QStringToBstr(text);
    EXPECT_EQ(SysStringLen(s), static_cast<uint32_t>(text.size()));
    EXPECT_EQ(BstrToQString(s), text);
    SysFreeString(s);
}
