// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/file_error.h"
#include "ui/desktop.h"

#include <QList>

namespace kavrel::test {

// Desktop for tests: records every address and process start, and answers as told.
class RecordingDesktop final : public Desktop {
public:
    struct Launch {
        QString program;
        QStringList arguments;
    };

    bool open_url(const QUrl& url) override
    {
        urls.append(url);
        return open_url_result;
    }

    std::optional<QString> start_detached(const QString& program, const QStringList& arguments) override
    {
        launches.append({program, arguments});
        return start_error;
    }

    bool open_folder(const QString& folder) override
    {
        folders.append(folder);
        if (open_folder_error)
            throw FileError(FileError::Kind::Other, *open_folder_error, folder);
        return open_folder_result;
    }

    QList<QUrl> urls;
    QStringList folders;
    bool open_folder_result = false;          // what showing a folder answers (false: no file manager here)
    std::optional<QString> open_folder_error; // set to make showing a folder fail with this text
    QList<Launch> launches;
    bool open_url_result = true;
    std::optional<QString> start_error; // set to make process starts fail with this text
};

} // namespace kavrel::test
