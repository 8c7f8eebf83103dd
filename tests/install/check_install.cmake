# Installs the build into a scratch prefix and builds a small host project
# against it, once with find_package and once with pkg-config.
set(prefix ${BUILD_DIR}/install-check/prefix)
file(REMOVE_RECURSE ${BUILD_DIR}/install-check)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "install failed")
endif()
set(host ${SOURCE_DIR}/tests/install/host)
# A sanitized library needs a sanitized host.
set(host_flags "")
if(SANITIZE)
  set(host_flags "-fsanitize=address,undefined")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -S ${host} -B ${BUILD_DIR}/install-check/host
  -DCMAKE_PREFIX_PATH=${prefix} "-DCMAKE_CXX_FLAGS=${host_flags}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "host configure with find_package failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR}/install-check/host RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "host build with find_package failed")
endif()
execute_process(COMMAND ${BUILD_DIR}/install-check/host/host RESULT_VARIABLE rc OUTPUT_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT out MATCHES "Wrong database type")
  message(FATAL_ERROR "host program failed: ${out}")
endif()
# pkg-config
file(GLOB pcdir ${prefix}/lib*/pkgconfig ${prefix}/lib/*/pkgconfig)
execute_process(COMMAND env PKG_CONFIG_PATH=${pcdir} pkg-config --define-variable=prefix=${prefix} --cflags --libs zvCoreMSSQLAzure
  OUTPUT_VARIABLE flags RESULT_VARIABLE rc OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "pkg-config does not know zvCoreMSSQLAzure")
endif()
separate_arguments(flags UNIX_COMMAND "${flags}")
execute_process(COMMAND c++ ${host_flags} ${host}/host.cpp ${flags} -o ${BUILD_DIR}/install-check/host-pc
  RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "host build with pkg-config failed: ${err}")
endif()
