// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <exception>
#include <string>

// A refused operation, carried up with the number and text the user will see.
// 58 (an entry of the target name exists) is the one number callers tell apart.
class Failure : public std::exception {
public:
    Failure(int number, QString text) : Number(number), Text(std::move(text)) {
        m_what = QString(QString::number(Number) + QStringLiteral(": ") + Text).toStdString();
    }

    const char* what() const noexcept override { return m_what.c_str(); }

    int Number;
    QString Text;
    // The entry the failure is about, when the code that met it knows; "" otherwise.
    QString Path;

private:
    std::string m_what;
};

namespace FailureNumber {
constexpr int InvalidCall = 5;
constexpr int OutOfMemory = 7;
constexpr int InternalError = 51;
constexpr int BadFileName = 52;
constexpr int FileNotFound = 53;
constexpr int DeviceIo = 57;
constexpr int FileExists = 58;
constexpr int DiskFull = 61;
constexpr int DeviceUnavailable = 68;
constexpr int PermissionDenied = 70;
constexpr int DifferentDrive = 74;
constexpr int PathFileAccess = 75;
constexpr int PathNotFound = 76;
} // namespace FailureNumber

// The text that goes with a failure number ("File already exists" for 58); numbers outside
// the table get the text of 75.
QString FailureText(int number);

// The failure of a rename whose entry is not the one recorded (its identity differs).
Failure ChangedSinceTheRun();

// The failure of a number with the text that goes with it (FailureText).
Failure NumberedFailure(int number);

// The failure for an errno value: its number and text in Dorvane's one numbering.
Failure FailureFromErrno(int err);

// The exception being handled as a Failure, for the code that ends a run on it: a Failure as
// it is, no memory as 7, any other exception as 51 with what it says. Call only inside a catch
// block.
Failure CaughtFailure();
