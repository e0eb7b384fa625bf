// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QTest>

namespace kavrel::test {

// Whether a test that lacks a tool must fail rather than skip: on a CI machine (CI=true) every
// tool the suite needs is installed on purpose, so a missing one is a broken set-up.
inline bool missing_tools_fail_the_run()
{
    const QByteArray ci = qgetenv("CI").toLower();
    return ci == "true" || ci == "1";
}

} // namespace kavrel::test

// Ends the running test function because a program it needs is not installed: under CI it
// fails; elsewhere it skips, with the "Missing tool: " mark by which ctest reports the whole
// test as skipped when nothing in it failed (kavrel_add_test in tests/CMakeLists.txt).
#define KAVREL_MISSING_TOOL(text)                                                                                   \
    do {                                                                                                           \
        if (kavrel::test::missing_tools_fail_the_run())                                                            \
            QFAIL("Missing tool: " text " (CI=true: every tool must be installed)");                              \
        QSKIP("Missing tool: " text);                                                                              \
    } while (false)
