// SPDX-License-Identifier: GPL-3.0-or-later
// The child of the save reliability test: saves the documents of save_loop_document.h to one
// target, one after the other, through the atomic writer, and reports every finished save as
// a line on standard output, until it is killed.
//   save_loop_helper <target> <first index>
#include "documents/atomic_write.h"
#include "platform/file_error.h"
#include "save_loop_document.h"

#include <QString>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: save_loop_helper <target> <first index>\n");
        return 2;
    }
    const QString target = QString::fromLocal8Bit(argv[1]);
    const long long first = std::atoll(argv[2]);
    try {
        for (long long index = first;; ++index) {
            kavrel::atomic_write_text(target, kavrel::test::save_loop_document(index));
            std::printf("%lld\n", index);
            std::fflush(stdout);
        }
    } catch (const kavrel::FileError& error) {
        std::fprintf(stderr, "save failed: %s\n", error.what());
    }
    return 1;
}
