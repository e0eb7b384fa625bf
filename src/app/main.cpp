// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/run_kavrel.h"

// Hands the arguments to run_kavrel and returns its result as the exit status.
int main(int argc, char** argv)
{
    return kavrel::run_kavrel(argc, argv);
}
