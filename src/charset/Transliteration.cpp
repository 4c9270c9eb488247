// SPDX-License-Identifier: GPL-3.0-or-later
#include "charset/Transliteration.h"

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>
#include <mutex>

namespace {

// The process's one transliterator made from its rules; null when ICU cannot make it (its
// data missing), in which case texts pass unchanged.
const icu::Transliterator* Prototype() {
    static std::unique_ptr<icu::Transliterator> prototype;
    static std::once_flag made;
    // Threads may arrive here together; call_once lets one build the prototype while the others
    // wait for it.
    std::call_once(made, [] {
        UErrorCode status = U_ZERO_ERROR;
        prototype.reset(icu::Transliterator::createInstance(
            icu::UnicodeString::fromUTF8("Any-Latin; Latin-ASCII"), UTRANS_FORWARD, status));
        if (U_FAILURE(status))
            prototype.reset();
    });
    return prototype.get();
}

const icu::Transliterator* ThreadTransliterator() {
    thread_local std::unique_ptr<icu::Transliterator> own;
    // Remembers a failed attempt too, so a thread without a transliterator does not ask again for
    // every text.
    thread_local bool tried = false;
    if (!tried) {
        tried = true;
        if (const icu::Transliterator* prototype = Prototype())
            own.reset(prototype->clone());
    }
    return own.get();
}

// Both halves of a proper pair give false, so a pair is never split between two runs.
bool IsLoneSurrogate(const QString& text, qsizetype i) {
    const QChar c = text[i];
    if (c.isHighSurrogate())
        return i + 1 >= text.size() || !text[i + 1].isLowSurrogate();
    if (c.isLowSurrogate())
        return i == 0 || !text[i - 1].isHighSurrogate();
    return false;
}

// The result may be longer or shorter than the run, so its length is taken from ICU's string after
// the call.
QString TransliterateRun(QStringView run, const icu::Transliterator& transliterator) {
    icu::UnicodeString text(reinterpret_cast<const UChar*>(run.utf16()),
                            static_cast<int32_t>(run.size()));
    transliterator.transliterate(text);
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

} // namespace

QString TransliterateToAscii(QString text) {
    const bool ascii =
        std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
    if (ascii)
        return text;
    const icu::Transliterator* transliterator = ThreadTransliterator();
    if (!transliterator)
        return text;
    // The runs between lone surrogates are transliterated one by one; the lone units, bytes of
    // a broken encoding, go back as they came.
    QString result;
    result.reserve(text.size());
    qsizetype runStart = 0;
    // The loop goes one step past the last unit to flush the final run. For "é", a lone surrogate
    // and "b", the runs are [0,1) and [2,3), with the surrogate copied between them.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !IsLoneSurrogate(text, i))
            continue;
        if (i > runStart)
            result +=
                TransliterateRun(QStringView(text).mid(runStart, i - runStart), *transliterator);
        if (i < text.size())
            result += text[i];
        runStart = i + 1;
    }
    return result;
}
