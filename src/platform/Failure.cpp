// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Failure.h"

#include <cerrno>
#include <exception>
#include <new>

// Turns failure numbers, errno values and caught exceptions into Failure objects carrying a number
// and a text. An errno value is first mapped to a number by NumberForErrno, and NumberedFailure
// then pairs that number with its text from FailureText. CaughtFailure reduces the exception being
// handled to the same type, while ChangedSinceTheRun reports number 75 with a text of its own. No
// state is kept between calls.
QString FailureText(int number) {
    switch (number) {
    case FailureNumber::InvalidCall:
        return QStringLiteral("Invalid procedure call or argument");
    case FailureNumber::OutOfMemory:
        return QStringLiteral("Out of memory");
    case FailureNumber::InternalError:
        return QStringLiteral("Internal error");
    case FailureNumber::BadFileName:
        return QStringLiteral("Bad file name or number");
    case FailureNumber::FileNotFound:
        return QStringLiteral("File not found");
    case FailureNumber::DeviceIo:
        return QStringLiteral("Device I/O error");
    case FailureNumber::FileExists:
        return QStringLiteral("File already exists");
    case FailureNumber::DiskFull:
        return QStringLiteral("Disk full");
    case FailureNumber::DeviceUnavailable:
        return QStringLiteral("Device unavailable");
    case FailureNumber::PermissionDenied:
        return QStringLiteral("Permission denied");
    case FailureNumber::DifferentDrive:
        return QStringLiteral("Can't rename with different drive");
    case FailureNumber::PathNotFound:
        return QStringLiteral("Path not found");
    // PathFileAccess (75) has no case of its own and shares this text with unlisted numbers, so a
    // new number needs a case above to get its own.
    default:
        return QStringLiteral("Path/File access error");
    }
}

namespace {

int NumberForErrno(int err) {
    switch (err) {
    case ENAMETOOLONG:
        return FailureNumber::BadFileName;
    case ENOENT:
        return FailureNumber::FileNotFound;
    case EIO:
        return FailureNumber::DeviceIo;
    // ENOTEMPTY counts as a taken name too, so a rename onto a filled folder also gives 58, the
    // number callers tell apart.
    case EEXIST:
    case ENOTEMPTY:
        return FailureNumber::FileExists;
    case ENOSPC:
    case EDQUOT:
        return FailureNumber::DiskFull;
    case EACCES:
    case EPERM:
    case EROFS:
        return FailureNumber::PermissionDenied;
    case EXDEV:
        return FailureNumber::DifferentDrive;
    // A file standing where a folder is needed gives 76, but a missing folder arrives as ENOENT
    // and gives 53.
    case ENOTDIR:
        return FailureNumber::PathNotFound;
    default:
        return FailureNumber::PathFileAccess;
    }
}

} // namespace

Failure NumberedFailure(int number) {
    return Failure(number, FailureText(number));
}

Failure FailureFromErrno(int err) {
    return NumberedFailure(NumberForErrno(err));
}

Failure CaughtFailure() {
    try {
        // Rethrows the exception being handled so that the clauses below can sort it by type; with
        // none in flight this ends the process. Failure and bad_alloc must come before
        // std::exception, their base, or they would all become 51.
        throw;
    } catch (const Failure& failure) {
        // The copy keeps Path as well as number and text.
        return failure;
    } catch (const std::bad_alloc&) {
        return Failure(FailureNumber::OutOfMemory, FailureText(FailureNumber::OutOfMemory));
    } catch (const std::exception& e) {
        return Failure(FailureNumber::InternalError, FailureText(FailureNumber::InternalError) +
                                                         QStringLiteral(": ") +
                                                         QString::fromLocal8Bit(e.what()));
    } catch (...) {
        return Failure(FailureNumber::InternalError,
                       FailureText(FailureNumber::InternalError) +
                           QStringLiteral(": an exception of unknown type"));
    }
}

Failure ChangedSinceTheRun() {
    return Failure(FailureNumber::PathFileAccess,
                   QStringLiteral("The entry at this path has changed since the run that renamed "
                                  "it (it is another file or folder now), so it was left alone"));
}
