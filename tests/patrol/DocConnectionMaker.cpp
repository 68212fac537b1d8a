// Every document of these tests has its line and patrol, as in the program.
#include "patrol/DocConnection.h"

#include <gtest/gtest.h>

namespace {

class DocConnectionMaker : public ::testing::Environment {
public:
    void SetUp() override { CDocConnection::InstallMaker(); }
};

const auto* const g_maker = ::testing::AddGlobalTestEnvironment(new DocConnectionMaker);

}  // namespace
