// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <exception>

namespace kavrel {

// The one error type of file operations. Callers that can tell the user catch it and word
// the message by its kind; nothing else needs to tell errors apart.
class FileError : public std::exception {
public:
    enum class Kind { PermissionDenied, Other };

    FileError(Kind kind, QString message, QString path = {})
        : kind_(kind), message_(std::move(message)), path_(std::move(path)), what_(message_.toUtf8())
    {
    }

    Kind kind() const noexcept { return kind_; }
    bool is_permission_denied() const noexcept { return kind_ == Kind::PermissionDenied; }
    const QString& message() const noexcept { return message_; }
    const QString& path() const noexcept { return path_; }
    const char* what() const noexcept override { return what_.constData(); }

private:
    Kind kind_;
    QString message_;
    QString path_;
    QByteArray what_;
};

} // namespace kavrel
