// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/TargetRules.h"
#include "charset/FormatCharacters.h"
#include "run/LengthFitting.h"
#include "settings/RenameSettings.h"
#include "settings/TargetPresets.h"

#include <QStringView>

#include <unicode/ucnv.h>

#include <algorithm>
#include <array>

namespace {

constexpr int kWindowsMaxUnits = 255;

// The printable characters FAT, exFAT and NTFS refuse as Windows sees them.
const QString kWindowsForbidden = QStringLiteral("\"*/:<>?\\|");
// Joliet's own and what Windows, which reads most discs, refuses.
const QString kJolietForbidden = QStringLiteral("\"*/:;<>?\\|");

bool IsControl(QChar c) {
    return c.unicode() < 0x20 || c.unicode() == 0x7F;
}

// The length of the stem Windows looks at for device names: up to the first dot, without
// the spaces before it ("CON .txt" is CON as well).
QStringView DeviceStem(QStringView name) {
    qsizetype end = name.indexOf(u'.');
    if (end < 0)
        end = name.size();
    while (end > 0 && name[end - 1] == u' ')
        --end;
    return name.left(end);
}

qsizetype Utf8Bytes(const QString& name) {
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t u = name[i].unicode();
        if (u < 0x80)
            bytes += 1;
        else if (u < 0x800)
            bytes += 2;
        else if (QChar::isHighSurrogate(u) && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
            bytes += 4;
            ++i;
        } else if (u >= 0xDC80 && u <= 0xDCFF)
            bytes += 1; // a byte that was not UTF-8, written back as it came
        else
            bytes += 3;
    }
    return bytes;
}

// The dot that starts the extension, -1 when there is none to keep apart.
qsizetype ExtensionDot(const QString& name, bool realExtensions) {
    const qsizetype dot = realExtensions ? RealExtensionStart(name) : name.lastIndexOf(u'.');
    return dot > 0 ? dot : -1;
}

// The name without the characters `drop` tells, and without a space they leave doubled or
// leading.
template <typename Drop> void RemoveUnits(QString& name, Drop drop) {
    QString kept;
    kept.reserve(name.size());
    bool dropped = false;
    for (QChar c : name) {
        if (drop(c)) {
            dropped = true;
            continue;
        }
        if (c == u' ' && dropped && (kept.isEmpty() || kept.back() == u' '))
            continue;
        dropped = false;
        kept.append(c);
    }
    name = std::move(kept);
}

bool InStrayByteRange(QChar c) {
    return c.unicode() >= 0xDC80 && c.unicode() <= 0xDCFF;
}

// Whether the unit at i stands for a byte that was not UTF-8: one of U+DC80..U+DCFF that is
// not the second half of a pair (the second halves of many emoji lie in that range).
bool IsStrayByte(const QString& name, qsizetype i) {
    return InStrayByteRange(name[i]) && (i == 0 || !name[i - 1].isHighSurrogate());
}

// The Windows-1252 character of each byte from 0x80 up, as ICU's converter reads it; 0 for
// the bytes that stand for no printable character (C1 controls).
const std::array<char16_t, 128>& Windows1252() {
    static const std::array<char16_t, 128> table = [] {
        std::array<char16_t, 128> chars{};
        UErrorCode status = U_ZERO_ERROR;
        UConverter* converter = ucnv_open("ibm-5348_P100-1997", &status);
        for (int byte = 0x80; converter && U_SUCCESS(status) && byte <= 0xFF; ++byte) {
            const char in = char(byte);
            UChar out[2] = {};
            UErrorCode each = U_ZERO_ERROR;
            const int32_t n = ucnv_toUChars(converter, out, 2, &in, 1, &each);
            if (U_SUCCESS(each) && n == 1 && QChar::category(out[0]) != QChar::Other_Control &&
                out[0] != 0xFFFD && out[0] != 0x1A)
                chars[size_t(byte - 0x80)] = out[0];
        }
        if (converter)
            ucnv_close(converter);
        return chars;
    }();
    return table;
}

} // namespace

QString ReadStrayBytes(QString name) {
    if (std::none_of(name.cbegin(), name.cend(), InStrayByteRange))
        return name;
    const std::array<char16_t, 128>& chars = Windows1252();
    QString read;
    read.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (!IsStrayByte(name, i))
            read.append(name[i]);
        else if (const char16_t mapped = chars[name[i].unicode() - 0xDC80])
            read.append(QChar(mapped));
    }
    return read;
}

TargetRules TargetRulesOf(const RenameSettings& s) {
    TargetRules rules;
    rules.Checked = s.WindowsSafeNames > 0;
    if (!rules.Checked)
        return rules;
    // The windows and the command line set Target back to Custom as soon as a field leaves
    // the preset, so it is read as it stands: this runs for every name.
    const bool preset = s.Target > Custom && s.Target < kTargetCount;
    rules.MaxUnits = preset ? PresetOf(s.Target).MaxUnits : kWindowsMaxUnits;
    rules.Forbidden = preset && s.Target == Joliet ? kJolietForbidden : kWindowsForbidden;
    rules.RealExtensions = s.RealExtensions > 0;
    return rules;
}

bool IsReservedDeviceName(const QString& name) {
    const QStringView stem = DeviceStem(name);
    static const std::array<QStringView, 4> kPlain = {u"CON", u"PRN", u"AUX", u"NUL"};
    for (QStringView reserved : kPlain) {
        if (stem.compare(reserved, Qt::CaseInsensitive) == 0)
            return true;
    }
    if (stem.size() != 4 || stem[3] < u'1' || stem[3] > u'9')
        return false;
    return stem.left(3).compare(u"COM", Qt::CaseInsensitive) == 0 ||
           stem.left(3).compare(u"LPT", Qt::CaseInsensitive) == 0;
}

bool IsValidForTarget(const QString& name, const TargetRules& rules) {
    if (!rules.Checked)
        return true;
    if (name.isEmpty() || name.front() == u' ' || name.back() == u' ' || name.back() == u'.')
        return false;
    if (rules.MaxUnits > 0 && name.size() > rules.MaxUnits)
        return false;
    if (Utf8Bytes(name) > rules.MaxBytes)
        return false;
    for (QChar c : name) {
        if (IsControl(c) || rules.Forbidden.contains(c))
            return false;
    }
    return !HoldsStrayFormatCharacters(name) && !IsReservedDeviceName(name);
}

QString FixForTarget(QString name, const TargetRules& rules) {
    if (!rules.Checked)
        return name;
    name = ReadStrayBytes(std::move(name));
    // A character the set kept but the target refuses goes, as the filter would have taken
    // it: a name cut down to the next candidate for it loses far more.
    const QString& forbidden = rules.Forbidden;
    if (std::any_of(name.cbegin(), name.cend(),
                    [&](QChar c) { return IsControl(c) || forbidden.contains(c); }))
        RemoveUnits(name, [&](QChar c) { return IsControl(c) || forbidden.contains(c); });
    name = RemoveStrayFormatCharacters(std::move(name));
    qsizetype lead = 0;
    while (lead < name.size() && name[lead] == u' ')
        ++lead;
    name.remove(0, lead);
    qsizetype end = name.size();
    while (end > 0 && (name[end - 1] == u' ' || name[end - 1] == u'.'))
        --end;
    name.truncate(end);
    // A stem ending in a space or a dot ("Song .mp3", "Vol..mp3") is taken by Windows, but it
    // is what a cut for length leaves most often, and it reads as a mistake: it goes too.
    const qsizetype dot = ExtensionDot(name, rules.RealExtensions);
    if (dot > 0) {
        qsizetype stemEnd = dot;
        while (stemEnd > 0 && (name[stemEnd - 1] == u' ' || name[stemEnd - 1] == u'.'))
            --stemEnd;
        if (stemEnd > 0)
            name.remove(stemEnd, dot - stemEnd);
    }
    if (IsReservedDeviceName(name)) {
        // The mark goes right after the stem, the spaces between it and the dot with it: so
        // «CON . x» gives «CON_. x» and the next run, turning the mark into a space and back,
        // comes to the same.
        const qsizetype stem = DeviceStem(name).size();
        qsizetype first = name.indexOf(u'.');
        if (first < 0)
            first = name.size();
        name.remove(stem, first - stem);
        name.insert(stem, u'_');
    }
    return name;
}
