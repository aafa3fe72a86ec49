// File names are bytes: every name, UTF-8 or not, comes back from its QString byte for byte, and
// is shown with replacement characters only.

#include "file_names.h"

#include <QByteArray>

#include <gtest/gtest.h>

namespace corvane {
namespace {

struct NameCase {
    const char* name;
    QByteArray native;
    const char16_t* shown; // as a message shows it
    bool kept;             // bytes that are not UTF-8 are kept
};

class FileNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(FileNames, ComeBackByteForByteAndShowReplacementCharacters) {
    const NameCase& c = GetParam();
    const QString path = PathFromNative(c.native);
    EXPECT_EQ(NativePath(path).toHex(' ').toStdString(), c.native.toHex(' ').toStdString());
    EXPECT_EQ(ShownPath(path), QString::fromUtf16(c.shown));
    EXPECT_EQ(HasKeptBytes(path), c.kept);
}

INSTANTIATE_TEST_SUITE_P(
    Names, FileNames,
    ::testing::Values(NameCase{"Ascii", "logs/pass.kss", u"logs/pass.kss", false},
                      NameCase{"Utf8", "P\xc3\xa4ss \xe2\x82\xac.kss", u"P\u00e4ss \u20ac.kss", false},
                      NameCase{"FourByteUtf8", "\xf0\x9f\x93\xa1.kss", u"\U0001F4E1.kss", false},
                      NameCase{"Latin1Byte", "bad\xff.kss", u"bad\uFFFD.kss", true},
                      NameCase{"EveryHighByteAlone", "\x80\xbf\xc0\xc1\xf5\xff",
                               u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD", true},
                      NameCase{"CutSequence", "a\xe2\x82", u"a\uFFFD\uFFFD", true},
                      NameCase{"OverlongSlash", "\xc0\xaf", u"\uFFFD\uFFFD", true},
                      // The UTF-8 form of a surrogate is no UTF-8: its bytes are kept, so they cannot
                      // be taken for a kept byte.
                      NameCase{"EncodedSurrogate", "\xed\xb2\x80", u"\uFFFD\uFFFD\uFFFD", true},
                      NameCase{"BeyondUnicode", "\xf4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD", true},
                      NameCase{"KeptByteAfterAPair", "\xf0\x90\x82\x80\x80", u"\U00010080\uFFFD", true},
                      NameCase{"Empty", "", u"", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FileNames, TextFromElsewhereKeepsItsUtf8) {
    EXPECT_EQ(NativePath(QStringLiteral("/tmp/K\u00f6ln.kss")), QByteArray("/tmp/K\xc3\xb6ln.kss"));
    // A lone surrogate that no name from the file system gives is no byte of a name.
    EXPECT_EQ(NativePath(QString(QChar(char16_t(0xD800)))), QByteArray("\xef\xbf\xbd"));
}

} // namespace
} // namespace corvane
