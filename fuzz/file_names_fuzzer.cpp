// libFuzzer target: file names of arbitrary bytes through the path functions.
//
// Invariants checked besides "no crash":
//  - every name comes back byte for byte: NativePath(PathFromNative(bytes)) == bytes;
//  - a name holds kept bytes exactly when it is not valid UTF-8 (as Qt's own decoder says), and
//    a valid name is the text Qt decodes;
//  - the shown form is valid text (no lone surrogate) of as many characters as the path.

#include "file_names.h"

#include <QStringDecoder>

#include <cstdlib>

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

bool ValidText(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString path = corvane::PathFromNative(bytes);
    Check(corvane::NativePath(path) == bytes);
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::ConvertInitialBom | QStringDecoder::Flag::Stateless);
    const QString decoded = utf8(bytes);
    const bool valid = !utf8.hasError();
    Check(corvane::HasKeptBytes(path) == !valid);
    if (valid) Check(path == decoded);
    const QString shown = corvane::ShownPath(path);
    Check(ValidText(shown) && shown.size() == path.size());
    return 0;
}
