#include <gtest/gtest.h>

#include "frame/ZVModule.h"

namespace {

class ModelEnvironment : public ::testing::Environment {
public:
    void SetUp() override { ZVMSSQLAzureInit(u""); }
};

const ::testing::Environment* const kEnvironment = ::testing::AddGlobalTestEnvironment(new ModelEnvironment);

}  // namespace
