// The main of every test program: GoogleTest, plus a listener that says what
// a library exception escaping a test body was.
#include <gtest/gtest.h>

#include <exception>
#include <iostream>

#include "frame/CZVMSSQLAzureException.h"
#include "frame/ZVString.h"

namespace {

// GoogleTest reports an exception that is not a std::exception only as
// "Unknown C++ exception thrown in the test body". It reports the failure
// from inside its catch block, so the exception is still current here and
// can be asked for its number, text and the driver's records.
class LibraryExceptionReporter : public ::testing::EmptyTestEventListener {
    void OnTestPartResult(const ::testing::TestPartResult& result) override {
        if (!result.failed() || !std::current_exception()) return;
        try {
            std::rethrow_exception(std::current_exception());
        } catch (CZVException& e) {
            std::cout << "The test body threw CZVException: error " << e.GetErrNumber() << ", code "
                      << e.GetErrCode() << ": " << zv::ToUtf8(e.GetErrMessage()) << "\n";
            if (auto* library = dynamic_cast<CZVMSSQLAzureException*>(&e))
                for (const auto& r : library->GetDiagnostics()) {
                    std::cout << "  SQLSTATE " << zv::ToUtf8(r.sqlState) << ", native error " << r.nativeError;
                    if (!r.procedure.empty()) std::cout << ", procedure " << zv::ToUtf8(r.procedure);
                    if (r.line) std::cout << ", line " << r.line;
                    std::cout << "\n";
                }
            std::cout.flush();
        } catch (...) {
            // Not ours: GoogleTest's own text says what it could.
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new LibraryExceptionReporter);
    return RUN_ALL_TESTS();
}
