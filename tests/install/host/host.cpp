// A host program that uses the installed library through its umbrella header.
#include <zvCoreMSSQLAzure.h>

#include <iostream>

int main() {
    ZVMSSQLAzureInit(u"");
    try {
        throw CZVMSSQLAzureException(4);
    } catch (CZVException& e) {
        std::u16string text = e.GetErrMessage();
        std::cout << zv::ToUtf8(text) << std::endl;
    }
    ZVMSSQLAzureDestroy();
    return 0;
}
