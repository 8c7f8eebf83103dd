#include "frame/CZVClassFactory.h"
#include "frame/CZVSerializer.h"

CZVSerializer::~CZVSerializer() = default;
CZVClassFactory::~CZVClassFactory() = default;
