// The member's document makes real compose documents in these tests, as it
// does in the program.
#include "mailtext/ComDoc.h"

#include <gtest/gtest.h>

namespace {

class ComposedTextMaker : public ::testing::Environment {
public:
    void SetUp() override { CComDoc::InstallMaker(); }
};

const auto* const g_maker = ::testing::AddGlobalTestEnvironment(new ComposedTextMaker);

}  // namespace
