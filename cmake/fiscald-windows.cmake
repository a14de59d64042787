# fiscald.exe: the print service and its workers, one 32-bit program that
# loads the DLLs built here. It needs C++ threads, which only mingw's
# posix compilers give, while the DLLs keep the win32 ones and import
# nothing but the system: so it is a build of its own, of the same
# sources, with the libraries cmake/terceros-windows.sh takes from
# Debian's archive. Not part of "all": built by its target, fiscald_windows
# (or by the installer's), into fiscald/fiscald.exe.
include(ExternalProject)
set(TERCEROS ${PROJECT_BINARY_DIR}/terceros)
add_custom_command(OUTPUT ${TERCEROS}/listo
  COMMAND ${PROJECT_SOURCE_DIR}/cmake/terceros-windows.sh ${TERCEROS}
  DEPENDS ${PROJECT_SOURCE_DIR}/cmake/terceros-windows.sh
          ${PROJECT_SOURCE_DIR}/cmake/terceros-windows.sha256
  COMMENT "Bibliotecas de fiscald.exe desde las fuentes de Debian" VERBATIM)
add_custom_target(terceros_windows DEPENDS ${TERCEROS}/listo)

set(FISCALD_EXE ${PROJECT_BINARY_DIR}/fiscald/fiscald.exe)
ExternalProject_Add(fiscald_windows
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${PROJECT_BINARY_DIR}/fiscald-posix
  CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-i686.cmake
             -DMINGW_PREFIJO=${MINGW_PREFIJO} -DMINGW_HILOS=posix
             -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE} -DDRVFISCAL_SERVICIO_WINDOWS=ON
             -DDRVFISCAL_TERCEROS=${TERCEROS}
  INSTALL_COMMAND ${CMAKE_COMMAND} -E copy <BINARY_DIR>/fiscald/fiscald.exe ${FISCALD_EXE}
  BUILD_ALWAYS ON
  EXCLUDE_FROM_ALL ON
  DEPENDS terceros_windows)
