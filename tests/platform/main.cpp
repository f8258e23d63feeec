/*
 * Runs a requested helper mode and exits with its code; otherwise it creates a core application
 * and runs every test.
 */
#include "helpers.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    const int helper = sonavo::platform::test::runHelper(argc, argv);
    if (helper >= 0) return helper;
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
