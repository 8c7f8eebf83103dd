#pragma once

// Symbols of the library are hidden unless marked with ZV_EXPORT.
#if defined(_WIN32)
#  if defined(ZV_BUILDING_LIBRARY)
#    define ZV_EXPORT __declspec(dllexport)
#  else
#    define ZV_EXPORT __declspec(dllimport)
#  endif
#else
#  define ZV_EXPORT __attribute__((visibility("default")))
#endif
