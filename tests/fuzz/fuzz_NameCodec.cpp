// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer harness: every byte string is a name that survives the codec, byte for byte.

#include "platform/NameCodec.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString name = DecodeName(bytes);
    if (EncodeName(name) != bytes)
        std::abort();
    if (EncodedNameSize(name) != bytes.size())
        std::abort();
    // A name decoded from bytes holds no stray surrogate; only a NUL byte makes it unwritable.
    if (CanEncodeName(name) != !bytes.contains('\0') || RoundTripsName(name) != CanEncodeName(name))
        std::abort();
    QByteArray appended("prefix/");
    if (AppendEncodedName(appended, name) != CanEncodeName(name))
        std::abort();
    if (CanEncodeName(name) && appended != "prefix/" + bytes)
        std::abort();
    return 0;
}
