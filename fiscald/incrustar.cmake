# Writes SALIDA, a C++ file holding every file of the folder CARPETA (or
# only the one named SOLO) as bytes, by name, in the table kBytes<TABLA>
# (kBytesPagina, read by pagina.cpp, unless TABLA says otherwise):
#   cmake -DCARPETA=... -DSALIDA=... [-DSOLO=openapi.json -DTABLA=Api] -P incrustar.cmake
if(NOT TABLA)
  set(TABLA Pagina)
endif()
if(SOLO)
  set(archivos ${SOLO})
else()
  file(GLOB archivos LIST_DIRECTORIES false RELATIVE ${CARPETA} ${CARPETA}/*)
  list(SORT archivos)
endif()
set(texto "// Written by incrustar.cmake from ${CARPETA}: do not edit.\n")
string(APPEND texto "#include <cstddef>\n\nnamespace fiscald {\n\nnamespace {\n")
set(tabla "")
set(n 0)
foreach(a ${archivos})
  if(a MATCHES "^[.]" OR NOT a MATCHES "^[A-Za-z0-9_.-]+$")
    continue()
  endif()
  file(READ ${CARPETA}/${a} hex HEX)
  string(LENGTH "${hex}" largo)
  math(EXPR bytes "${largo} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," hex "${hex}")
  string(APPEND texto "const unsigned char k${n}[] = {${hex} 0};\n")
  string(APPEND tabla "    {\"${a}\", k${n}, ${bytes}},\n")
  math(EXPR n "${n} + 1")
endforeach()
string(APPEND texto "\n}  // namespace\n\nstruct BytesPagina {\n  const char* nombre;\n"
       "  const unsigned char* datos;\n  size_t tamanio;\n};\n"
       "extern const BytesPagina kBytes${TABLA}[];\nextern const size_t kCantidad${TABLA};\n"
       "const BytesPagina kBytes${TABLA}[] = {\n${tabla}    {nullptr, nullptr, 0}};\n"
       "const size_t kCantidad${TABLA} = ${n};\n\n}  // namespace fiscald\n")
file(WRITE ${SALIDA}.tmp "${texto}")
file(COPY_FILE ${SALIDA}.tmp ${SALIDA} ONLY_IF_DIFFERENT)
file(REMOVE ${SALIDA}.tmp)
