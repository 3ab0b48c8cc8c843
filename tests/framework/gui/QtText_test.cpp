// The two kinds of 8-bit text at the Qt boundary: a file's name in the file
// system's encoding, the device's bytes one character each, and a message that
// may carry either.
#include "framework/gui/QtText.h"

#include <gtest/gtest.h>

namespace {

TEST(QtText, NamesInAnyLanguageRoundTripAsTheFileSystemsBytes)
{
    for (const QString& name :
         {QStringLiteral("/tmp/Prüfbild ä.bmp"), QStringLiteral("/home/Imágenes"), QStringLiteral("Документ.bmp")}) {
        const CString bytes = FromQPath(name);
        EXPECT_EQ(QByteArray(bytes, bytes.GetLength()), name.toUtf8());
        EXPECT_EQ(ToQPath(bytes), name);
    }
}

TEST(QtText, DeviceBytesStayOneCharacterEach)
{
    const CString bytes("\x01\x7F\x80\xFC\xFF", 5);
    const QString shown = ToQString(bytes);
    ASSERT_EQ(shown.size(), 5);
    EXPECT_EQ(shown[3], QChar(0xFC));
    EXPECT_EQ(FromQString(shown), bytes);
}

TEST(QtText, AMessageShowsANameAsSpeltAndDeviceBytesAsEver)
{
    const struct {
        CString text;
        QString shown;
    } cases[] = {
        {"Unable to open /tmp/a.bmp", QStringLiteral("Unable to open /tmp/a.bmp")},
        {FromQPath(QStringLiteral("Unable to save /home/иван/jürgen.bmp")),
         QStringLiteral("Unable to save /home/иван/jürgen.bmp")},
        // A reply of the device with a byte that is no UTF-8.
        {"Revision: V\xE9rsion 3", QStringLiteral("Revision: V\u00E9rsion 3")},
        {"cut \xC3", QStringLiteral("cut \u00C3")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ToQMessage(c.text), c.shown) << c.text;
}

}  // namespace
