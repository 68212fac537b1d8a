#pragma once
// Every document of a test program that includes this (from one of its files)
// has its line and patrol, as in the program.
#include "patrol/DocConnection.h"

#include <gtest/gtest.h>

class DocConnectionEnvironment : public ::testing::Environment {
public:
    void SetUp() override { CDocConnection::InstallMaker(); }
};

// Inline: one environment per program, however many files include this.
inline const auto* const g_docConnectionMaker = ::testing::AddGlobalTestEnvironment(new DocConnectionEnvironment);
