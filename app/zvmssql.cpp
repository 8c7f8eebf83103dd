#include <iostream>
#include <string>

#include "zvCoreMSSQLAzure.h"
#include "frame/ZVString.h"

int main(int argc, char** argv) {
    ZVMSSQLAzureInit(u"");
    const std::string command = argc > 1 ? argv[1] : "version";
    if (command == "version") {
        std::cout << "zvmssql " << zv::ToUtf8(ZVMSSQLAzureGetVer()) << std::endl;
        ZVMSSQLAzureDestroy();
        return 0;
    }
    std::cerr << "usage: zvmssql version" << std::endl;
    ZVMSSQLAzureDestroy();
    return 2;
}
